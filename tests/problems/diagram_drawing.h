// Draws chess diagrams for the recogniser's tests: the chess figurines of FreeSerif (U+2654 to U+265F, Debian's
// fonts-freefont-ttf) rasterised with FreeType without smoothing, white pieces with a thin outline and filled
// white, on a board of white light squares and grey dark squares, with a margin and a black frame around it.
// Header-only: used by the tests and by the PNG writer tool of the command-line tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "problems/png_image.h"

#ifndef FIGURINE_FONT_PATH
#define FIGURINE_FONT_PATH "/usr/share/fonts/truetype/freefont/FreeSerif.ttf"
#endif

namespace diagram_drawing {

constexpr const char* FIGURINE_FONT = FIGURINE_FONT_PATH;

struct TDiagramStyle {
    int m_nSquare = 48;      // square size in pixels
    int m_nMargin = 12;      // background around the frame
    uint8_t m_nBackground = 255;
    int m_nFrame = 2;        // black frame around the board
    uint8_t m_nLight = 255;  // light squares
    uint8_t m_nDark = 160;   // dark squares
    // Font size in percent of the square. The recogniser tells a knight by its ear standing off the middle of
    // the square, which FreeSerif's knight shows only at some sizes: 130 % of a 48 or 60 pixel square.
    int m_nGlyphPercent = 130;
};

// A 32-bit picture (blue, green, red, unused; rows bottom-up) drawn top-down through Set.
class TCanvas {
public:
    TCanvas(int width, int height, uint8_t grey) : m_image{width, height, {}}
    {
        m_image.m_vPixels.assign(static_cast<size_t>(width) * height * 4, grey);
    }
    void Set(int x, int y, uint8_t blue, uint8_t green, uint8_t red)
    {
        if (x < 0 || y < 0 || x >= m_image.m_nWidth || y >= m_image.m_nHeight)
            return;
        uint8_t* p = &m_image.m_vPixels[(static_cast<size_t>(m_image.m_nHeight - 1 - y) * m_image.m_nWidth + x) * 4];
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        p[3] = 0;
    }
    void Fill(int x0, int y0, int width, int height, uint8_t grey)
    {
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                Set(x, y, grey, grey, grey);
    }
    const TBgraImage& Image() const { return m_image; }

private:
    TBgraImage m_image;
};

// The figurine font, opened once.
class TFigurineFont {
public:
    TFigurineFont()
    {
        if (FT_Init_FreeType(&m_library) != 0 || FT_New_Face(m_library, FIGURINE_FONT, 0, &m_face) != 0)
            throw std::runtime_error(std::string("cannot open the figurine font ") + FIGURINE_FONT);
    }
    ~TFigurineFont()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
    }
    TFigurineFont(const TFigurineFont&) = delete;
    TFigurineFont& operator=(const TFigurineFont&) = delete;

    // The glyph's pixels, square x square, with its silhouette's box centred. Row-major, 1 where set.
    std::vector<uint8_t> Render(char32_t character, char32_t silhouette, int pixelSize, int square)
    {
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize));
        LoadGlyph(silhouette);
        const FT_GlyphSlot slot = m_face->glyph;
        // Pen position that centres the silhouette's box on the square.
        const int penX = (square - static_cast<int>(slot->bitmap.width)) / 2 - slot->bitmap_left;
        const int penY = (square - static_cast<int>(slot->bitmap.rows)) / 2 + slot->bitmap_top;
        if (character != silhouette)
            LoadGlyph(character);
        std::vector<uint8_t> pixels(static_cast<size_t>(square) * square, 0);
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = penX + slot->bitmap_left + static_cast<int>(column);
                const int y = penY - slot->bitmap_top + static_cast<int>(row);
                if ((line[column / 8] & (0x80 >> (column % 8))) != 0 && x >= 0 && y >= 0 && x < square &&
                    y < square)
                    pixels[static_cast<size_t>(y) * square + x] = 1;
            }
        }
        return pixels;
    }

