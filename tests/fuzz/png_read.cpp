// Fuzz target: ReadPngFile on any bytes (a picture read for the diagram recogniser).
#include <string>

#include "problems/png_image.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemoryFile file;
    file.Write(data, size);
    TBgraImage image;
    std::string error;
    if (ReadPngFile(file.Path(), image, error) &&
        image.m_vPixels.size() != static_cast<size_t>(image.m_nWidth) * image.m_nHeight * 4)
        __builtin_trap();
    return 0;
}
