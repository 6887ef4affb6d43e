// Each decoder fed a few thousand random and corrupted inputs: every one gives a result or a clear error, and
// nothing is read or written outside the buffers (which the sanitizer and fuzzing builds check as well).
#include <gtest/gtest.h>

#include <cstring>

#include "codec/lz4_codec.h"
#include "codec/lzw_coding.h"
#include "codec/random_access_lzw_buffer.h"
#include "core/rules/chessboard.h"
#include "codec_test_util.h"

using namespace RandomAccessLZWBuffer;

namespace {

// Flips, overwrites, cuts or extends a copy of the input.
std::vector<uint8_t> Corrupt(std::vector<uint8_t> bytes, std::mt19937& rng)
{
    switch (rng() % 4) {
    case 0:
        if (!bytes.empty())
            for (uint32_t i = 0, n = 1 + rng() % 4; i < n; ++i)
                bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
    case 1:
        if (!bytes.empty())
            for (uint32_t i = 0, n = 1 + rng() % 8; i < n; ++i)
                bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        break;
    case 2:
        bytes.resize(bytes.empty() ? 0 : rng() % bytes.size());
        break;
    default:
        for (uint32_t i = 0, n = rng() % 64; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(rng()));
        break;
    }
    return bytes;
}

TEST(DecoderRobustness, LZ4BlocksAndContainers)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (bool extended : {false, true}) {
        const std::vector<uint8_t> input = StructuredBytes(3000, extended);
        uint8_t* out = nullptr;
        uint64_t size = 0;
        ASSERT_TRUE(CompressLZ4Block(input.data(), input.size(), out, size, extended));
        seeds.emplace_back(out, out + size);
        std::free(out);
    }
    {
        const std::vector<uint8_t> input = StructuredBytes(5000, 3);
        uint8_t* out = nullptr;
        uint64_t size = 0;
        ASSERT_TRUE(CompressLZ4ChunkedOn(input.data(), input.size(), out, size, 3));
        seeds.emplace_back(out, out + size);
        std::free(out);
    }
    std::mt19937 rng(2024);
    int decoded = 0;
    for (int i = 0; i < 4000; ++i) {
        std::vector<uint8_t> bytes;
        if (i % 5 == 4) {
            bytes = RandomBytes(rng() % 200, static_cast<uint32_t>(i));
            if (bytes.size() >= 4)
                std::memcpy(bytes.data(), (i % 2) ? "LZ4 " : "lz4 ", 4);
        } else {
            bytes = Corrupt(seeds[rng() % seeds.size()], rng);
        }
        uint8_t* out = nullptr;
        uint64_t size = 0;
        TLZ4Error error;
        const bool ok = DecompressLZ4(bytes.data(), bytes.size(), out, size, &error);
        TMallocBytes owner(out);
        ASSERT_EQ(ok, error == TLZ4Error::None);
        if (ok) {
            ++decoded;
            ASSERT_LE(size, bytes.size() * 255 + 64);
        } else {
            ASSERT_EQ(out, nullptr);
            ASSERT_STRNE(LZ4ErrorText(error), "unknown error");
        }
    }
    EXPECT_GT(decoded, 0);
}

TEST(DecoderRobustness, LZWBlocks)
{
    const TLZWCoder<uint8_t, 8192> bytes(false);
    const TLZWCoder<uint16_t, 16384> words(true);
    auto byteWork = std::make_unique<TLZWCoder<uint8_t, 8192>::TDecodeDictionary>();
    auto wordWork = std::make_unique<TLZWCoder<uint16_t, 16384>::TDecodeDictionary>();
    std::vector<uint8_t> byteBlock(8192);
    std::vector<uint16_t> wordBlock(16384);
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const std::vector<uint8_t> packed = RandomBytes(rng() % 3000, static_cast<uint32_t>(i));
        const uint32_t wanted = 1 + rng() % 8192;
        const uint32_t produced = bytes.UnpackBlock(wanted, packed.data(), packed.size(), byteBlock.data(), *byteWork);
        ASSERT_TRUE(produced == 0 || (produced >= wanted && produced <= 8192));
        const uint32_t wordsWanted = 1 + rng() % 16384;
        const uint32_t wordsProduced =
            words.UnpackBlock(wordsWanted, packed.data(), packed.size(), wordBlock.data(), *wordWork);
        ASSERT_TRUE(wordsProduced == 0 || (wordsProduced >= wordsWanted && wordsProduced <= 16384));
    }
}

TEST(DecoderRobustness, PackedImages)
{
    const std::vector<uint8_t> values = StructuredBytes(8192 * 3 + 100, 5);
    CPackedBufferByte8K packer(true);
    ASSERT_TRUE(packer.Pack(values.size(), values.data(), false, 0, 0, 1));
    const std::vector<uint8_t> good(packer.Image(), packer.Image() + packer.GetPackedSize() - 8);
    std::mt19937 rng(11);
    int loaded = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::vector<uint8_t> image = Corrupt(good, rng);
        CPackedBufferByte8K reader(true);
        if (!reader.LoadImage(image.data(), image.size()))
            continue;
        ++loaded;
        try {
            auto [elements, count] = reader.UnpackAll();
            std::free(elements);
            ASSERT_LE(count, reader.GetElementCount());
        } catch (const ChessException&) {
        }
        for (int k = 0; k < 4 && reader.GetElementCount() != 0; ++k) {
            try {
                reader.Get(rng() % reader.GetElementCount(), k % 2 == 0);
            } catch (const ChessException&) {
            }
        }
    }
    EXPECT_GT(loaded, 0);
}

} // namespace
