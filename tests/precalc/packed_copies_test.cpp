// The ".packed.lz4" copies: the simple run coding by its blocks (read back through a decoder of the format) and
// the bucket copy (every bucket expanded again through the codec), and the offers that write them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/lz4_codec.h"
#include "core/problem/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_files.h"
#include "precalc_fixtures.h"

namespace {

template <typename T>
T Get(const std::vector<uint8_t>& bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The bytes of one block of the simple coding, decoded from its table entry to the next one (or the end).
std::vector<uint8_t> DecodeSimpleBlock(const std::vector<uint8_t>& content, uint32_t block)
{
    const uint32_t blocks = Get<uint32_t>(content, 4);
    const size_t codes = 8 + 4 * size_t{blocks};
    const size_t begin = codes + Get<uint32_t>(content, 8 + 4 * size_t{block});
    const size_t end = block + 1 < blocks ? codes + Get<uint32_t>(content, 8 + 4 * size_t{block + 1}) : content.size();
    std::vector<uint8_t> bytes;
    for (size_t at = begin; at < end; ++at) {
        const uint8_t literal = content[at];
        size_t times = 1;
        if (at + 1 < end && content[at + 1] >= 0x80 && content[at + 1] <= 0xFE)
            times = content[++at] - 126u;
        bytes.insert(bytes.end(), times, literal);
    }
    return bytes;
}

// Data of mate values (0 to 0x7F and 0xFF unknown) with runs of many lengths.
std::vector<uint8_t> SampleData(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size;) {
        state = state * 1103515245u + 12345u;
        const uint8_t value = (state >> 16) % 7 == 0 ? 0xFF : static_cast<uint8_t>((state >> 8) & 0x7F);
        const size_t run = 1 + (state >> 24) % 200;
        for (size_t j = 0; j < run && i < size; ++j)
            data[i++] = value;
    }
    return data;
}

} // namespace

TEST(PackedCopies, SimpleCodingRunsStayInTheirBlocks)
{
    // 130 equal bytes at the start of a block: 128 in one run, then a run of 2.
    std::vector<uint8_t> data(130, 5);
    std::vector<uint8_t> content;
    ASSERT_TRUE(CodeSimpleRandomAccess(data.data(), data.size(), content));
    EXPECT_EQ(Get<uint32_t>(content, 0), content.size());
    EXPECT_EQ(Get<uint32_t>(content, 4), 1u);
    EXPECT_EQ(std::vector<uint8_t>(content.begin() + 12, content.end()), (std::vector<uint8_t>{5, 0xFE, 5, 0x80}));

    // A run across the boundary of two blocks is two runs; the second block's entry points at its literal.
    data.assign(2050, 0);
    data[2049] = 0xFF;
    ASSERT_TRUE(CodeSimpleRandomAccess(data.data(), data.size(), content));
    ASSERT_EQ(Get<uint32_t>(content, 4), 2u);
    const uint32_t second = Get<uint32_t>(content, 12);
    EXPECT_EQ(second, 32u) << "16 full runs of 128 in the first block";
    EXPECT_EQ(std::vector<uint8_t>(content.begin() + 16 + second, content.end()), (std::vector<uint8_t>{0, 0xFF}));

    // Every block decodes to its 2048 bytes.
    data = SampleData(3 * 2048 + 777);
    ASSERT_TRUE(CodeSimpleRandomAccess(data.data(), data.size(), content));
    std::vector<uint8_t> decoded;
    for (uint32_t k = 0; k < Get<uint32_t>(content, 4); ++k) {
        const std::vector<uint8_t> block = DecodeSimpleBlock(content, k);
        EXPECT_EQ(block.size(), std::min<size_t>(2048, data.size() - decoded.size())) << "block " << k;
        decoded.insert(decoded.end(), block.begin(), block.end());
    }
    EXPECT_EQ(decoded, data);

    // A value from 0x80 to 0xFE cannot be coded.
    for (const uint8_t value : {uint8_t{0x80}, uint8_t{0xFE}}) {
        data[100] = value;
        EXPECT_FALSE(CodeSimpleRandomAccess(data.data(), data.size(), content)) << int{value};
    }
}

