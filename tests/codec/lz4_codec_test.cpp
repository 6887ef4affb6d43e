#include <gtest/gtest.h>

#include <cstring>

#include "codec/lz4_codec.h"
#include "codec_test_util.h"

#ifdef OSKAVELL_HAVE_LIBLZ4
#include <lz4.h>
#endif

namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& input, bool extended)
{
    uint8_t* out = nullptr;
    uint64_t size = 0;
    EXPECT_TRUE(CompressLZ4Block(input.data(), input.size(), out, size, extended));
    TMallocBytes owner(out);
    return std::vector<uint8_t>(out, out + size);
}

// Decodes; on failure returns the error and an empty vector.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& block, TLZ4Error* error = nullptr)
{
    uint8_t* out = nullptr;
    uint64_t size = 0;
    TLZ4Error result = TLZ4Error::None;
    const bool ok = DecompressLZ4(block.data(), block.size(), out, size, &result);
    TMallocBytes owner(out);
    if (error != nullptr)
        *error = result;
    EXPECT_EQ(ok, result == TLZ4Error::None);
    if (!ok) {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, 0u);
        return {};
    }
    return std::vector<uint8_t>(out, out + size);
}

TEST(LZ4Codec, HundredEqualBytesGiveTheDocumentedBlocks)
{
    const std::vector<uint8_t> input(100, 'a');
    EXPECT_EQ(Compress(input, false), Hex("4C5A3420 64000000 1F000000 00000000 40 61616161 0400 04 0800 0F 1000 41 00"));
    EXPECT_EQ(Compress(input, true), Hex("4C5A3465 64000000 1F000000 00000000 40 61616161 0400 04 0800 0F 41 1000 00"));
    EXPECT_EQ(Decompress(Compress(input, false)), input);
    EXPECT_EQ(Decompress(Compress(input, true)), input);
}

