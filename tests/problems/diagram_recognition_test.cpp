#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "core/rules/move.h"
#include "problems/diagram_recognition.h"
#include "problems/png_image.h"
#include "tests/problems/diagram_drawing.h"

using namespace diagram_drawing;

namespace {

struct TRecognition {
    bool m_bFound = false;
    std::string m_placement;
    int m_nLightThreshold = 0;
};

TRecognition Recognise(const TBgraImage& image)
{
    TDiagramRecogniser recogniser;
    TRecognition result;
    result.m_bFound = RecogniseDiagram(recogniser, image.m_nWidth, image.m_nHeight, image.m_vPixels.data());
    result.m_placement = DiagramPlacement(recogniser);
    result.m_nLightThreshold = recogniser.m_nLightThreshold;
    return result;
}

// Paints a rectangle of the picture (top-down coordinates) in one grey value.
void FillRect(TBgraImage& image, int x0, int y0, int width, int height, uint8_t grey)
{
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            uint8_t* p = &image.m_vPixels[(static_cast<size_t>(image.m_nHeight - 1 - y) * image.m_nWidth + x) * 4];
            p[0] = p[1] = p[2] = grey;
        }
}

std::string TempPath(const char* name)
{
    return ::testing::TempDir() + "oskavell_" + std::to_string(getpid()) + "_" + name;
}

} // namespace

// Every position of the table, drawn as a diagram, is read back square by square.
TEST(DiagramRecognitionTest, ReadsBackEveryPositionOfTheTable)
{
    const char* placements[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",      // the initial position
        "RNBQKBNR/pppppppp/8/8/8/8/PPPPPPPP/rnbqkbnr",      // every piece on the other square colour
        "8/KQRBNP2/8/kqrbnp2/2KQRBNP/8/2kqrbnp/8",          // each kind of both colours on both square colours
        "8/Q7/8/8/8/8/8/2k1K2R",                            // a mate in 2 with castling
        "8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2",          // a crowded problem position
        "1R1nN3/K1pP1nr1/B1k2Np1/3b4/P4P2/ppPpp1P1/2R5/6r1", // knights and pawns next to each other
        "8/8/8/8/8/8/8/8",                                  // an empty board is still a diagram
    };
    for (const char* placement : placements) {
        const TRecognition result = Recognise(DrawDiagram(placement));
        EXPECT_TRUE(result.m_bFound) << placement;
        EXPECT_EQ(result.m_placement, placement);
        EXPECT_EQ(result.m_nLightThreshold, 240) << "the white margin and squares fill the brightest bin";
    }
}

// Kings, queens, rooks, bishops and pawns are read at the square sizes of common diagrams (the knight's ear
// depends on the size). The recogniser's fixed pixel limits (a king's cross at most 4 pixels wide, a knight's
// ear 6 pixels off the middle) tie it to squares of about 48 to 64 pixels: below, this font's bishops read as
// pawns; at 80 its queens read as kings.
TEST(DiagramRecognitionTest, ReadsPiecesAtSeveralSquareSizes)
{
    const char* placements[] = {"rbqk1bBr/pppPp3/8/8/4P3/8/PpPPP3/RBQK1Qbr", "8/KQRBP3/8/kqrbp3/3KQRBP/8/3kqrbp/8"};
    for (const int square : {48, 52, 56, 60, 64}) {
        TDiagramStyle style;
        style.m_nSquare = square;
        for (const char* placement : placements)
            EXPECT_EQ(Recognise(DrawDiagram(placement, style)).m_placement, placement) << "square " << square;
    }
}

