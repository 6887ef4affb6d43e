#include "precalc/packed_files.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "codec/lz4_codec.h"
#include "codec/random_access_lzw_buffer.h"
#include "platform/file_utils.h"
#include "precalc/global_register.h"

bool WriteFileAtomically(const std::string& path, const void* data, uint64_t size)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

bool MakePackedFileName(const std::string& name, std::string& out, bool lzw)
{
    const char* extension = lzw ? ".packed.lzw" : ".packed.lz4";
    if (name.find(".LZ4") == std::string::npos) {
        out = name + extension;
        return true;
    }
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    out = name.substr(0, dot) + extension;
    return true;
}

bool WriteLZ4eFile(const uint8_t* data, uint64_t size, const std::string& fileName)
{
    uint8_t* block = nullptr;
    uint64_t blockSize = 0;
    if (!CompressLZ4e(data, size, block, blockSize) || block == nullptr || blockSize == 0) {
        std::free(block);
        return false;
    }
    const bool ok = WriteFileAtomically(fileName, block, blockSize);
    std::free(block);
    return ok;
}

bool WritePackedLZWCopy(const std::string& rawName, const std::string& name)
{
    using namespace RandomAccessLZWBuffer;
    const int header = ReadFileHeaderByte(rawName);
    const int64_t size = GetFileSize(rawName);
    if (header < 0 || size <= 0)
        return false;
    const bool words = (header & PRECALC_HEADER_TWO_BYTE) != 0;
    std::unique_ptr<CRandomAccessPackedBufferBase> buffer;
    if (words)
        buffer = std::make_unique<CPackingBufferWord16K>();
    else
        buffer = std::make_unique<CPackingBufferByte16K>();
    std::FILE* input = std::fopen(rawName.c_str(), "rb");
    if (input == nullptr)
        return false;
    const std::string temporary = name + ".tmp";
    const bool packed = buffer->PackFromFile(temporary, input, static_cast<uint64_t>(size) / (words ? 2 : 1),
                                             static_cast<uint16_t>(header));
    std::fclose(input);
    if (packed && std::rename(temporary.c_str(), name.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}