TEST(LZ4Codec, ShortInputsAreOneLiteralSequence)
{
    EXPECT_EQ(Compress({}, false), Hex("4C5A3420 00000000 11000000 00000000 00"));
    EXPECT_EQ(Compress({}, true), Hex("4C5A3465 00000000 11000000 00000000 00"));
    // Up to seven bytes (even equal ones: a match needs four bytes at a distance of at least four).
    for (size_t n = 1; n <= 7; ++n) {
        const std::vector<uint8_t> input(n, 'x');
        const std::vector<uint8_t> block = Compress(input, false);
        ASSERT_EQ(block.size(), n + 17) << n;
        EXPECT_EQ(block[16], n << 4) << n;
        EXPECT_EQ(Decompress(block), input);
    }
    // Fifteen literals write the extension byte 0.
    std::vector<uint8_t> fifteen(15);
    for (size_t i = 0; i < 15; ++i)
        fifteen[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> block = Compress(fifteen, false);
    ASSERT_EQ(block.size(), 16u + 2 + 15);
    EXPECT_EQ(block[16], 0xF0);
    EXPECT_EQ(block[17], 0x00);
}

TEST(LZ4Codec, SequenceWritersCodeLengthsAndOffsets)
{
    struct Case {
        const char* name;
        bool extended;
        uint64_t literals, match, offset;
        const char* head; // token and literal extension
        const char* tail; // the match after the literals
    };
    const Case cases[] = {
        {"270 literals: FF 00", false, 270, 0, 0, "F0 FF 00", ""},
        {"standard match 19 at 65535", false, 0, 19, 65535, "0F", "FFFF 00"},
        {"standard match 4+15+255", false, 0, 4 + 15 + 255, 1000, "0F", "E803 FF 00"},
        {"extended match 18 has no length byte", true, 0, 18, 300, "0E", "2C01"},
        {"extended match 19 at 65536", true, 0, 19, 65536, "0F", "80 0000 01"},
        {"extended match 146 at 65536", true, 0, 146, 65536, "0F", "FF 00 0000 01"},
        {"extended match 146 near", true, 0, 146, 100, "0F", "7F 00 6400"},
        {"extended match 100 far after 2 literals", true, 2, 100, 70000, "2F", "D1 7011 01"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> literals(c.literals, 0x55);
        std::vector<uint8_t> out(c.literals + 64);
        const size_t written = c.extended ? WriteLZ4eSequence(out.data(), c.literals, c.match, literals.data(), c.offset)
                                          : WriteLZ4Sequence(out.data(), c.literals, c.match, literals.data(), c.offset);
        std::vector<uint8_t> expected = Hex(c.head);
        expected.insert(expected.end(), literals.begin(), literals.end());
        const std::vector<uint8_t> tail = Hex(c.tail);
        expected.insert(expected.end(), tail.begin(), tail.end());
        out.resize(written);
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(LZ4Codec, ExtendedBlocksReachBeyond64KiBOnlyWithLongMatches)
{
    // 19 bytes repeated at a distance of exactly 65,536 at the end of the input.
    std::vector<uint8_t> input = RandomBytes(65536 + 19, 7);
    std::copy(input.begin(), input.begin() + 19, input.begin() + 65536);
    const std::vector<uint8_t> extended = Compress(input, true);
    // After the literals: length byte 0x80 (19 bytes, three-byte offset), the offset, the closing sequence.
    const std::vector<uint8_t> tail = Hex("80 0000 01 00");
    ASSERT_GE(extended.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), extended.end() - static_cast<ptrdiff_t>(tail.size())));
    EXPECT_EQ(Decompress(extended), input);
    // A standard block cannot take that match: the input stays (almost) all literals.
    const std::vector<uint8_t> standard = Compress(input, false);
    EXPECT_GT(standard.size(), input.size());
    EXPECT_EQ(Decompress(standard), input);
    // An 18-byte repeat at that distance is not taken by the extended block either.
    std::vector<uint8_t> shorter(input.begin(), input.end() - 1);
    const std::vector<uint8_t> noMatch = Compress(shorter, true);
    EXPECT_GT(noMatch.size(), shorter.size());
}

TEST(LZ4Codec, RoundTripsRandomAndStructuredData)
{
    const size_t sizes[] = {1, 8, 16, 17, 39, 40, 255, 4096, 65535, 65536, 65537, 200000, 1 << 20};
    for (bool extended : {false, true}) {
        for (size_t n : sizes) {
            for (int structured = 0; structured < 2; ++structured) {
                const std::vector<uint8_t> input =
                    structured ? StructuredBytes(n, static_cast<uint32_t>(n)) : RandomBytes(n, static_cast<uint32_t>(n));
                const std::vector<uint8_t> block = Compress(input, extended);
                ASSERT_LE(block.size(), LZ4CompressBound(n)) << n;
                uint32_t total;
                std::memcpy(&total, block.data() + 8, 4);
                EXPECT_EQ(total, block.size());
                EXPECT_EQ(Decompress(block), input) << "n=" << n << " extended=" << extended
                                                    << " structured=" << structured;
                if (structured && n >= 4096) {
                    EXPECT_LT(block.size(), n / 2) << n;
                }
            }
        }
    }
}

TEST(LZ4Codec, CallerBuffersAndKeptCapacity)
{
    const std::vector<uint8_t> input = StructuredBytes(50000, 3);
    // A caller's buffer below the bound is refused; at the bound it is used unchanged.
    std::vector<uint8_t> buffer(LZ4CompressBound(input.size()));
    uint8_t* out = buffer.data();
    uint64_t size = buffer.size() - 1;
    EXPECT_FALSE(CompressLZ4(input.data(), input.size(), out, size));
    size = buffer.size();
    ASSERT_TRUE(CompressLZ4(input.data(), input.size(), out, size));
    EXPECT_EQ(out, buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(size)), Compress(input, false));

    // One buffer for several inputs of the precalculated data's bucket compression.
    uint8_t* reused = nullptr;
    uint64_t reusedSize = 0;
    ASSERT_TRUE(CompressLZ4eKeepCapacity(input.data(), input.size(), reused, reusedSize));
    TMallocBytes owner(reused);
    const std::vector<uint8_t> second = RandomBytes(40000, 4);
    reusedSize = LZ4CompressBound(input.size());
    uint8_t* const before = reused;
    ASSERT_TRUE(CompressLZ4eKeepCapacity(second.data(), second.size(), reused, reusedSize));
    EXPECT_EQ(reused, before);
    EXPECT_EQ(Decompress(std::vector<uint8_t>(reused, reused + reusedSize)), second);

    // Decoding into a caller's buffer: used when large enough, grown when not.
    const std::vector<uint8_t> block = Compress(input, false);
    uint8_t* target = static_cast<uint8_t*>(std::malloc(16));
    uint64_t capacity = 16;
    ASSERT_TRUE(DecompressLZ4(block.data(), block.size(), target, capacity));
    TMallocBytes targetOwner(target);
    EXPECT_EQ(capacity, input.size());
    EXPECT_EQ(std::memcmp(target, input.data(), input.size()), 0);
}

TEST(LZ4Codec, HeaderVariantsAndShortContent)
{
    // Kind byte '2': the size is read at offset 12.
    std::vector<uint8_t> block = Hex("4C5A3432 00000000 00000000 05000000 50") ;
    const std::string hello = "hello";
    block.insert(block.end(), hello.begin(), hello.end());
    EXPECT_EQ(Decompress(block), std::vector<uint8_t>(hello.begin(), hello.end()));

    // Sequences that end before the header's size decode, the rest of the size zero-filled.
    std::vector<uint8_t> shortBlock = Hex("4C5A3420 08000000 00000000 00000000 50");
    shortBlock.insert(shortBlock.end(), hello.begin(), hello.end());
    EXPECT_EQ(Decompress(shortBlock), Hex("68656c6c6f 000000"));

    // Any other kind byte reads standard sequences.
    std::vector<uint8_t> otherKind = Compress(StructuredBytes(3000, 9), false);
    otherKind[3] = 'x';
    EXPECT_EQ(Decompress(otherKind), StructuredBytes(3000, 9));
}

TEST(LZ4Codec, BadInputsGiveTheirError)
{
    const std::vector<uint8_t> input = StructuredBytes(5000, 11);
    const std::vector<uint8_t> good = Compress(input, false);
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        TLZ4Error expected;
    };
    auto patched = [&](size_t at, const std::string& hex) {
        std::vector<uint8_t> b = good;
        const std::vector<uint8_t> bytes = Hex(hex);
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<ptrdiff_t>(at));
        return b;
    };
    auto sequences = [](const std::string& header, const std::string& hex) {
        std::vector<uint8_t> b = Hex(header);
        const std::vector<uint8_t> s = Hex(hex);
        b.insert(b.end(), s.begin(), s.end());
        return b;
    };
    const std::string header100 = "4C5A3420 64000000 00000000 00000000";
    const Case cases[] = {
        {"empty input", {}, TLZ4Error::ShortInput},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10), TLZ4Error::ShortInput},
        {"bad magic", patched(0, "4D"), TLZ4Error::BadMagic},
        {"size the input cannot back", patched(4, "FFFFFF7F"), TLZ4Error::SizeNotBacked},
        {"size smaller than the output", patched(4, "10000000"), TLZ4Error::OutputOverrun},
        {"literal count past the end", sequences(header100, "F0 30 4142"), TLZ4Error::Truncated},
        {"literal extension cut", sequences(header100, "F0 FF"), TLZ4Error::Truncated},
        {"offset cut", sequences(header100, "40 41424344 04"), TLZ4Error::Truncated},
        {"match extension cut", sequences(header100, "4F 41424344 0400 FF"), TLZ4Error::Truncated},
        {"offset before the output", sequences(header100, "40 41424344 0500 00"), TLZ4Error::BadOffset},
        {"offset zero", sequences(header100, "40 41424344 0000 00"), TLZ4Error::BadOffset},
        {"extended length extension cut", sequences("4C5A3465 64000000 00000000 00000000", "4F 41424344 7F"),
         TLZ4Error::Truncated},
        {"extended three-byte offset cut", sequences("4C5A3465 64000000 00000000 00000000", "4F 41424344 80 0400"),
         TLZ4Error::Truncated},
    };
    for (const Case& c : cases) {
        TLZ4Error error = TLZ4Error::None;
        EXPECT_TRUE(Decompress(c.block, &error).empty()) << c.name;
        EXPECT_EQ(error, c.expected) << c.name << ": " << LZ4ErrorText(error);
    }
    // Every cut of a good block fails or decodes a prefix of the input, never more.
    for (size_t cut = 16; cut < good.size(); cut += 7) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        TLZ4Error error;
        const std::vector<uint8_t> decoded = Decompress(part, &error);
        if (error == TLZ4Error::None) {
            EXPECT_TRUE(std::equal(input.begin(), input.begin() + 100, decoded.begin())) << cut;
        }
    }
}

