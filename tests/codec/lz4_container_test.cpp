#include <gtest/gtest.h>

#include <cstring>

#include "codec/lz4_codec.h"
#include "codec_test_util.h"

namespace {

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

std::vector<uint8_t> Container(const std::vector<uint8_t>& input, uint32_t cores)
{
    uint8_t* out = nullptr;
    uint64_t size = 0;
    EXPECT_TRUE(CompressLZ4ChunkedOn(input.data(), input.size(), out, size, cores));
    TMallocBytes owner(out);
    return std::vector<uint8_t>(out, out + size);
}

std::vector<uint8_t> Decompress(const std::vector<uint8_t>& bytes, TLZ4Error* error = nullptr)
{
    uint8_t* out = nullptr;
    uint64_t size = 0;
    TLZ4Error result;
    DecompressLZ4(bytes.data(), bytes.size(), out, size, &result);
    TMallocBytes owner(out);
    if (error != nullptr)
        *error = result;
    return result == TLZ4Error::None ? std::vector<uint8_t>(out, out + size) : std::vector<uint8_t>{};
}

TEST(LZ4Container, ChunkingRule)
{
    struct Case {
        uint64_t n;
        uint32_t cores;
        std::vector<uint64_t> lengths;
    };
    const Case cases[] = {
        {2097152, 3, {699056, 699056, 699040}},
        {4194304, 4, {1048576, 1048576, 1048576, 1048576}}, // the last chunk is full, not empty
        {1000, 1, {1000}},
        {100, 1000, {16, 16, 16, 16, 16, 16, 4}},           // chunks that would hold nothing are left out
        {0, 8, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LZ4ChunkLengths(c.n, c.cores), c.lengths) << c.n << " on " << c.cores;
}

TEST(LZ4Container, WritesHeaderAndIndependentBlocks)
{
    const std::vector<uint8_t> input = StructuredBytes(2097152, 21);
    const std::vector<uint8_t> container = Container(input, 3);
    ASSERT_GE(container.size(), 32u);
    EXPECT_EQ(std::memcmp(container.data(), "lz4 ", 4), 0);
    EXPECT_EQ(U32At(container, 4), input.size());
    EXPECT_EQ(U32At(container, 8), container.size() - 32);
    EXPECT_EQ(U32At(container, 12), 3u);
    for (size_t i = 16; i < 32; ++i)
        EXPECT_EQ(container[i], 0) << i;
    // Each chunk is an "LZ4 " block of its slice of the input.
    size_t position = 32;
    const uint64_t lengths[] = {699056, 699056, 699040};
    for (uint64_t length : lengths) {
        EXPECT_EQ(std::memcmp(container.data() + position, "LZ4 ", 4), 0);
        EXPECT_EQ(U32At(container, position + 4), length);
        position += U32At(container, position + 8);
    }
    EXPECT_EQ(position, container.size());

    EXPECT_EQ(Decompress(container), input);
    // "lz4e" reads exactly like "lz4 ".
    std::vector<uint8_t> renamed = container;
    renamed[3] = 'e';
    EXPECT_EQ(Decompress(renamed), input);
}

TEST(LZ4Container, AutoChoosesBlockOrContainer)
{
    const std::vector<uint8_t> below = RandomBytes(LZ4_CHUNKED_THRESHOLD - 1, 5);
    uint8_t* out = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(CompressLZ4Auto(below.data(), below.size(), out, size));
    EXPECT_EQ(std::memcmp(out, "LZ4 ", 4), 0);
    std::free(out);

    const std::vector<uint8_t> at = StructuredBytes(LZ4_CHUNKED_THRESHOLD, 6);
    out = nullptr;
    ASSERT_TRUE(CompressLZ4Auto(at.data(), at.size(), out, size));
    TMallocBytes owner(out);
    EXPECT_EQ(std::memcmp(out, CountPhysicalCores() > 1 ? "lz4 " : "LZ4 ", 4), 0);
    EXPECT_EQ(Decompress(std::vector<uint8_t>(out, out + size)), at);
}

TEST(LZ4Container, RoundTripsOnManyCoreCounts)
{
    for (uint32_t cores : {1u, 2u, 5u, 16u}) {
        for (size_t n : {size_t{0}, size_t{15}, size_t{1000}, size_t{300001}}) {
            const std::vector<uint8_t> input = (n % 2) ? RandomBytes(n, cores) : StructuredBytes(n, cores);
            EXPECT_EQ(Decompress(Container(input, cores)), input) << n << " on " << cores;
        }
    }
    // A caller's buffer is grown to the container.
    const std::vector<uint8_t> input = StructuredBytes(100000, 1);
    uint8_t* out = static_cast<uint8_t*>(std::malloc(8));
    uint64_t capacity = 8;
    ASSERT_TRUE(CompressLZ4ChunkedOn(input.data(), input.size(), out, capacity, 4));
    TMallocBytes owner(out);
    EXPECT_EQ(Decompress(std::vector<uint8_t>(out, out + capacity)), input);
}

TEST(LZ4Container, BadContainersGiveTheirError)
{
    const std::vector<uint8_t> input = StructuredBytes(100000, 2);
    const std::vector<uint8_t> good = Container(input, 3);
    const uint32_t firstChunk = U32At(good, 32 + 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TLZ4Error expected;
    };
    std::vector<Case> cases;
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20), TLZ4Error::ShortInput});
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 12, 0xFFFFFFFF);
        cases.push_back({"chunk count far too large", b, TLZ4Error::BadChunkCount});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 12, 4);
        cases.push_back({"one chunk more than stored", b, TLZ4Error::BadChunk});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 4, 0xF0000000);
        cases.push_back({"size the input cannot back", b, TLZ4Error::SizeNotBacked});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 4, static_cast<uint32_t>(input.size() - 1));
        cases.push_back({"chunks larger than the size", b, TLZ4Error::OutputOverrun});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 32 + 8, 0xFFFFFF00);
        cases.push_back({"chunk size past the end", b, TLZ4Error::BadChunk});
    }
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 32 + 8, 3);
        cases.push_back({"chunk size below a block", b, TLZ4Error::BadChunk});
    }
    {
        std::vector<uint8_t> b = good;
        b[32] = 'l';
        b[33] = 'z';
        cases.push_back({"nested container", b, TLZ4Error::BadChunk});
    }
    cases.push_back({"cut inside the last chunk", std::vector<uint8_t>(good.begin(), good.end() - 40),
                     TLZ4Error::BadChunk});
    {
        std::vector<uint8_t> b = good;
        PutU32(b, 32 + firstChunk + 8, U32At(b, 32 + firstChunk + 8) - 30);
        cases.push_back({"chunk boundary moved", b, TLZ4Error::None});
    }
    for (const Case& c : cases) {
        TLZ4Error error = TLZ4Error::None;
        Decompress(c.bytes, &error);
        if (c.expected == TLZ4Error::None)
            EXPECT_NE(error, TLZ4Error::None) << c.name; // any error will do
        else
            EXPECT_EQ(error, c.expected) << c.name << ": " << LZ4ErrorText(error);
    }
}

} // namespace
