// Fuzz target: a ".cp" problem file of any bytes read whole; every problem read is written back as an entry.
#include <string>

#include "problems/problem_file.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemoryFile file;
    static const std::wstring path(file.Path().begin(), file.Path().end());
    file.Write(data, size);
    TProblemCollection collection;
    try {
        ReadProblemFile(path, collection, false);
    } catch (const std::wstring&) {
    } catch (const std::string&) {
    }
    for (const auto& entry : collection.m_mapProblems) {
        try {
            ProblemEntryToText(*entry.second, true);
        } catch (const std::string&) {
        }
    }
    return 0;
}
