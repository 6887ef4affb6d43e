// Helpers of the problem-file tests: a scratch folder, whole-file reads and writes, parsing one entry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/problem/chess_problem.h"
#include "common/language_scope.h"
#include "core/problem/settings.h"
#include "problems/problem_entry_parser.h"
#include "problems/problem_lexer.h"

namespace problem_test {

// A fresh folder under the temporary directory, removed with the object.
class TScratchFolder {
public:
    TScratchFolder()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("oskavell_problems_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }
    std::wstring WideFile(const std::string& name) const { return File(name).wstring(); }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// "\n" to CR LF.
inline std::string CrLf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Parses one entry (UTF-8); the message of a failure is returned in error.
inline std::unique_ptr<TChessProblem> ParseEntry(const std::string& text, std::string& error)
{
    auto problem = std::make_unique<TChessProblem>();
    TDefaultOptionMap defaults;
    TTextCursor cursor(text);
    try {
        ParseProblem(*problem, cursor, true, defaults);
    } catch (const std::string& message) {
        error = message;
        return nullptr;
    } catch (const std::exception& exception) {
        error = exception.what();
        return nullptr;
    }
    error.clear();
    return problem;
}

// Sets the user-interface language for a scope (shared with the other test folders).
using ::TLanguageScope;

} // namespace problem_test
