// The knight-capture mate search of the SH_CAPTUREKNIGHT heuristic: a small depth-limited mate search that the
// node candidate filter runs at a node with depths 1, 3, 5, ... plies. It differs from the generic mate search
// in one rule: a White move that takes a Black knight which Black cannot profitably take back is searched by
// the generic reply search with all the plies the position has left.
//
// All three routines work on the calling thread's position stack; results are recorded in the problem's
// temporary register on deep problems (at least 10 plies at the root) at nodes with at least 3 plies left.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White to move. 1 when White mates within depth plies (the knight rule included), 0 when not, or a register
// answer passed through (255 doubtful; callers treat only 1 as a mate). On a found mate the first move of the
// line is written to out, except on the mate-in-one shortcut (depth 1, or the Black king on the edge facing the
// White king two squares away on a file or rank), which answers 1 without writing it. A stop, a stop level of 2
// or more, or a postponement below the postponement level makes the node answer 0 and record nothing.
uint8_t SearchMateNodeCaptureKnight(TChessboard& position, uint16_t depth, TMove& out);
// Black to move: every legal Black reply is answered by a mate within depth - 1 plies, or Black is mated now.
// False on stalemate and when the search is left.
bool SearchRepliesCaptureKnight(TChessboard& position, uint16_t depth);
// Records the outcome of a White node of this search (found: a mate within the plies left; not found: a
// doubtful no-mate under the position's heuristics keys).
void StoreCaptureKnightResult(TChessboard& position, uint16_t depth, bool found);

// After White took a Black knight on the square: no Black pawn can take back (a pawn pinned to its king only
// along the pin diagonal), and the square is not attacked by Black alone. Such a capture is searched with all
// the plies left.
bool IsUnansweredKnightCapture(const TChessboard& after, uint8_t square);

// The reading of a precalculated-data value for a position with pliesLeft plies left: 1 mate (a value from 1 to
// the plies left), 0 no mate, 254 unknown. A failed read (the value -1) proves nothing and gives unknown.
uint8_t InterpretPrecalculatedMateValue(int16_t value, uint16_t pliesLeft);
// White to move: the precalculated data of the position's material answer NR_MATE or NR_NO_MATE within the plies
// left; NR_NO_ENTRY when no register answers or the data cannot tell.
uint8_t ProbePrecalculatedData(TChessboard& position);
// Sets the precalculated-data flag of a search's root when a register of its material answers for the search
// (data read from disk only from 13 plies on), clears it otherwise.
void MarkPrecalculatedDataAtRoot(TChessboard& position, uint16_t plies);
