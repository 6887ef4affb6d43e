// The chunked LZ4 container writer: one "LZ4 " block per physical core, compressed on threads of their own.
#include "codec/lz4_codec.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

// Distinct (package, core) pairs of the processors that the kernel lists, from its topology files.
uint32_t ReadPhysicalCores()
{
    std::set<std::pair<int, int>> cores;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        std::ifstream package(entry.path() / "topology" / "physical_package_id");
        std::ifstream core(entry.path() / "topology" / "core_id");
        int packageId = 0, coreId = 0;
        if (package >> packageId && core >> coreId)
            cores.emplace(packageId, coreId);
    }
    if (!cores.empty())
        return static_cast<uint32_t>(cores.size());
    const unsigned logical = std::thread::hardware_concurrency();
    return logical == 0 ? 1 : logical;
}

void FreeAll(std::vector<uint8_t*>& buffers)
{
    for (uint8_t*& buffer : buffers) {
        std::free(buffer);
        buffer = nullptr;
    }
}

} // namespace

uint32_t CountPhysicalCores()
{
    static const uint32_t count = ReadPhysicalCores();
    return count;
}

std::vector<uint64_t> LZ4ChunkLengths(uint64_t n, uint32_t cores)
{
    if (cores == 0)
        cores = 1;
    if (n == 0)
        return {0};
    const uint64_t chunk = ((n + cores - 1) / cores + 15) / 16 * 16;
    std::vector<uint64_t> lengths;
    for (uint64_t start = 0; start < n && lengths.size() < cores; start += chunk)
        lengths.push_back(lengths.size() + 1 == cores ? n - start : std::min(chunk, n - start));
    return lengths;
}

bool CompressLZ4ChunkedOn(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize, uint32_t cores)
{
    if (n > LZ4_MAX_INPUT)
        return false;
    const std::vector<uint64_t> lengths = LZ4ChunkLengths(n, cores);
    const size_t count = lengths.size();
    std::vector<uint8_t*> buffers(count, nullptr);
    std::vector<uint64_t> sizes(count, 0);

    // All threads are started before the first is waited for; a thread that cannot be started leaves the
    // call only after the ones already running have ended.
    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        uint64_t start = 0;
        for (size_t i = 0; i < count; ++i) {
            threads.emplace_back([&, i, start] { CompressLZ4Block(input + start, lengths[i], buffers[i], sizes[i], false); });
            start += lengths[i];
        }
    } catch (...) {
        for (std::thread& thread : threads)
            thread.join();
        FreeAll(buffers);
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();

    uint64_t chunkBytes = 0;
    for (size_t i = 0; i < count; ++i) {
        if (buffers[i] == nullptr || sizes[i] == 0) {
            FreeAll(buffers);
            return false;
        }
        chunkBytes += sizes[i];
    }
    if (chunkBytes > LZ4_MAX_INPUT) {
        FreeAll(buffers);
        return false;
    }
    const uint64_t total = chunkBytes + sizeof(TLZ4ChunkedHeader);
    if (out == nullptr) {
        out = static_cast<uint8_t*>(std::malloc(total));
    } else if (outSize < total) {
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(out, total));
        if (grown == nullptr) {
            FreeAll(buffers);
            return false;
        }
        out = grown;
    }
    if (out == nullptr) {
        FreeAll(buffers);
        return false;
    }

    TLZ4ChunkedHeader header{};
    std::memcpy(header.m_byMagic, "lz4 ", 4);
    header.m_dwUncompressedSize = static_cast<uint32_t>(n);
    header.m_dwChunkBytes = static_cast<uint32_t>(chunkBytes);
    header.m_dwChunkCount = static_cast<uint32_t>(count);
    std::memcpy(out, &header, sizeof header);
    uint64_t position = sizeof header;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(out + position, buffers[i], sizes[i]);
        position += sizes[i];
    }
    FreeAll(buffers);
    outSize = total;
    return true;
}

bool CompressLZ4Chunked(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize)
{
    return CompressLZ4ChunkedOn(input, n, out, outSize, CountPhysicalCores());
}

bool CompressLZ4Auto(const uint8_t* input, uint64_t n, uint8_t*& out, uint64_t& outSize)
{
    if (n > LZ4_MAX_INPUT)
        return false;
    if (n >= LZ4_CHUNKED_THRESHOLD && CountPhysicalCores() > 1)
        return CompressLZ4Chunked(input, n, out, outSize);
    return CompressLZ4(input, n, out, outSize);
}
