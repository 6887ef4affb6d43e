#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "codec/random_access_lzw_buffer.h"
#include "core/rules/chessboard.h"
#include "codec_test_util.h"

using namespace RandomAccessLZWBuffer;

namespace {

// A file name in the temporary folder, removed with the object.
class TTempFile {
public:
    explicit TTempFile(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 ("oskavell_codec_" + std::to_string(getpid()) + "_" + name))
    {
    }
    ~TTempFile() { std::filesystem::remove(m_path); }
    std::string Name() const { return m_path.string(); }
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(m_path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path m_path;
};

uint64_t U64At(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::vector<uint8_t> ImageBytes(const CRandomAccessPackedBufferBase& buffer, const uint8_t* image)
{
    return std::vector<uint8_t>(image, image + buffer.GetPackedSize() - 8);
}

template <typename T>
std::vector<T> UnpackAllOf(CRandomAccessPackedBufferBase& buffer)
{
    auto [elements, count] = buffer.UnpackAll();
    TMallocBytes owner(static_cast<uint8_t*>(elements));
    const T* typed = static_cast<const T*>(elements);
    return std::vector<T>(typed, typed + count);
}

// Mate counts with some all-ones marks (only the primed dictionary codes 65535), else values below 1024.
std::vector<uint16_t> PrecalcLikeWords(size_t n, uint32_t seed, bool withOnes)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> values(n);
    for (uint16_t& v : values)
        v = withOnes && rng() % 3 == 0 ? 65535 : static_cast<uint16_t>(rng() % 50 == 0 ? rng() % 1024 : rng() % 6);
    return values;
}

TEST(PackedBuffer, PacksTheDocumentedImage)
{
    std::vector<uint8_t> input(8192, 0);
    input.insert(input.end(), {1, 2, 3, 1, 2});
    CPackedBufferByte8K buffer(true);
    ASSERT_TRUE(buffer.Pack(input.size(), input.data(), false, 0, 0, 1));
    const uint8_t* image = buffer.Image();
    EXPECT_EQ(U64At(image), 197u);
    EXPECT_EQ(U64At(image + 8), 8197u);
    EXPECT_EQ(U64At(image + 16) & 0xFFFFFFFF, 8192u);
    EXPECT_EQ(U64At(image + 32), 48u);
    EXPECT_EQ(U64At(image + 40), 192u);
    EXPECT_EQ(std::vector<uint8_t>(image + 192, image + 197), Hex("01 04 0c 00 08")); // codes 1, 2, 3, 256
    EXPECT_EQ(buffer.GetPackedSize(), 205u);
    EXPECT_EQ(buffer.Get(8193, false), 2);
    EXPECT_EQ(buffer.Get(8193, true), 2);
    EXPECT_EQ(buffer.Get(100, false), 0);
    EXPECT_EQ(UnpackAllOf<uint8_t>(buffer), input);
}

TEST(PackedBuffer, EmptyAndPartialBuffers)
{
    CPackingBufferByte16K empty;
    ASSERT_TRUE(empty.Pack(0, nullptr, false, 0, 0, 1));
    EXPECT_EQ(empty.GetPackedSize(), 40u); // a 32-byte image
    TTempFile file("empty.packed.lzw");
    ASSERT_TRUE(empty.Save(file.Name(), true, 0));
    CPackedBufferByte16K reader(true);
    ASSERT_TRUE(reader.Load(file.Name(), true));
    EXPECT_TRUE(reader.IsFileBacked());
    EXPECT_EQ(reader.GetMemorySize(), 40u);
    EXPECT_EQ(reader.UnpackAll().second, 0u);

    // A count that is not a multiple of the block size: the last block holds the rest.
    const std::vector<uint16_t> values = PrecalcLikeWords(16384 * 2 + 77, 3, false);
    CPackingBufferWord16K words;
    ASSERT_TRUE(words.Pack(values.size(), values.data(), false, 0, 0, 1));
    EXPECT_EQ(UnpackAllOf<uint16_t>(words), values);
    for (uint64_t index : {uint64_t{0}, uint64_t{16383}, uint64_t{16384}, uint64_t{32844}})
        EXPECT_EQ(words.Get(index, false), words.Get(index, true));
    EXPECT_EQ(words.Get(32844, false), values[32844]);
    EXPECT_THROW(words.Get(values.size(), false), ChessException);
}

TEST(PackedBuffer, SaveAndLoadInMemoryAndFromTheFile)
{
    const std::vector<uint16_t> values = PrecalcLikeWords(8192 * 5 + 1000, 4, false);
    const std::vector<uint16_t> marked = PrecalcLikeWords(8192 * 5 + 1000, 4, true);
    TTempFile plainFile("plain.packed.lzw"), primedFile("primed.packed.lzw");
    {
        CPackedBufferWord8K packer(true);
        ASSERT_TRUE(packer.Pack(values.size(), values.data(), false, 0, 0, 1));
        EXPECT_FALSE(CPackedBufferWord8K(true).Pack(marked.size(), marked.data(), false, 0, 0, 1));
        packer.SetUserValue(77);
        ASSERT_TRUE(packer.Save(plainFile.Name(), true, PACKED_TAG_TWO_BYTE_ELEMENTS));
        CPackedBufferWord8K primed(false);
        ASSERT_TRUE(primed.Pack(marked.size(), marked.data(), false, 0, 0, 1));
        ASSERT_TRUE(primed.Save(primedFile.Name(), false, 0));
    }
    const std::vector<uint8_t> bytes = plainFile.Bytes();
    EXPECT_EQ(U64At(bytes.data()), bytes.size() | PACKED_SIZE_PLAIN_BIT);
    EXPECT_EQ(bytes[24], PACKED_TAG_TWO_BYTE_ELEMENTS);
    EXPECT_EQ(U64At(primedFile.Bytes().data()) >> 63, 0u);

    for (bool fileBacked : {false, true}) {
        CPackedBufferWord8K reader(true);
        ASSERT_TRUE(reader.Load(plainFile.Name(), fileBacked));
        EXPECT_EQ(reader.IsFileBacked(), fileBacked);
        EXPECT_EQ(reader.GetUserValue(), 77u);
        EXPECT_EQ(reader.GetPackedSize(), bytes.size() + 8);
        EXPECT_EQ(reader.GetMemorySize(), fileBacked ? 8u * 6 + 40 : bytes.size() + 8);
        EXPECT_EQ(UnpackAllOf<uint16_t>(reader), values);
        EXPECT_EQ(reader.Get(8192 * 5 + 999, false), values.back());

        CPackedBufferWord8K primed(false);
        ASSERT_TRUE(primed.Load(primedFile.Name(), fileBacked));
        EXPECT_EQ(UnpackAllOf<uint16_t>(primed), marked);
    }
    // The wrong block size does not load.
    CPackedBufferWord16K other(true);
    EXPECT_FALSE(other.Load(plainFile.Name(), false));
    EXPECT_FALSE(other.Load(plainFile.Name() + ".missing", false));
}

TEST(PackedBuffer, ReadsFromManyThreads)
{
    const std::vector<uint8_t> values = StructuredBytes(16384 * 20 + 5, 8);
    CPackingBufferByte16K packer;
    ASSERT_TRUE(packer.Pack(values.size(), values.data(), false, 0, 0, 1));
    TTempFile file("threads.packed.lzw");
    ASSERT_TRUE(packer.Save(file.Name(), false, 0));
    for (bool fileBacked : {false, true}) {
        CPackedBufferByte16K reader(true);
        ASSERT_TRUE(reader.Load(file.Name(), fileBacked));
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < 12; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937_64 rng(t);
                for (int i = 0; i < 300; ++i) {
                    const uint64_t index = rng() % values.size();
                    if (reader.Get(index, i % 2 == 0) != values[index])
                        ++mismatches;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches.load(), 0) << fileBacked;
    }
}

TEST(PackedBuffer, MaxValueIndexes)
{
    const std::vector<uint8_t> values = {0, 5, 255, 5, 3};
    CPackedBufferByte8K buffer(true);
    ASSERT_TRUE(buffer.Pack(values.size(), values.data(), false, 0, 0, 1));
    std::set<uint64_t> indexes;
    EXPECT_EQ(buffer.GetMaxValueIndexes(indexes, 10), 5);
    EXPECT_EQ(indexes, (std::set<uint64_t>{1, 3}));
    indexes.clear();
    EXPECT_EQ(buffer.GetMaxValueIndexes(indexes, 1), 5);
    EXPECT_EQ(indexes, (std::set<uint64_t>{1}));

    // Element 0 never counts; all zeros and all-ones give 0 and the first zeros.
    std::vector<uint16_t> words(20000, 0);
    words[0] = 900;
    words[1] = 65535;
    words[19999] = 65535;
    CPackedBufferWord8K wordBuffer(false);
    ASSERT_TRUE(wordBuffer.Pack(words.size(), words.data(), false, 0, 0, 1));
    indexes.clear();
    EXPECT_EQ(wordBuffer.GetMaxValueIndexes(indexes, 3), 0);
    EXPECT_EQ(indexes, (std::set<uint64_t>{2, 3, 4}));
    words[15000] = 7;
    ASSERT_TRUE(wordBuffer.Pack(words.size(), words.data(), false, 0, 0, 1));
    indexes.clear();
    EXPECT_EQ(wordBuffer.GetMaxValueIndexes(indexes, 3), 7);
    EXPECT_EQ(indexes, (std::set<uint64_t>{15000}));
}

TEST(PackedBuffer, FixedFacts)
{
    CPackedBufferByte8K byte8(true);
    CPackedBufferWord16K word16(false);
    CPackingBufferWord16K packing;
    EXPECT_EQ(byte8.GetElementSize(), 8u);
    EXPECT_EQ(word16.GetElementSize(), 16u);
    EXPECT_EQ(packing.GetElementSize(), 16u);
    EXPECT_EQ(byte8.GetBlockSize(), 8192u);
    EXPECT_EQ(word16.GetBlockSize(), 16384u);
    EXPECT_EQ(byte8.GetPackedSize(), 8u);
    CRandomAccessPackedBufferBase* base = &word16;
    try {
        base->Update(0, 1);
        FAIL() << "Update returned";
    } catch (const ChessException& e) {
        EXPECT_STREQ(e.what(), "Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
    }
    // Incompressible data does not fit the room of a block; values outside the alphabet cannot be packed.
    const std::vector<uint8_t> random = RandomBytes(8192 * 3, 2);
    EXPECT_FALSE(byte8.Pack(random.size(), random.data(), false, 0, 0, 1));
    const std::vector<uint16_t> outside = {1, 2, 5000};
    EXPECT_FALSE(packing.Pack(outside.size(), outside.data(), false, 0, 0, 1));
    // Room options: minimum room per block, extra room, shrink, repeat.
    const std::vector<uint8_t> small = {1, 2, 3, 4};
    ASSERT_TRUE(byte8.Pack(small.size(), small.data(), true, 100, 10, 3));
    EXPECT_EQ(UnpackAllOf<uint8_t>(byte8), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(byte8.GetPackedSize(), 32u + 8 + 100 + 10 + 8);
}

TEST(PackedBuffer, PacksFromAFileInChunks)
{
    const std::vector<uint16_t> values = PrecalcLikeWords(16384 * 5 + 300, 6, false);
    TTempFile input("input.bin"), output("chunks.packed.lzw");
    {
        std::vector<uint8_t> raw(values.size() * 2);
        std::memcpy(raw.data(), values.data(), raw.size());
        input.Write(raw);
    }
    CPackingBufferWord16K packer;
    packer.SetFileChunkElements(16384 * 2); // three chunks: 2, 2 and 1 (+300 elements) blocks
    std::FILE* in = std::fopen(input.Name().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    const bool packed = packer.PackFromFile(output.Name(), in, values.size(), PACKED_TAG_TWO_BYTE_ELEMENTS);
    std::fclose(in);
    ASSERT_TRUE(packed);

    const std::vector<uint8_t> bytes = output.Bytes();
    EXPECT_EQ(U64At(bytes.data()), bytes.size() | PACKED_SIZE_PLAIN_BIT);
    // Each chunk is followed by 8 zero bytes: before the first block of chunks 2 and 3, and at the end.
    const uint64_t third = U64At(bytes.data() + 32 + 8 * 2), fifth = U64At(bytes.data() + 32 + 8 * 4);
    for (uint64_t end : {third, fifth, uint64_t{bytes.size()}})
        EXPECT_EQ(U64At(bytes.data() + end - 8), 0u) << end;

    // The blocks are those of one Pack of the whole array.
    CPackingBufferWord16K whole;
    ASSERT_TRUE(whole.Pack(values.size(), values.data(), false, 0, 0, 1));
    EXPECT_EQ(bytes.size(), whole.GetPackedSize() - 8 + 8 * 3);
    CPackedBufferWord16K reader(true);
    ASSERT_TRUE(reader.Load(output.Name(), false));
    EXPECT_EQ(UnpackAllOf<uint16_t>(reader), values);

    // A short input fails; a mismatch of tag and element size fails.
    in = std::fopen(input.Name().c_str(), "rb");
    EXPECT_FALSE(packer.PackFromFile(output.Name(), in, values.size() + 1, PACKED_TAG_TWO_BYTE_ELEMENTS));
    EXPECT_FALSE(packer.PackFromFile(output.Name(), in, values.size(), 0));
    std::fclose(in);
}

TEST(PackedBuffer, BadImagesDoNotLoad)
{
    const std::vector<uint8_t> values = StructuredBytes(8192 * 3 + 10, 12);
    CPackedBufferByte8K packer(true);
    ASSERT_TRUE(packer.Pack(values.size(), values.data(), false, 0, 0, 1));
    const std::vector<uint8_t> good = ImageBytes(packer, packer.Image());
    auto patched = [&](size_t at, uint64_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 8);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    };
    const Case cases[] = {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"image cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"size word below the offsets", patched(0, 40)},
        {"huge element count", patched(8, 1ull << 50)},
        {"element count past the offsets", patched(8, 8192 * 300)},
        {"block size", patched(16, 16384)},
        {"offset inside the table", patched(32, 8)},
        {"offset past the image", patched(40, good.size() + 5)},
        {"offsets going back", patched(48, U64At(good.data() + 40) - 1)},
    };
    TTempFile file("bad.packed.lzw");
    for (const Case& c : cases) {
        CPackedBufferByte8K reader(true);
        EXPECT_FALSE(reader.LoadImage(c.image.data(), c.image.size())) << c.name;
        file.Write(c.image);
        EXPECT_FALSE(reader.Load(file.Name(), false)) << c.name;
        EXPECT_FALSE(reader.Load(file.Name(), true)) << c.name;
        EXPECT_EQ(reader.GetPackedSize(), 8u) << c.name;
        EXPECT_FALSE(reader.IsFileBacked()) << c.name;
    }
    // A corrupt block loads (only its code stream tells) and gives an error when read.
    std::vector<uint8_t> corrupt = good;
    const uint64_t second = U64At(good.data() + 40);
    for (uint64_t i = second; i < second + 8; ++i)
        corrupt[i] = 0xFF;
    CPackedBufferByte8K reader(true);
    ASSERT_TRUE(reader.LoadImage(corrupt.data(), corrupt.size()));
    EXPECT_EQ(reader.Get(5, false), values[5]);
    try {
        reader.Get(8192 + 5, false);
        FAIL() << "a corrupt block was read";
    } catch (const ChessException& e) {
        EXPECT_STREQ(e.what(), CORRUPT_BLOCK_TEXT);
    }
    EXPECT_THROW(reader.UnpackAll(), ChessException);
    EXPECT_EQ(reader.Get(5, true), values[5]); // the slot was given back
}

} // namespace
