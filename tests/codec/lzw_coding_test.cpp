#include <gtest/gtest.h>

#include "codec/lzw_coding.h"
#include "codec_test_util.h"

using namespace RandomAccessLZWBuffer;

namespace {

template <typename T, uint32_t BlockSize>
std::vector<uint8_t> Pack(const TLZWCoder<T, BlockSize>& coder, const std::vector<T>& input)
{
    auto work = std::make_unique<typename TLZWCoder<T, BlockSize>::TDictionary>();
    std::vector<uint8_t> out(BlockSize * 2 + 16, 0);
    const uint64_t used = coder.PackBlock(out.data(), out.size(), input.data(), input.size(), *work);
    out.resize(used);
    return out;
}

template <typename T, uint32_t BlockSize>
std::vector<T> Unpack(const TLZWCoder<T, BlockSize>& coder, const std::vector<uint8_t>& packed, uint32_t wanted)
{
    auto work = std::make_unique<typename TLZWCoder<T, BlockSize>::TDecodeDictionary>();
    std::vector<T> block(BlockSize);
    const uint32_t produced = coder.UnpackBlock(wanted, packed.data(), packed.size(), block.data(), *work);
    block.resize(produced);
    return block;
}

TEST(LZWCoding, BytesPackToTheDocumentedCodes)
{
    const TLZWCoder<uint8_t, 8192> plain(true);
    const TLZWCoder<uint8_t, 8192> primed(false);
    struct Case {
        const char* name;
        bool primed;
        std::vector<uint8_t> input;
        const char* packed;
    };
    const Case cases[] = {
        {"one byte", false, {7}, "07 00"},
        {"abc: codes 97 98 99", false, {97, 98, 99}, "61 c4 8c 01"},
        {"abababab: 97 98 256 258 98", false, {97, 98, 97, 98, 97, 98, 97, 98}, "61 c4 00 14 28 06"},
        {"three 255 primed: code 277", true, {255, 255, 255}, "15 01"},
    };
    for (const Case& c : cases) {
        const auto& coder = c.primed ? primed : plain;
        const std::vector<uint8_t> packed = Pack(coder, c.input);
        EXPECT_EQ(packed, Hex(c.packed)) << c.name;
        EXPECT_EQ(Unpack(coder, packed, static_cast<uint32_t>(c.input.size())), c.input) << c.name;
    }
    const std::vector<uint8_t> ones(8192, 255);
    EXPECT_EQ(Pack(plain, ones).size(), 144u);  // 128 codes
    EXPECT_EQ(Pack(primed, ones).size(), 61u);  // 54 codes
    EXPECT_EQ(Unpack(primed, Pack(primed, ones), 8192), ones);
}

TEST(LZWCoding, WordsPackToTheDocumentedCodes)
{
    const TLZWCoder<uint16_t, 16384> primed(false);
    struct Case {
        const char* name;
        std::vector<uint16_t> input;
        const char* packed;
    };
    const Case cases[] = {
        {"three 65535: code 2", {65535, 65535, 65535}, "02 00"},
        {"zero: code 128", {0}, "80 00"},
        {"1 65535 1 65535 1: codes 130 1172", {1, 65535, 1, 65535, 1}, "82 a0 24"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> packed = Pack(primed, c.input);
        EXPECT_EQ(packed, Hex(c.packed)) << c.name;
        EXPECT_EQ(Unpack(primed, packed, static_cast<uint32_t>(c.input.size())), c.input) << c.name;
    }
    EXPECT_EQ(Pack(primed, std::vector<uint16_t>(300, 65535)).size(), 5u);
    const std::vector<uint16_t> ones(16384, 65535);
    EXPECT_EQ(Pack(primed, ones).size(), 130u); // 94 codes
    EXPECT_EQ(Unpack(primed, Pack(primed, ones), 16384), ones);
    // Values outside the alphabet cannot be packed.
    EXPECT_TRUE(Pack(primed, std::vector<uint16_t>{5, 1024}).empty());
    const TLZWCoder<uint16_t, 16384> plain(true);
    EXPECT_TRUE(Pack(plain, std::vector<uint16_t>{65535}).empty());
}

TEST(LZWCoding, InitialDictionariesNumberTheirStringsInOrder)
{
    auto codeOf = [](const auto& dictionary, auto string) {
        uint32_t place = 0;
        const bool found = TLZWCoder<typename decltype(string)::value_type, 8192>::FindString(
            dictionary, string.data(), static_cast<uint32_t>(string.size()), place);
        return found ? static_cast<int>(dictionary.Code(dictionary.m_dwIndex[place])) : -1;
    };
    const TLZWCoder<uint8_t, 8192> bytes(false);
    EXPECT_EQ(bytes.Template().m_dwCount, 403u);
    EXPECT_EQ(bytes.Template().m_dwWidth, 9u);
    EXPECT_EQ(codeOf(bytes.Template(), std::vector<uint8_t>{1, 255}), 2);
    EXPECT_EQ(codeOf(bytes.Template(), std::vector<uint8_t>(3, 255)), 277);
    EXPECT_EQ(codeOf(bytes.Template(), std::vector<uint8_t>(128, 255)), 402);
    EXPECT_EQ(codeOf(bytes.Template(), std::vector<uint8_t>(129, 255)), -1);
    EXPECT_EQ(codeOf(bytes.Template(), std::vector<uint8_t>{21, 255}), -1);

    const TLZWCoder<uint16_t, 8192> words(false);
    EXPECT_EQ(words.Template().m_dwCount, 1172u);
    EXPECT_EQ(words.Template().m_dwWidth, 11u);
    EXPECT_EQ(codeOf(words.Template(), std::vector<uint16_t>{65535}), 0);
    EXPECT_EQ(codeOf(words.Template(), std::vector<uint16_t>(128, 65535)), 127);
    EXPECT_EQ(codeOf(words.Template(), std::vector<uint16_t>{0}), 128);
    EXPECT_EQ(codeOf(words.Template(), std::vector<uint16_t>{1, 65535}), 130);
    EXPECT_EQ(codeOf(words.Template(), std::vector<uint16_t>{20, 65535}), 168);
    EXPECT_EQ(codeOf(words.Template(), std::vector<uint16_t>{1023}), 1171);
    const TLZWCoder<uint16_t, 8192> plainWords(true);
    EXPECT_EQ(plainWords.Template().m_dwCount, 1024u);
    // Every entry's code is its place in the sorted index.
    for (uint32_t i = 0; i < words.Template().m_dwCount; ++i)
        ASSERT_EQ(words.Template().Code(words.Template().m_dwIndex[i]), i);
}

TEST(LZWCoding, FullDictionariesAndRoundTrips)
{
    // Random bytes fill the dictionary; every code after that is 12 (13) bits wide and nothing is added.
    const TLZWCoder<uint8_t, 8192> small(true);
    auto work = std::make_unique<TLZWCoder<uint8_t, 8192>::TDictionary>();
    const std::vector<uint8_t> random = RandomBytes(8192, 1);
    std::vector<uint8_t> out(16384, 0);
    const uint64_t used = small.PackBlock(out.data(), out.size(), random.data(), random.size(), *work);
    EXPECT_EQ(work->m_dwCount, 2048u);
    EXPECT_EQ(work->m_dwWidth, 12u);
    out.resize(used);
    EXPECT_EQ(Unpack(small, out, 8192), random);
    // Too little room: 0.
    std::vector<uint8_t> tight(used - 1, 0);
    EXPECT_EQ(small.PackBlock(tight.data(), tight.size(), random.data(), random.size(), *work), 0u);

    const TLZWCoder<uint8_t, 16384> bytes(false);
    const TLZWCoder<uint16_t, 16384> words(false);
    for (uint32_t seed = 0; seed < 6; ++seed) {
        const std::vector<uint8_t> structured = StructuredBytes(16384, seed);
        EXPECT_EQ(Unpack(bytes, Pack(bytes, structured), 16384), structured) << seed;
        std::vector<uint16_t> values(16384);
        std::mt19937 rng(seed);
        for (uint16_t& v : values)
            v = rng() % 4 == 0 ? 65535 : static_cast<uint16_t>(rng() % (seed < 3 ? 8 : 1024));
        EXPECT_EQ(Unpack(words, Pack(words, values), 16384), values) << seed;
    }
}

TEST(LZWCoding, UnpackingStopsAfterTheWantedElement)
{
    const TLZWCoder<uint8_t, 8192> plain(true);
    const std::vector<uint8_t> packed = Hex("61 c4 00 14 28 06"); // a b ab aba b
    EXPECT_EQ(Unpack(plain, packed, 1), (std::vector<uint8_t>{97}));
    EXPECT_EQ(Unpack(plain, packed, 3), (std::vector<uint8_t>{97, 98, 97, 98}));
    EXPECT_EQ(Unpack(plain, packed, 5), (std::vector<uint8_t>{97, 98, 97, 98, 97, 98, 97}));
}

TEST(LZWCoding, CorruptStreamsAreDetected)
{
    const TLZWCoder<uint8_t, 8192> plain(true);
    struct Case {
        const char* name;
        const char* packed;
        uint32_t wanted;
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"first code cut", "61", 1},
        {"first code is no entry", "00 01", 1},     // code 256 before any addition
        {"code above the entry count", "61 fe 03", 2}, // 97, then 511
        {"stream ends before the wanted element", "61 c4 8c 01", 4},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Unpack(plain, Hex(c.packed), c.wanted).empty()) << c.name;
    // A stream that would produce more than a block is refused, not written past the block.
    const TLZWCoder<uint8_t, 8192> coder(false);
    // 63 times code 402 (128 bytes of 255) give 8064 bytes; then code 403 (129 bytes of 255, added by the second
    // code) would end one byte past the block.
    std::vector<uint8_t> runs(100, 0);
    for (uint64_t i = 0, bit = 0; i < 64; ++i, bit += 9)
        for (uint32_t k = 0; k < 9; ++k)
            runs[(bit + k) / 8] |= static_cast<uint8_t>((((i < 63 ? 402u : 403u) >> k) & 1) << ((bit + k) % 8));
    EXPECT_TRUE(Unpack(coder, runs, 8192).empty());
}

} // namespace
