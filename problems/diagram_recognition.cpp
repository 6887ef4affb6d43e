#include "problems/diagram_recognition.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/rules/fen.h"
#include "core/rules/move.h"

const char* const DIAGRAM_NOT_RECOGNISED_TEXT = "Image was not recognized properly";
const char* const DIAGRAM_UNSUPPORTED_FORMAT_TEXT = "Program is unable handle this format";

namespace {

// ---- Light threshold ----

// Replaces the light threshold with one read from a histogram of every fourth grey value: a picture with much
// pure white takes 240; otherwise the bin below the bright quarter of the picture where the count drops.
void ChooseLightThreshold(TDiagramRecogniser& r)
{
    const size_t total = static_cast<size_t>(r.m_shWidth) * static_cast<size_t>(r.m_shHeight);
    size_t hist[16] = {};
    size_t samples = 0;
    for (size_t i = 0; i < total; i += 4) {
        ++hist[r.m_pGrey[i] / 16];
        ++samples;
    }
    const size_t quarter = samples / 4;
    if (hist[15] > quarter) {
        r.m_nLightThreshold = 240;
        return;
    }
    size_t above = hist[15];
    for (int bin = 14; bin >= 0; --bin) {
        if (above > quarter && hist[bin] > hist[bin + 1] && hist[bin] - hist[bin + 1] > samples / 100) {
            int threshold = (bin + 1) * 16;
            if (threshold < 180 && hist[bin] > quarter)
                threshold += 16;
            r.m_nLightThreshold = static_cast<uint8_t>(threshold);
            return;
        }
        above += hist[bin];
    }
}

// ---- Board border ----

// Whether the line of n pixels (the i-th at grey(i)) crosses the board: at least eight long runs, four light
// and four of the other pixels.
template <typename TGreyAt>
bool CrossesBoard(int n, uint8_t light, TGreyAt grey)
{
    const int longRun = std::max(std::min(n / 8, 12), n / 16);
    int lightRuns = 0;
    int otherRuns = 0;
    int i = 0;
    while (i < n) {
        const bool isLight = grey(i) > light;
        int j = i + 1;
        while (j < n && (grey(j) > light) == isLight)
            ++j;
        if (j - i >= longRun)
            ++(isLight ? lightRuns : otherRuns);
        i = j;
    }
    return lightRuns + otherRuns >= 8 && lightRuns >= 4 && otherRuns >= 4;
}

bool ColumnCrossesBoard(const TDiagramRecogniser& r, int x)
{
    return CrossesBoard(r.m_shHeight, r.m_nLightThreshold, [&](int y) { return r.Grey(x, y); });
}

bool RowCrossesBoard(const TDiagramRecogniser& r, int y)
{
    return CrossesBoard(r.m_shWidth, r.m_nLightThreshold, [&](int x) { return r.Grey(x, y); });
}

bool FindBoard(TDiagramRecogniser& r)
{
    r.m_shLeft = r.m_shTop = r.m_shRight = r.m_shBottom = -1;
    for (int x = 0; x < r.m_shWidth && r.m_shLeft < 0; ++x)
        if (ColumnCrossesBoard(r, x))
            r.m_shLeft = static_cast<int16_t>(x);
    for (int x = r.m_shWidth - 1; x >= 0 && r.m_shRight < 0; --x)
        if (ColumnCrossesBoard(r, x))
            r.m_shRight = static_cast<int16_t>(x);
    for (int y = 0; y < r.m_shHeight && r.m_shTop < 0; ++y)
        if (RowCrossesBoard(r, y))
            r.m_shTop = static_cast<int16_t>(y);
    for (int y = r.m_shHeight - 1; y >= 0 && r.m_shBottom < 0; --y)
        if (RowCrossesBoard(r, y))
            r.m_shBottom = static_cast<int16_t>(y);
    return r.m_shLeft >= 0 && r.m_shRight >= 0 && r.m_shTop >= 0 && r.m_shBottom >= 0;
}

// ---- One square ----

// The edges of one inner row of a square: the outline pixels found from the left and from the right, and the
// first and last pixel inside them. Coordinates are relative to the square's inside.
struct TRowEdges {
    bool m_bLeft = false;
    bool m_bRight = false;
    int m_nLeftOutline = 0;
    int m_nLeft = 0;
    int m_nRightOutline = 0;
    int m_nRight = 0;

    bool Both() const { return m_bLeft && m_bRight; }
    // Distance between the outline pixels plus 1; 1 when the edges meet or cross.
    int Extent() const { return m_nLeft < m_nRight ? m_nRightOutline - m_nLeftOutline + 1 : 1; }
    // Pixels from the left edge to the right edge.
    int Width() const { return Both() && m_nLeft <= m_nRight ? m_nRight - m_nLeft + 1 : 0; }
};

// The inside of a square's rectangle (its border pixels left out).
class TSquareInside {
public:
    TSquareInside(const TDiagramRecogniser& r, int left, int top, int right, int bottom)
        : m_r(r), m_nX0(left + 1), m_nY0(top + 1), m_nWidth(right - left - 1), m_nHeight(bottom - top - 1)
    {
    }

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    uint8_t Grey(int x, int row) const { return m_r.Grey(m_nX0 + x, m_nY0 + row); }