// A darker picture without pure white takes its light threshold from the histogram: light squares of grey 208
// (bin 13) and dark ones of 112 (bin 7), each half the picture: the count drops below bin 7, so T = 8 x 16 + 16.
TEST(DiagramRecognitionTest, DarkerPictureTakesItsLightThresholdFromTheHistogram)
{
    TDiagramStyle style;
    style.m_nMargin = 0;
    style.m_nFrame = 0;
    style.m_nLight = 208;
    style.m_nDark = 112;
    const TRecognition empty = Recognise(DrawDiagram("8/8/8/8/8/8/8/8", style));
    EXPECT_TRUE(empty.m_bFound);
    EXPECT_EQ(empty.m_nLightThreshold, 144);
    const char* placement = "8/8/3k4/8/2Q1K3/8/8/8";
    const TRecognition result = Recognise(DrawDiagram(placement, style));
    EXPECT_EQ(result.m_nLightThreshold, 144);
    EXPECT_EQ(result.m_placement, placement);
}

// Pictures that hold no diagram are refused.
TEST(DiagramRecognitionTest, RefusesPicturesWithoutABoard)
{
    TBgraImage blank{200, 150, std::vector<uint8_t>(200 * 150 * 4, 255)};
    EXPECT_FALSE(Recognise(blank).m_bFound);

    // Vertical stripes: every row alternates, but no column does.
    TBgraImage stripes = blank;
    for (int x = 0; x < 200; x += 40)
        FillRect(stripes, x, 0, 20, 150, 100);
    EXPECT_FALSE(Recognise(stripes).m_bFound);

    // A board too small to have squares with an inside.
    TBgraImage tiny = DrawDiagram("8/8/8/8/8/8/8/8", TDiagramStyle{2, 4, 255, 1, 255, 160, 130});
    EXPECT_FALSE(Recognise(tiny).m_bFound);

    TDiagramRecogniser recogniser;
    const uint8_t pixel[4] = {0, 0, 0, 0};
    EXPECT_FALSE(RecogniseDiagram(recogniser, 0, 1, pixel));
    EXPECT_FALSE(RecogniseDiagram(recogniser, 1, 1, nullptr));
    EXPECT_FALSE(RecogniseDiagram(recogniser, DIAGRAM_MAX_SIDE + 1, 1, pixel));
    EXPECT_EQ(recogniser.m_shLeft, -1);
    EXPECT_STREQ(DIAGRAM_NOT_RECOGNISED_TEXT, "Image was not recognized properly");
    EXPECT_STREQ(DIAGRAM_UNSUPPORTED_FORMAT_TEXT, "Program is unable handle this format");
}

// A mark of at most two rows inside a square is no piece; a pawn drawn on the first or last rank reads as a
// bishop (no pawn stands there).
TEST(DiagramRecognitionTest, SmallMarksAreEmptyAndPawnsOnTheEdgeRanksAreBishops)
{
    TDiagramStyle style;
    TBgraImage image = DrawDiagram("8/8/8/8/8/8/8/4K3", style);
    const int origin = style.m_nMargin + style.m_nFrame;
    FillRect(image, origin + 4 * style.m_nSquare + 10, origin + 4 * style.m_nSquare + 20, 25, 2, 0); // on e4
    EXPECT_EQ(Recognise(image).m_placement, "8/8/8/8/8/8/8/4K3");
    FillRect(image, origin + 4 * style.m_nSquare + 10, origin + 4 * style.m_nSquare + 22, 25, 1, 0); // 3 rows
    EXPECT_NE(Recognise(image).m_placement, "8/8/8/8/8/8/8/4K3");

    EXPECT_EQ(Recognise(DrawDiagram("P6p/8/8/8/8/8/8/p6P", style)).m_placement, "B6b/8/8/8/8/8/8/b6B");
}

