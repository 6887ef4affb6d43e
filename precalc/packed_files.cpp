#include "precalc/packed_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
                                             PackingFlagsOfHeader(header));
    std::fclose(input);
    if (packed && std::rename(temporary.c_str(), name.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

uint16_t PackingFlagsOfHeader(int header)
{
    return static_cast<uint16_t>(header & (PRECALC_HEADER_MAPPINGS | PRECALC_HEADER_TWO_BYTE));
}

namespace {

template <typename T>
void Put(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// One bucket's raw bytes as an "LZ4e" sequence stream appended to the file; its length in written.
bool AppendBucket(std::FILE* out, const uint8_t* raw, uint64_t size, uint64_t& written)
{
    uint8_t* block = nullptr;
    uint64_t blockSize = 0;
    const bool compressed = CompressLZ4e(raw, size, block, blockSize) && block != nullptr &&
                            blockSize >= sizeof(TLZ4ContainerHeader);
    written = compressed ? blockSize - sizeof(TLZ4ContainerHeader) : 0;
    const bool ok = compressed && std::fwrite(block + sizeof(TLZ4ContainerHeader), 1, written, out) == written;
    std::free(block);
    return ok;
}

bool WriteBuckets(std::FILE* out, const std::string& name, std::FILE* file, uint64_t total, uint16_t flags,
                  uint64_t count, uint64_t bucketSize)
{
    const uint64_t buckets = (total + bucketSize - 1) / bucketSize;
    std::vector<uint8_t> head(32 + 8 * buckets, 0);
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size())
        return false;
    std::vector<uint8_t> raw;
    uint64_t packed = 0, bucketBytes = 0;
    for (uint64_t k = 0; k < buckets; ++k) {
        const uint64_t size = std::min(bucketSize, total - packed);
        raw.resize(size);
        if (std::fread(raw.data(), 1, size, file) != size)
            return false;
        Put<uint64_t>(&head[32 + 8 * k], 32 + 8 * buckets + bucketBytes);
        uint64_t written = 0;
        if (!AppendBucket(out, raw.data(), size, written))
            return false;
        bucketBytes += written;
        packed += size;
        char line[160];
        const int length = std::snprintf(
            line, sizeof line, "Compressed bucket %zd. Packed %llu of %llu (%llu%%). Compression ratio %0.1f%%\n",
            static_cast<ptrdiff_t>(k), static_cast<unsigned long long>(packed), static_cast<unsigned long long>(total),
            static_cast<unsigned long long>(packed * 100 / total), 100.0 * static_cast<double>(32 + bucketBytes) / static_cast<double>(packed));
        WriteFileAtomically(name + ".log", line, static_cast<uint64_t>(length));
    }
    Put<uint64_t>(&head[0], 32 + bucketBytes);
    Put<uint64_t>(&head[8], count);
    Put<uint32_t>(&head[16], static_cast<uint32_t>(bucketSize));
    Put<uint16_t>(&head[24], flags);
    std::memcpy(&head[28], "LZ4e", 4);
    return std::fseek(out, 0, SEEK_SET) == 0 && std::fwrite(head.data(), 1, head.size(), out) == head.size();
}

} // namespace

bool PackFileToLZ4eBuckets(const std::string& name, std::FILE* file, uint64_t count, uint16_t flags, uint32_t width,
                           uint64_t bucketSize)
{
    if (file == nullptr || (width != 1 && width != 2) || bucketSize == 0 || bucketSize > 0xFFFFFFFFull ||
        count > UINT64_MAX / width)
        return false;
    const std::string temporary = name + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = WriteBuckets(out, name, file, count * width, flags, count, bucketSize);
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), name.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

bool CodeSimpleRandomAccess(const uint8_t* data, uint64_t size, std::vector<uint8_t>& content)
{
    const uint64_t blocks = (size + SIMPLE_COPY_BLOCK_SIZE - 1) / SIMPLE_COPY_BLOCK_SIZE;
    if (blocks > 0xFFFFFFFFull)
        return false;
    std::vector<uint8_t> codes;
    std::vector<uint32_t> table(blocks, 0);
    for (uint64_t k = 0; k < blocks; ++k) {
        if (codes.size() > 0xFFFFFFFFull)
            return false;
        table[k] = static_cast<uint32_t>(codes.size());
        const uint64_t end = std::min(size, (k + 1) * SIMPLE_COPY_BLOCK_SIZE);
        for (uint64_t s = k * SIMPLE_COPY_BLOCK_SIZE; s < end;) {
            const uint8_t value = data[s];
            if (value >= 0x80 && value != 0xFF)
                return false;
            uint64_t total = 1;
            while (total < 128 && s + total < end && data[s + total] == value)
                ++total;
            codes.push_back(value);
            if (total >= 2)
                codes.push_back(static_cast<uint8_t>(total + 126));
            s += total;
        }
    }
    const uint64_t contentSize = 8 + 4 * blocks + codes.size();
    if (contentSize > 0xFFFFFFFFull)
        return false;
    content.assign(8 + 4 * blocks, 0);
    Put<uint32_t>(&content[0], static_cast<uint32_t>(contentSize));
    Put<uint32_t>(&content[4], static_cast<uint32_t>(blocks));
    for (uint64_t k = 0; k < blocks; ++k)
        Put<uint32_t>(&content[8 + 4 * k], table[k]);
    content.insert(content.end(), codes.begin(), codes.end());
    return true;
}

bool PackSimpleForRandomAccess(const std::string& rawName, const TPackQuestion& ask)
{
    std::vector<uint8_t> raw;
    uint64_t capacity = 0;
    if (!ReadWholeFile(rawName, raw, capacity) || capacity == 0) {
        ShowPrecalcMessage("Error", "Error reading data from disk");
        return false;
    }
    const uint64_t size = capacity; // the buffer holds a few bytes more
    std::vector<uint8_t> content;
    if (!CodeSimpleRandomAccess(raw.data(), size, content))
        return false; // values the coding cannot carry: no copy, no message
    char question[96];
    std::snprintf(question, sizeof question, "Possible mem.save ratio = %0.2f%%. Continue?",
                  static_cast<double>(content.size()) * 100.0 / static_cast<double>(size));
    if (!ask(question))
        return false;
    std::string name;
    if (!MakePackedFileName(rawName, name, false) || !WriteLZ4eFile(content.data(), content.size(), name)) {
        ShowPrecalcMessage("Information", "An error occurred");
        return false;
    }
    return true;
}

bool PackRegisterCopies(const std::string& rawName, int pieces, int maxLevel, int askLevel, const TPackQuestion& ask)
{
    const int level = std::min(maxLevel, askLevel);
    bool inMemory = false;
    if (level >= 1 && pieces == 3 &&
        ask("Should prepare a compressed version (simple for random access) of file " + rawName)) {
        inMemory = true;
        if (PackSimpleForRandomAccess(rawName, ask))
            ShowPrecalcMessage("Information", "Done");
    }
    std::string name;
    if (level >= 2 && pieces >= 3 &&
        ask("Should prepare a compressed version (LZW for random access) of file" + rawName) &&
        (!MakePackedFileName(rawName, name, true) || !WritePackedLZWCopy(rawName, name)))
        ShowPrecalcMessage("Information", "An error occurred.");
    if (level >= 3 && pieces >= 3 &&
        ask("Czy przygotowa\u0107 spakowan\u0105 wersj\u0119 (LZ4e for random access) danych pliku " + rawName) &&
        !inMemory) {
        const int header = ReadFileHeaderByte(rawName);
        const int64_t size = GetFileSize(rawName);
        const uint32_t width = header >= 0 && (header & PRECALC_HEADER_TWO_BYTE) ? 2 : 1;
        std::FILE* file = header >= 0 && size > 0 ? std::fopen(rawName.c_str(), "rb") : nullptr;
        const bool ok = file != nullptr && MakePackedFileName(rawName, name, false) &&
                        PackFileToLZ4eBuckets(name, file, static_cast<uint64_t>(size) / width,
                                              PackingFlagsOfHeader(header), width);
        if (file != nullptr)
            std::fclose(file);
        if (!ok)
            ShowPrecalcMessage("Information", "An error occurred.");
    }
    return inMemory;
}