#ifdef OSKAVELL_HAVE_LIBLZ4
// Standard blocks use the sequences of the LZ4 block format: the reference decoder reads ours, and ours reads the
// reference compressor's blocks behind one of our headers.
TEST(LZ4Codec, AgreesWithLibLZ4)
{
    for (size_t n : {size_t{100}, size_t{5000}, size_t{300000}}) {
        // The LZ4 block format also wants the last match to end 12 bytes before the end and the last five bytes
        // to be literals, which our compressors do not ensure: a random tail gives our block that ending too.
        std::vector<uint8_t> input = StructuredBytes(n - 32, static_cast<uint32_t>(n) + 1);
        const std::vector<uint8_t> tail = RandomBytes(32, static_cast<uint32_t>(n));
        input.insert(input.end(), tail.begin(), tail.end());
        const std::vector<uint8_t> ours = Compress(input, false);
        std::vector<uint8_t> decoded(n);
        const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(ours.data() + 16),
                                                 reinterpret_cast<char*>(decoded.data()),
                                                 static_cast<int>(ours.size() - 16), static_cast<int>(n));
        EXPECT_EQ(produced, static_cast<int>(n));
        EXPECT_EQ(decoded, input);

        std::vector<uint8_t> theirs(16 + static_cast<size_t>(LZ4_compressBound(static_cast<int>(n))));
        const int size = LZ4_compress_default(reinterpret_cast<const char*>(input.data()),
                                              reinterpret_cast<char*>(theirs.data() + 16), static_cast<int>(n),
                                              static_cast<int>(theirs.size() - 16));
        ASSERT_GT(size, 0);
        theirs.resize(16 + static_cast<size_t>(size));
        const std::vector<uint8_t> header = Hex("4C5A3420");
        std::copy(header.begin(), header.end(), theirs.begin());
        const uint32_t fields[3] = {static_cast<uint32_t>(n), static_cast<uint32_t>(theirs.size()), 0};
        std::memcpy(theirs.data() + 4, fields, 12);
        EXPECT_EQ(Decompress(theirs), input);
    }
}
#endif

} // namespace