// The command line's way in: a PNG file read as the clipboard would give the picture.
TEST(DiagramRecognitionTest, PngFileRoundTrip)
{
    const char* placement = "8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2";
    const TBgraImage drawn = DrawDiagram(placement);
    const std::string path = TempPath("diagram.png");
    std::string error;
    ASSERT_TRUE(WritePngFile(path, drawn, error)) << error;
    TBgraImage read;
    ASSERT_TRUE(ReadPngFile(path, read, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(read.m_nWidth, drawn.m_nWidth);
    EXPECT_EQ(read.m_nHeight, drawn.m_nHeight);
    // Same rows in the same (bottom-up) order; the fourth byte is 255 after reading.
    for (size_t i = 0; i < read.m_vPixels.size(); i += 4)
        ASSERT_EQ(std::memcmp(&read.m_vPixels[i], &drawn.m_vPixels[i], 3), 0) << "pixel " << i / 4;
    EXPECT_EQ(Recognise(read).m_placement, placement);
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// A chunk with the given type and data; the length written is the data's unless one is given.
std::string Chunk(const std::string& type, const std::string& data, uint32_t length = UINT32_MAX)
{
    std::string chunk;
    PutBigEndian(chunk, length != UINT32_MAX ? length : static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    PutBigEndian(chunk, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    return chunk;
}

// The signature and a header chunk.
std::string PngStart(uint32_t width, uint32_t height, int bitDepth = 8, int colourType = 2, bool interlaced = false)
{
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += static_cast<char>(bitDepth);
    header += static_cast<char>(colourType);
    header += std::string("\0\0", 2);
    header += static_cast<char>(interlaced ? 1 : 0);
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header);
}

// The signature, a valid header chunk of a PNG of the given size and an empty data chunk.
std::string PngHeader(uint32_t width, uint32_t height)
{
    return PngStart(width, height) + Chunk("IDAT", "");
}

// Scanlines (each with its filter byte) as a zlib stream of stored blocks, in one data chunk, and the end chunk.
std::string PngData(const std::string& scanlines)
{
    std::string stream = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char c : scanlines) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at == 0 || at < scanlines.size(); at += 65535) {
        const size_t length = std::min<size_t>(65535, scanlines.size() - at);
        stream += static_cast<char>(at + length == scanlines.size() ? 1 : 0);
        for (uint32_t value : {static_cast<uint32_t>(length), static_cast<uint32_t>(length ^ 0xFFFF)}) {
            stream += static_cast<char>(value & 0xFF);
            stream += static_cast<char>((value >> 8) & 0xFF);
        }
        stream += scanlines.substr(at, length);
    }
    PutBigEndian(stream, b << 16 | a);
    return Chunk("IDAT", stream) + Chunk("IEND", "");
}

// Growth of the process's peak resident memory while a call runs, in megabytes.
template <typename TCall>
long PeakMemoryGrowthMb(const TCall& call)
{
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    call();
    getrusage(RUSAGE_SELF, &after);
    return (after.ru_maxrss - before.ru_maxrss) / 1024;
}

} // namespace

// Outside files: the size is checked before anything is allocated, and damaged files are refused with a message.
TEST(DiagramRecognitionTest, PngReaderRefusesBadFiles)
{
    struct TCase {
        const char* m_pName;
        std::string m_contents;
        const char* m_pMessage;
    };
    const TCase cases[] = {
        {"wide.png", PngHeader(PNG_MAX_SIDE + 1, 1), "too large"},
        {"huge.png", PngHeader(30000, 30000), "too large"},
        {"truncated.png", PngHeader(10, 10), "Cannot read"},
        {"text.png", "not a picture at all", "Cannot read"},
    };
    for (const TCase& c : cases) {
        const std::string path = TempPath(c.m_pName);
        std::ofstream(path, std::ios::binary) << c.m_contents;
        TBgraImage image;
        std::string error;
        EXPECT_FALSE(ReadPngFile(path, image, error)) << c.m_pName;
        EXPECT_NE(error.find(c.m_pMessage), std::string::npos) << c.m_pName << ": " << error;
        EXPECT_TRUE(image.m_vPixels.empty());
        std::remove(path.c_str());
    }
    TBgraImage image;
    std::string error;
    EXPECT_FALSE(ReadPngFile(TempPath("missing.png"), image, error));
    EXPECT_NE(error.find("Cannot read"), std::string::npos) << error;
}

// Each colour type and depth, palette transparency, 16-bit samples and an interlaced picture become 8-bit blue,
// green and red on white, bottom row first.
TEST(DiagramRecognitionTest, PngReaderColourTypes)
{
    struct TCase {
        const char* m_pName;
        std::string m_contents;
        int m_nWidth, m_nHeight;
        std::string m_topDownBgr; // the expected pixels, top row first
    };
    const std::string text = Chunk("tEXt", std::string("Comment\0", 8) + std::string(5000, 'x'));
    const TCase cases[] = {
        {"grey, 2 bits", PngStart(4, 1, 2, 0) + PngData(std::string("\0\x1B", 2)), 4, 1,
         std::string("\x00\x00\x00\x55\x55\x55\xAA\xAA\xAA\xFF\xFF\xFF", 12)},
        {"palette with a transparent entry",
         PngStart(2, 1, 8, 3) + Chunk("PLTE", std::string("\xFF\x00\x00\x00\x00\xFF", 6)) +
             Chunk("tRNS", std::string("\x00", 1)) + PngData(std::string("\0\0\1", 3)),
         2, 1, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
        {"grey and half alpha", PngStart(1, 1, 8, 4) + PngData(std::string("\0\x00\x80", 3)), 1, 1,
         std::string("\x7F\x7F\x7F", 3)},
        {"16-bit colour", PngStart(1, 1, 16, 2) + PngData(std::string("\0\x12\x12\xFF\xFF\x00\x00", 7)), 1, 1,
         std::string("\x00\xFF\x12", 3)},
        // Adam7 on 2 x 2: the top-left pixel, then the top-right one, then the bottom row.
        {"interlaced colour and alpha",
         PngStart(2, 2, 8, 6, true) +
             PngData(std::string("\0\xFF\x00\x00\xFF" "\0\x00\xFF\x00\xFF" "\0\x00\x00\xFF\xFF\x00\x00\x00\x00", 19)),
         2, 2, std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\xFF\xFF\xFF", 12)},
        {"text chunk before the data", PngStart(1, 1) + text + PngData(std::string("\0\x01\x02\x03", 4)), 1, 1,
         std::string("\x03\x02\x01", 3)},
    };
    const std::string path = TempPath("colours.png");
    for (const TCase& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.m_contents;
        TBgraImage image;
        std::string error;
        ASSERT_TRUE(ReadPngFile(path, image, error)) << c.m_pName << ": " << error;
        ASSERT_EQ(image.m_nWidth, c.m_nWidth) << c.m_pName;
        ASSERT_EQ(image.m_nHeight, c.m_nHeight) << c.m_pName;
        std::string bottomUpBgra;
        for (int row = c.m_nHeight - 1; row >= 0; --row)
            for (int x = 0; x < c.m_nWidth; ++x)
                bottomUpBgra += c.m_topDownBgr.substr((row * c.m_nWidth + x) * 3, 3) + '\xFF';
        EXPECT_EQ(std::string(image.m_vPixels.begin(), image.m_vPixels.end()), bottomUpBgra) << c.m_pName;
    }
    std::remove(path.c_str());
}

// Small files that claim much: a text chunk of 2 GB in a 44-byte file, a picture of 64 Mpixels in 80 bytes. Both
// are refused without that memory ever being taken.
TEST(DiagramRecognitionTest, PngReaderTakesNoMemoryForWhatTheFileCannotHold)
{
    struct TCase {
        const char* m_pName;
        std::string m_contents;
    };
    const TCase cases[] = {
        {"text chunk of 2 GB", PngStart(8, 8) + Chunk("tEXt", "abc", 0x7FFFFFFF).substr(0, 11)},
        {"8192 x 8192 pixels", PngStart(8192, 8192) + PngData(std::string("\0\0\0\0", 4))},
    };
    const std::string path = TempPath("claims.png");
    for (const TCase& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.m_contents;
        TBgraImage image;
        std::string error;
        bool read = true;
        EXPECT_LT(PeakMemoryGrowthMb([&] { read = ReadPngFile(path, image, error); }), 64) << c.m_pName;
        EXPECT_FALSE(read) << c.m_pName;
        EXPECT_NE(error.find("Cannot read"), std::string::npos) << c.m_pName << ": " << error;
    }
    std::remove(path.c_str());
}