TEST(PackedCopies, BucketCopyExpandsToTheRawData)
{
    TScratchFolder folder("buckets");
    struct TCase {
        uint32_t width;
        uint64_t count, bucketSize;
        uint16_t flags;
    } cases[] = {{1, 10000, 4096, 2}, {2, 3000, 4096, 6}, {1, 4096, 4096, 0}, {1, 0, 4096, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " values of " + std::to_string(c.width) + " bytes");
        const std::string raw = folder.Path() + "/raw.precalc", name = raw + ".packed.lz4";
        const std::vector<uint8_t> data = SampleData(c.count * c.width);
        WriteBytes(raw, data);
        std::FILE* file = std::fopen(raw.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(PackFileToLZ4eBuckets(name, file, c.count, c.flags, c.width, c.bucketSize));
        std::fclose(file);

        const std::vector<uint8_t> copy = ReadBytes(name);
        const uint64_t buckets = (data.size() + c.bucketSize - 1) / c.bucketSize;
        ASSERT_GE(copy.size(), 32 + 8 * buckets);
        EXPECT_EQ(Get<uint64_t>(copy, 0), copy.size() - 8 * buckets);
        EXPECT_EQ(Get<uint64_t>(copy, 8), c.count);
        EXPECT_EQ(Get<uint32_t>(copy, 16), c.bucketSize);
        EXPECT_EQ(Get<uint16_t>(copy, 24), c.flags);
        EXPECT_EQ(std::memcmp(&copy[28], "LZ4e", 4), 0);
        std::vector<uint8_t> expanded;
        for (uint64_t k = 0; k < buckets; ++k) {
            const uint64_t begin = Get<uint64_t>(copy, 32 + 8 * k);
            const uint64_t end = k + 1 < buckets ? Get<uint64_t>(copy, 32 + 8 * (k + 1)) : copy.size();
            ASSERT_LE(begin, end);
            ASSERT_LE(end, copy.size());
            // The stream with its block header again, for the codec's decoder.
            const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(c.bucketSize, data.size() - expanded.size()));
            std::vector<uint8_t> block(16, 0);
            std::memcpy(block.data(), "LZ4e", 4);
            const uint32_t total = static_cast<uint32_t>(16 + end - begin);
            std::memcpy(&block[4], &size, 4);
            std::memcpy(&block[8], &total, 4);
            block.insert(block.end(), copy.begin() + static_cast<std::ptrdiff_t>(begin),
                         copy.begin() + static_cast<std::ptrdiff_t>(end));
            uint8_t* out = nullptr;
            uint64_t outSize = 0;
            ASSERT_TRUE(DecompressLZ4(block.data(), block.size(), out, outSize)) << "bucket " << k;
            expanded.insert(expanded.end(), out, out + outSize);
            std::free(out);
        }
        EXPECT_EQ(expanded, data);
        if (buckets > 0) {
            const std::vector<uint8_t> log = ReadBytes(name + ".log");
            const std::string line(log.begin(), log.end());
            const std::string expected = "Compressed bucket " + std::to_string(buckets - 1) + ". Packed " +
                                         std::to_string(data.size()) + " of " + std::to_string(data.size()) + " (100%).";
            EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        }
    }

    // A raw file shorter than the count: no copy is left, under its name or a temporary one.
    const std::string raw = folder.Path() + "/short.precalc", name = raw + ".packed.lz4";
    WriteBytes(raw, SampleData(5000));
    std::FILE* file = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(PackFileToLZ4eBuckets(name, file, 9000, 0, 1, 4096));
    std::fclose(file);
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

TEST(PackedCopies, OffersByLevelAndPieces)
{
    TScratchFolder folder("offers");
    const std::string raw = folder.Path() + "/QRr.precalc";
    std::vector<uint8_t> data = SampleData(9000);
    data[0] = 0; // the header byte
    WriteBytes(raw, data);
    struct TCase {
        int pieces, maxLevel, askLevel;
        bool yes;
        size_t questions;
        bool simple, lzw, buckets;
        const char* what;
    } cases[] = {
        {3, 3, 0, true, 0, false, false, false, "the setting off: no question"},
        {3, 0, 3, true, 0, false, false, false, "the maximum level 0: no question"},
        {3, 3, 3, true, 4, true, true, false, "the simple copy takes the data into memory: no bucket copy"},
        {3, 3, 3, false, 3, false, false, false, "every offer refused"},
        {4, 3, 3, true, 2, false, true, true, "four pieces: no simple copy"},
        {4, 2, 3, true, 1, false, true, false, "up to the LZW copy"},
        {2, 3, 3, true, 0, false, false, false, "two pieces: no copies"},
    };
    for (const TCase& c : cases) {
        std::filesystem::remove(raw + ".packed.lz4");
        std::filesystem::remove(raw + ".packed.lzw");
        std::vector<std::string> questions;
        PackRegisterCopies(raw, c.pieces, c.maxLevel, c.askLevel, [&](const std::string& text) {
            questions.push_back(text);
            return c.yes;
        });
        EXPECT_EQ(questions.size(), c.questions) << c.what;
        EXPECT_EQ(std::filesystem::exists(raw + ".packed.lzw"), c.lzw) << c.what;
        const std::vector<uint8_t> copy = ReadBytes(raw + ".packed.lz4");
        const bool bucketCopy = copy.size() >= 32 && std::memcmp(&copy[28], "LZ4e", 4) == 0;
        const bool simpleCopy = copy.size() >= 16 && std::memcmp(copy.data(), "LZ4e", 4) == 0;
        EXPECT_EQ(simpleCopy, c.simple) << c.what;
        EXPECT_EQ(bucketCopy, c.buckets) << c.what;
        if (c.simple) {
            uint8_t* out = nullptr;
            uint64_t outSize = 0;
            ASSERT_TRUE(DecompressLZ4(copy.data(), copy.size(), out, outSize));
            std::vector<uint8_t> content(out, out + outSize), expected;
            std::free(out);
            ASSERT_TRUE(CodeSimpleRandomAccess(data.data(), data.size(), expected));
            EXPECT_EQ(content, expected);
            EXPECT_EQ(questions[1].rfind("Possible mem.save ratio = ", 0), 0u) << questions[1];
        }
    }
}

namespace {

std::vector<std::string> OfferQuestions;
bool AcceptOffer(const std::string& text)
{
    OfferQuestions.push_back(text);
    return true;
}
bool DeclineOffer(const std::string& text)
{
    OfferQuestions.push_back(text);
    return false;
}

// The offers made while a register loads by disk access (a fixed-piece type of three pieces besides the kings whose
// file exceeds a quarter of the quota): none with the setting 0; declined, the register goes on reading its file;
// the simple copy accepted, the LZW copy follows and the register holds its values in memory (the bucket copy is
// asked for but not written). Lookups answer the same in every case.
TEST(PackOffers, LoadingByDiskAccessOffersPackedCopies)
{
    TScratchFolder folder("pack_offers");
    SetPrecalcStartupFolder(folder.Path());
    std::filesystem::create_directories(std::filesystem::path(folder.Path()) / "CustomPrecalc");
    constexpr const char* TYPE = "Qk+Kc6+Pa4+pc7";
    const std::string raw = TGlobalRegister(TYPE).GetFileName(PRECALC_RAW, false, false);
    std::vector<uint8_t> data(TGlobalRegister(TYPE).GetIndexCount());
    for (size_t d = 0; d < data.size(); ++d)
        data[d] = static_cast<uint8_t>(d % 5);
    WriteBytes(raw, data);
    const TSettings saved = *Settings();
    SetPrecalcMessageSink([](const std::string&, const std::string&) {});
    const struct {
        const char* what;
        uint8_t askLevel;
        TPrecalcQuestionSink sink;
        size_t questions;
        bool onDisk, simple, lzw;
    } cases[] = {
        {"no offers", 0, AcceptOffer, 0, true, false, false},
        {"declined", 3, DeclineOffer, 3, true, false, false},
        {"accepted", 3, AcceptOffer, 4, false, true, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(raw + ".packed.lz4");
        std::filesystem::remove(raw + ".packed.lzw");
        UpdateSettings([&c](TSettings& s) {
            s.m_bGlobalRegisterForceDiskAccess = 1;
            s.m_byUseDataPackedForRandomAccess = 3;
            s.m_byAskForGlobalRegisterRecompression = c.askLevel;
            s.m_qwPrecalculatedDataBudgetBytes = 4096;
        });
        OfferQuestions.clear();
        SetPrecalcQuestionSink(c.sink);
        TGlobalRegister reg(TYPE);
        ASSERT_TRUE(reg.Load(false, false)) << c.what;
        EXPECT_EQ(OfferQuestions.size(), c.questions) << c.what;
        EXPECT_EQ(reg.IsOnDisk(), c.onDisk) << c.what;
        EXPECT_EQ(std::filesystem::exists(raw + ".packed.lz4"), c.simple) << c.what;
        EXPECT_EQ(std::filesystem::exists(raw + ".packed.lzw"), c.lzw) << c.what;
        for (uint64_t d : {uint64_t{1}, uint64_t{2}, uint64_t{7}, data.size() - 1})
            EXPECT_EQ(reg.ReadPlies(d), data[d] == 0 ? 0 : 2 * data[d] - 1) << c.what << " " << d;
    }
    SetPrecalcQuestionSink(nullptr);
    SetPrecalcMessageSink(nullptr);
    SetSettings(saved);
}

} // namespace
