#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

// The signature, a valid header chunk of a PNG of the given size and an empty data chunk.
std::string PngHeader(uint32_t width, uint32_t height)
{
    std::string chunk = "IHDR";
    PutBigEndian(chunk, width);
    PutBigEndian(chunk, height);
    chunk += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    std::string file = "\x89PNG\r\n\x1a\n";
    PutBigEndian(file, 13);
    file += chunk;
    PutBigEndian(file, Crc32(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
    PutBigEndian(file, 0); // an empty data chunk: the header is read up to it
    file += "IDAT";
    PutBigEndian(file, Crc32(reinterpret_cast<const uint8_t*>("IDAT"), 4));
    return file;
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