    TRowEdges Edges(int row) const
    {
        const uint8_t light = m_r.m_nLightThreshold;
        const uint8_t dark = m_r.m_nDarkThreshold;
        const int w = m_nWidth;
        TRowEdges e;
        for (int x = 0; x < w; ++x) {
            const uint8_t g = Grey(x, row);
            if (g < dark) {
                e.m_bLeft = true;
                e.m_nLeftOutline = x;
                e.m_nLeft = x + 1;
                if (x + 2 < w && Grey(x + 1, row) < light && Grey(x + 2, row) >= light)
                    e.m_nLeft = x + 2;
                break;
            }
            if (x > 0 && g >= light && Grey(x - 1, row) < light) {
                e.m_bLeft = true;
                e.m_nLeftOutline = x - 1;
                e.m_nLeft = x;
                break;
            }
        }
        for (int x = w - 1; x >= 0; --x) {
            const uint8_t g = Grey(x, row);
            if (g < dark) {
                e.m_bRight = true;
                e.m_nRightOutline = x;
                e.m_nRight = x - 1;
                if (x - 2 >= 0 && Grey(x - 1, row) < light && Grey(x - 2, row) >= light)
                    e.m_nRight = x - 2;
                break;
            }
            if (x < w - 1 && g >= light && Grey(x + 1, row) < light) {
                e.m_bRight = true;
                e.m_nRightOutline = x + 1;
                e.m_nRight = x;
                break;
            }
        }
        return e;
    }

private:
    const TDiagramRecogniser& m_r;
    int m_nX0;
    int m_nY0;
    int m_nWidth;
    int m_nHeight;
};

} // namespace

