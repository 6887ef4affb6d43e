// The zugzwang-triangle try of the quicker-mate drivers: White's queen pins a Black rook diagonally against the
// Black king; when White would win if it could pass, the queen loses a tempo around a small triangle. The try
// proves that zugzwang with a passed search, makes sure White has no plain quick mate, fills the triangle record
// and runs the recording node search under SH_ZUGZWANGTRIANGLES.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/predicates/queen_triangle.h"

// The pattern: the White queen (its tracked square) and the Black king on one diagonal, not adjacent, every square
// between them empty or a Black rook, at least one rook, the rook nearest the king next to it. Queens on the
// king's file or rank never qualify.
bool IsQueenPinningRookDiagonally(const TChessboard& position);

// Steps of the try up to the zugzwang proof (White to move, more than 20 plies left, the pattern and the other
// preconditions): the smallest even depth i (2 .. min(plies / 3 + 1, 14)) at which Black, to move on this board
// after a White pass, loses within i plies while White has no mate within i + 3 plies; 0 when there is none or a
// stop or postponement came. The position's mask is as on entry.
uint16_t FindZugzwangDepth(TChessboard& position);

// The whole try. On true the mating move is written to *move (when given). The record is filled as the searches
// that follow read it (pass null to use a scratch record). The mask is as on entry; bit 0x200 of the analysis
// flags may be set.
bool TryZugzwangTriangles(TChessboard& position, TMove* move, TZugzwangTriangle* record);
inline bool TryZugzwangTriangles(TChessboard& position, TMove* move)
{
    return TryZugzwangTriangles(position, move, nullptr);
}

// One iteration of the cap-9 quicker-mate driver: does White mate within min(plies left, 9) plies (the zugzwang
// try first, when the driver allows it)? The position, the problem's node counter and the context's quicker-mate
// fields are as on entry afterwards.
bool LookForQuickerMateSingleIteration9(TChessboard& position);
