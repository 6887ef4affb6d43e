// The reply tests of the depth probes along the first-queen-square line: whether a Black reply refutes White's
// line, and the scoring that puts refuting replies first. Moves are played on the position's search context stack;
// the position is left as it was.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The position after a Black reply (White to move): the reply refutes when, without a mate in one for White, it is
// a king move of the edge pass under SH_KEEPKINGONTHEEDGE or a queen promotion White cannot take safely; when White
// is in double check, or in check from a rook that moved (unless White takes it); when White has no queen; when the
// kings stand more than three apart and Black keeps two heavy pieces, or one White cannot take; or when the position
// repeats one of the line. The B form also refutes a reply from the pawn-attacker square (below 1: none) that leaves
// White no mate in one.
bool IsProbeReplyRefutationA(TChessboard& position);
bool IsProbeReplyRefutationB(TChessboard& position, int8_t pawnAttacker);
// The position after White's move: scores the Black replies (illegal 127; White mated -128; White in check -1; the
// value taken, a promotion and the king's step from the edge lower it; an officer White then wins safely +1) and
// sorts them ascending; returns the number of legal replies, or 255 at the first reply that ends White's chances or
// refutes the line.
uint8_t ScoreProbeRepliesA(TChessboard& position, uint8_t count, TMove* replies);
uint8_t ScoreProbeRepliesB(TChessboard& position, uint8_t count, TMove* replies, int8_t pawnAttacker);