uint8_t ClassifySquare(const TDiagramRecogniser& r, int left, int top, int right, int bottom, int file, int rank)
{
    const TSquareInside inside(r, left, top, right, bottom);
    const int w = inside.Width();
    const int h = inside.Height();
    if (w < 1 || h < 1)
        return EMPTY;
    const uint8_t light = r.m_nLightThreshold;
    const uint8_t dark = r.m_nDarkThreshold;

    // Piece rows: the rows with a left edge, from t to b.
    int t = -1;
    int b = -1;
    int pieceRows = 0;
    for (int row = 0; row < h; ++row) {
        if (!inside.Edges(row).m_bLeft)
            continue;
        if (t < 0)
            t = row;
        b = row;
        ++pieceRows;
    }
    if (pieceRows < 3)
        return EMPTY;
    const int pieceHeight = b - t + 1;

    // Extents, the narrow and thin top, and the pixel counts of the rows strictly inside.
    int rows = 0;
    int extentSum = 0;
    int narrowTop = 0;
    int thinTop = 0;
    bool narrowSoFar = true;
    bool thinSoFar = true;
    int darkPixels = 0;
    int middlePixels = 0;
    int lightPixels = 0;
    int stripedRows = 0;
    for (int row = t; row <= b; ++row) {
        const TRowEdges e = inside.Edges(row);
        if (!e.Both())
            continue;
        const int extent = e.Extent();
        ++rows;
        extentSum += extent;
        narrowSoFar = narrowSoFar && extent <= w / 4;
        thinSoFar = thinSoFar && extent <= 4 && w > 34;
        narrowTop += narrowSoFar;
        thinTop += thinSoFar;
        if (!(t + 1 < row && row < b - 1))
            continue;
        int changes = 0;
        int previous = -1; // 0 dark, 1 middle, 2 light
        for (int x = e.m_nLeft; x <= e.m_nRight; ++x) {
            const uint8_t g = inside.Grey(x, row);
            const int kind = g < dark ? 0 : g < light ? 1 : 2;
            ++(kind == 0 ? darkPixels : kind == 1 ? middlePixels : lightPixels);
            if ((kind == 0 && previous == 2) || (kind == 2 && previous == 0))
                ++changes;
            previous = kind;
        }
        if (changes > 1)
            ++stripedRows;
    }

    // Wide base: rows from the bottom that span at least two thirds of the square.
    int wideBase = 0;
    for (int row = b; row >= t; --row) {
        const TRowEdges e = inside.Edges(row);
        if (!e.Both() || e.m_nRight - e.m_nLeft + 1 < 2 * w / 3)
            break;
        ++wideBase;
    }

    // Middle width C around the middle of the piece.
    const int middle = (t + b) / 2;
    int middleWidth = 0;
    for (int row = std::max(0, middle - h / 12); row <= std::min(h - 1, middle + h / 12); ++row)
        middleWidth = std::max(middleWidth, inside.Edges(row).Width());

    // Wide top: a row near the top of the piece at least three quarters of a square wide.
    const int boardWidth = r.m_shRight - r.m_shLeft + 1;
    const int boardHeight = r.m_shBottom - r.m_shTop + 1;
    bool wideTop = false;
    for (int row = t; row <= std::min(h - 1, t + (boardHeight / 8) * 16 / 100) && !wideTop; ++row)
        wideTop = inside.Edges(row).Width() >= ((boardWidth / 8) * 3) / 4;

    // Askew rows: from the top, rows whose left and right margins differ by 6 pixels or more.
    int askewRows = 0;
    for (int row = t; row <= b; ++row) {
        const TRowEdges e = inside.Edges(row);
        if (!e.Both())
            continue;
        const int leftMargin = e.m_nLeftOutline;
        const int rightMargin = w - 1 - e.m_nRightOutline;
        if (std::abs(leftMargin - rightMargin) < 6)
            break;
        ++askewRows;
    }

    const bool white = lightPixels >= darkPixels;
    const uint8_t colour = white ? WHITE : BLACK;
    const int allPixels = darkPixels + middlePixels + lightPixels;
    const int otherPixels = white ? darkPixels + middlePixels : lightPixels + middlePixels;
    const bool detailed = stripedRows > 2 || otherPixels > allPixels / (2 * pieceHeight);
    const bool wideMiddle = middleWidth > w / 2;

    if (askewRows >= 2 && wideMiddle)
        return colour | KIND_KNIGHT;
    if (narrowTop >= 3 && detailed && wideBase >= 2)
        return colour | KIND_BISHOP;
    if (rank != 0 && rank != 7 && narrowTop >= 3 && !detailed)
        return colour | KIND_PAWN;
    if (detailed && wideMiddle && (thinTop >= 3 || (narrowTop >= 3 && middleWidth >= 3 * w / 4)))
        return colour | KIND_KING;
    const int averageExtent = rows > 0 ? extentSum / rows : 0;
    if (wideMiddle && (wideTop || averageExtent >= 3 * w / 5)) {
        // On a1-coloured squares a white queen may show much of the square through it.
        if (((file + rank) & 1) != 0)
            return colour | KIND_QUEEN;
        const bool whiteQueen = lightPixels * 10 / 6 > darkPixels || lightPixels + middlePixels > darkPixels;
        return (whiteQueen ? WHITE : BLACK) | KIND_QUEEN;
    }
    if (narrowTop < 3 && !wideMiddle)
        return colour | KIND_ROOK;
    return colour | (rank == 0 || rank == 7 ? KIND_BISHOP : KIND_PAWN);
}

bool RecogniseDiagram(TDiagramRecogniser& r, int width, int height, const uint8_t* pixels)
{
    std::fill(std::begin(r.m_board), std::end(r.m_board), EMPTY);
    r.m_shLeft = r.m_shTop = r.m_shRight = r.m_shBottom = -1;
    r.m_pGrey.reset();
    if (pixels == nullptr || width < 1 || height < 1 || width > DIAGRAM_MAX_SIDE || height > DIAGRAM_MAX_SIDE)
        return false;
    r.m_shWidth = static_cast<int16_t>(width);
    r.m_shHeight = static_cast<int16_t>(height);
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    r.m_pGrey.reset(new (std::nothrow) uint8_t[size]);
    if (!r.m_pGrey)
        return false;

    // Grey image, top row first (the pixels come bottom-up).
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t* target = r.m_pGrey.get() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x, source += 4)
            target[x] = static_cast<uint8_t>((source[0] + source[1] + source[2]) / 3);
    }

    ChooseLightThreshold(r);
    if (!FindBoard(r))
        return false;
    const int boardWidth = r.m_shRight - r.m_shLeft + 1;
    const int boardHeight = r.m_shBottom - r.m_shTop + 1;
    // Squares of fewer than three pixels have no inside to read: no diagram, not an empty board.
    if (boardWidth < 24 || boardHeight < 24)
        return false;

    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const int left = r.m_shLeft + boardWidth * file / 8;
            const int right = r.m_shLeft + boardWidth * (file + 1) / 8 - 1;
            const int top = r.m_shTop + boardHeight * (7 - rank) / 8;
            const int bottom = r.m_shTop + boardHeight * (8 - rank) / 8 - 1;
            r.m_board[Square(file, rank)] = ClassifySquare(r, left, top, right, bottom, file, rank);
        }
    }
    return true;
}

std::string DiagramPlacement(const TDiagramRecogniser& recogniser)
{
    char buffer[FEN_BUFFER_SIZE];
    WriteFENPlacement(recogniser.m_board, buffer);
    return buffer;
}
