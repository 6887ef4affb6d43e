// The queen triangle of the zugzwang-triangle heuristic: a White queen on a diagonal with the Black king, a Black
// rook between them next to the king. The queen loses a tempo around a small triangle of squares; this record
// names those squares and keeps the board the heuristic returns to.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// 74 bytes, kept by the zugzwang-triangle driver in the search state.
struct TZugzwangTriangle {
    // [0] the mirror square M (the Black king reflected through the queen), [1] the corner T1 on the king's file
    // and M's rank, [2] the corner T2 on M's file and the king's rank, [3] the queen's base square Q; 255 none.
    uint8_t m_byQueenSquares[4];
    // [0] the Black rook's square R, [1] the king's file on R's rank, [2] R's file on the king's rank.
    uint8_t m_byRookSquares[3];
    uint8_t m_bySpare;          // the driver keeps its test depth + 1 here
    uint8_t m_board[64];        // filled by the driver
    uint8_t m_byFlags[2];       // pattern active, board valid (the driver's); cleared by GetQueenTriangleSquares
};
static_assert(sizeof(TZugzwangTriangle) == 74);