private:
    void LoadGlyph(char32_t character)
    {
        if (FT_Load_Char(m_face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            throw std::runtime_error("cannot render a figurine");
    }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Index of the figurine of a FEN letter from U+2654 (white king, queen, rook, bishop, knight, pawn), -1 if none.
inline int FigurineIndex(char letter)
{
    const std::string order = "kqrbnp";
    const size_t kind = order.find(static_cast<char>(letter | 0x20));
    return kind == std::string::npos ? -1 : static_cast<int>(kind);
}

// Paints one piece on the square whose top left corner is (x0, y0). A black piece is the filled figurine. A white
// piece is the black figurine's silhouette filled white with a one-pixel outline, and inside it the strokes of the
// white figurine that lie deeper than its own thick outline (the look of a classic diagram).
inline void PaintPiece(TCanvas& canvas, TFigurineFont& font, int index, bool white, int glyphSize, int x0, int y0,
                       int square)
{
    const char32_t black = U'\u265A' + index;
    const std::vector<uint8_t> silhouette = font.Render(black, black, glyphSize, square);
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < square && y < square && silhouette[static_cast<size_t>(y) * square + x] != 0;
    };
    if (!white) {
        for (int y = 0; y < square; ++y)
            for (int x = 0; x < square; ++x)
                if (inside(x, y))
                    canvas.Set(x0 + x, y0 + y, 0, 0, 0);
        return;
    }
    const std::vector<uint8_t> strokes = font.Render(U'\u2654' + index, black, glyphSize, square);
    const int depth = std::max(2, square / 12);
    for (int y = 0; y < square; ++y) {
        for (int x = 0; x < square; ++x) {
            if (!inside(x, y))
                continue;
            const bool border = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            bool deep = true;
            for (int dy = -depth; dy <= depth && deep; ++dy)
                for (int dx = -depth; dx <= depth && deep; ++dx)
                    deep = inside(x + dx, y + dy);
            const bool dark = border || (deep && strokes[static_cast<size_t>(y) * square + x] != 0);
            const uint8_t grey = dark ? 0 : 255;
            canvas.Set(x0 + x, y0 + y, grey, grey, grey);
        }
    }
}

// The diagram of a FEN piece placement (ranks 8 to 1). Throws std::invalid_argument for a bad placement.
inline TBgraImage DrawDiagram(const std::string& placement, const TDiagramStyle& style = {})
{
    const int board = 8 * style.m_nSquare;
    const int side = board + 2 * (style.m_nMargin + style.m_nFrame);
    TCanvas canvas(side, side, style.m_nBackground);
    const int origin = style.m_nMargin + style.m_nFrame;
    canvas.Fill(style.m_nMargin, style.m_nMargin, board + 2 * style.m_nFrame, board + 2 * style.m_nFrame, 0);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            canvas.Fill(origin + file * style.m_nSquare, origin + (7 - rank) * style.m_nSquare, style.m_nSquare,
                        style.m_nSquare, ((file + rank) & 1) != 0 ? style.m_nLight : style.m_nDark);

    static TFigurineFont font;
    const int glyphSize = style.m_nSquare * style.m_nGlyphPercent / 100;
    int rank = 7;
    int file = 0;
    for (const char c : placement) {
        if (c == '/') {
            if (file != 8 || rank == 0)
                throw std::invalid_argument("bad placement " + placement);
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const int index = FigurineIndex(c);
            if (index < 0 || file > 7)
                throw std::invalid_argument("bad placement " + placement);
            const int x0 = origin + file * style.m_nSquare;
            const int y0 = origin + (7 - rank) * style.m_nSquare;
            const bool white = c >= 'A' && c <= 'Z';
            PaintPiece(canvas, font, index, white, glyphSize, x0, y0, style.m_nSquare);
            ++file;
        }
        if (file > 8)
            throw std::invalid_argument("bad placement " + placement);
    }
    if (rank != 0 || file != 8)
        throw std::invalid_argument("bad placement " + placement);
    return canvas.Image();
}

} // namespace diagram_drawing
