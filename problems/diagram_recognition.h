// Recognition of a chess diagram in a picture: the board is found by its alternating light and dark squares,
// cut into 64 squares, and each square is classified as empty or as one of the twelve pieces by the shape and
// brightness of the dark outline drawn inside it. The paste command hands over a clipboard picture; the command
// line reads a PNG file (problems/png_image.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Shown by the paste command (caption "Information") when a picture holds no recognisable diagram, and for
// pictures whose pixels are not 32 bits wide.
extern const char* const DIAGRAM_NOT_RECOGNISED_TEXT;    // "Image was not recognized properly"
extern const char* const DIAGRAM_UNSUPPORTED_FORMAT_TEXT; // "Program is unable handle this format"

// The largest picture side the recogniser takes (its sizes are 16-bit signed).
constexpr int DIAGRAM_MAX_SIDE = 32767;

// One recognition; owned by the caller. The thresholds are the caller's (the paste command uses 210 and 96);
// the light threshold may be replaced by one taken from the picture's histogram.
struct TDiagramRecogniser {
    int16_t m_shWidth = 0;
    int16_t m_shHeight = 0;
    std::unique_ptr<uint8_t[]> m_pGrey; // width x height grey values, top row first

    uint8_t m_nLightThreshold = 210; // T: brighter is a light pixel
    uint8_t m_nDarkThreshold = 96;   // D: darker is the outline of a piece

    // The board found in the picture, -1 when not found.
    int16_t m_shLeft = -1;
    int16_t m_shTop = -1;
    int16_t m_shRight = -1;
    int16_t m_shBottom = -1;

    // The result: piece codes (core/rules/move.h), index file + 8 x rank, 0 for an empty square.
    uint8_t m_board[64] = {};

    uint8_t Grey(int x, int y) const { return m_pGrey[static_cast<size_t>(y) * m_shWidth + x]; }
};

// Recognises the diagram in a picture of 32-bit pixels (blue, green, red and an ignored byte; rows bottom-up,
// as a clipboard bitmap gives them). False when the picture is empty or too large, its grey image cannot be
// allocated or no board is found; otherwise true with the 64 codes filled.
bool RecogniseDiagram(TDiagramRecogniser& recogniser, int width, int height, const uint8_t* pixels);

// The piece code of the square whose rectangle spans columns left..right and rows top..bottom of the grey
// image (its border pixels are not looked at); 0 for an empty square.
uint8_t ClassifySquare(const TDiagramRecogniser& recogniser, int left, int top, int right, int bottom, int file,
                       int rank);

// The piece placement of the recognised board as a FEN field ("rnbqkbnr/pppppppp/8/...").
std::string DiagramPlacement(const TDiagramRecogniser& recogniser);
