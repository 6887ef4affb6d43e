// Preferred moves of three special heuristics: the queen moves around the zugzwang triangle, the single-queen
// mate driver and the moves towards the problem's stored positions. They run searches, so they live here.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/predicates/queen_triangle.h"

// White to move. After the queen move every legal Black reply keeps the triangle's stored pattern
// (MatchesStoredBoardExceptQueenAndRook), or, after the first reply that leaves it, White mates at some odd depth
// up to 13 plies with the triangle heuristic off. False when a reply makes the mate impossible (255).
bool IsQueenTriangleMovePreferred(TChessboard& position, const TMove& move, const TZugzwangTriangle& triangle);
// The preferred queen moves (up to two) around the triangle: from a square other than the base square, to the base
// (from the mirror square) or to the mirror square; from the base, to T2 and T1, the preferred one first. Without
// exactly one White queen and a Black rook, the triangle heuristic is switched off and 0 returned.
uint8_t GetPreferredQueenMoves(TChessboard& position, TMove* out, const TZugzwangTriangle& triangle);
// Brings the preferred queen moves found in moves[1 .. count - 1] to the front, in their order of preference.
void MoveListedMovesToFront(TChessboard& position, uint8_t count, TMove* moves, const TZugzwangTriangle& triangle);
// The single-queen mate driver: true with the mating moves appended to out when it finds a mate.
bool SolveBySingleQueenMate(TChessboard& position, TMoveList& out);
// Moves towards the problem's stored positions (more than 13 plies left only); the count written.
uint8_t GetMovesTowardStoredPositions(TChessboard& position, TMove* out);
