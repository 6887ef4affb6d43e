// Codec throughput: LZ4-style compression and expansion (against Debian's liblz4 on the same data when it is
// installed), the chunked container, and LZW packing and random reads of a packed buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "codec/lz4_codec.h"
#include "codec/random_access_lzw_buffer.h"

#ifdef OSKAVELL_HAVE_LIBLZ4
#include <lz4.h>
#endif

namespace {

// Register-file-like data: 64-byte records of a few piece codes on mostly empty squares, with 16-bit values.
const std::vector<uint8_t>& RecordData(size_t n)
{
    static std::vector<uint8_t> data;
    if (data.size() != n) {
        std::mt19937 rng(1);
        data.assign(n, 0);
        for (size_t i = 0; i + 68 <= n; i += 68) {
            for (int p = 0; p < 6; ++p)
                data[i + rng() % 64] = static_cast<uint8_t>(0x40 + (rng() % 2) * 0x40 + (1u << (rng() % 5)));
            data[i + 64] = static_cast<uint8_t>(rng() % 8);
            data[i + 66] = static_cast<uint8_t>(rng() % 4);
        }
    }
    return data;
}

void SetBytes(benchmark::State& state, size_t n) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n)); }

void BM_CompressLZ4(benchmark::State& state)
{
    const std::vector<uint8_t>& data = RecordData(static_cast<size_t>(state.range(0)));
    uint64_t size = 0;
    for (auto _ : state) {
        uint8_t* out = nullptr;
        CompressLZ4Block(data.data(), data.size(), out, size, state.range(1) != 0);
        std::free(out);
    }
    SetBytes(state, data.size());
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(data.size());
}
BENCHMARK(BM_CompressLZ4)->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMillisecond);

void BM_CompressLZ4Chunked(benchmark::State& state)
{
    const std::vector<uint8_t>& data = RecordData(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint8_t* out = nullptr;
        uint64_t size = 0;
        CompressLZ4Chunked(data.data(), data.size(), out, size);
        std::free(out);
    }
    SetBytes(state, data.size());
    state.counters["cores"] = CountPhysicalCores();
}
BENCHMARK(BM_CompressLZ4Chunked)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecompressLZ4(benchmark::State& state)
{
    const std::vector<uint8_t>& data = RecordData(static_cast<size_t>(state.range(0)));
    uint8_t* block = nullptr;
    uint64_t blockSize = 0;
    CompressLZ4Block(data.data(), data.size(), block, blockSize, state.range(1) != 0);
    uint8_t* out = static_cast<uint8_t*>(std::malloc(data.size() + 32));
    for (auto _ : state) {
        uint64_t capacity = data.size() + 32;
        DecompressLZ4(block, blockSize, out, capacity);
        benchmark::DoNotOptimize(out);
    }
    std::free(out);
    std::free(block);
    SetBytes(state, data.size());
}
BENCHMARK(BM_DecompressLZ4)->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMicrosecond);

#ifdef OSKAVELL_HAVE_LIBLZ4
void BM_LibLZ4Compress(benchmark::State& state)
{
    const std::vector<uint8_t>& data = RecordData(static_cast<size_t>(state.range(0)));
    std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    int size = 0;
    for (auto _ : state) {
        size = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), out.data(),
                                    static_cast<int>(data.size()), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(size);
    }
    SetBytes(state, data.size());
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(data.size());
}
BENCHMARK(BM_LibLZ4Compress)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LibLZ4Decompress(benchmark::State& state)
{
    const std::vector<uint8_t>& data = RecordData(static_cast<size_t>(state.range(0)));
    std::vector<char> block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), block.data(),
                                          static_cast<int>(data.size()), static_cast<int>(block.size()));
    std::vector<char> out(data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(LZ4_decompress_safe(block.data(), out.data(), size, static_cast<int>(out.size())));
    SetBytes(state, data.size());
}
BENCHMARK(BM_LibLZ4Decompress)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
#endif

std::vector<uint16_t> MateCounts(size_t n)
{
    std::mt19937 rng(3);
    std::vector<uint16_t> values(n);
    for (uint16_t& v : values)
        v = rng() % 4 == 0 ? static_cast<uint16_t>(rng() % 30) : 0;
    return values;
}

void BM_LZWPack(benchmark::State& state)
{
    const std::vector<uint16_t> values = MateCounts(1 << 20);
    RandomAccessLZWBuffer::CPackingBufferWord16K buffer;
    for (auto _ : state)
        buffer.Pack(values.size(), values.data(), false, 0, 0, 1);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
    state.counters["bytes_per_element"] =
        static_cast<double>(buffer.GetPackedSize()) / static_cast<double>(values.size());
}
BENCHMARK(BM_LZWPack)->Unit(benchmark::kMillisecond);

void BM_LZWRandomGet(benchmark::State& state)
{
    const std::vector<uint16_t> values = MateCounts(1 << 20);
    RandomAccessLZWBuffer::CPackedBufferWord16K buffer(true);
    buffer.Pack(values.size(), values.data(), false, 0, 0, 1);
    std::mt19937_64 rng(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.Get(rng() % values.size(), false));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LZWRandomGet)->Unit(benchmark::kMicrosecond);

} // namespace
