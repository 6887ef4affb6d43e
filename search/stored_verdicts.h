// Analyses of a single position for code outside the recursive searches (the Black-defence thread, the main
// window, the multithreading-level test): whether stored verdicts may be used for it, whether the temporary
// register proves it mate, which White move leads to a proven mate, the board's single-queen pattern test, and
// whether White mates in one or promotes to a queen that survives. Trial moves are made on the thread's stack.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Stored verdicts assume no en-passant capture and every castling right whose king and rook stand at home. False
// when the position differs: an en-passant capture is possible for the side to move (unless it is in check by
// another piece), or the castling rights kept along the chain differ from those the board suggests. True
// without a parent.
bool IsStoredVerdictApplicable(const TChessboard& position);

// The problem's temporary register holds the position as mate within its plies left (probed with the position's
// heuristics keys; under a square-colour move restriction a marker Black bishop is placed for the probe and
// removed). False without a register or when the verdict does not apply.
bool IsProvenMateInTemporaryRegister(TChessboard& position);

// White to move: the first White move, in generation order, after which every Black reply is proven mate (by the
// temporary register or a mate in one) within depth - 2 plies (depth 0: the plies left). Applies only with more
// than 9 plies at the root and at least 3 plies left or a quicker-mate search running. Otherwise, or when there
// is none, `move` gets from, to and kind 0 (its fourth byte untouched). Returns move.
TMove& FindProvenMatingMove(TChessboard& position, TMove& move, uint16_t depth);

// The board's form of the single-queen mating-pattern switch: true when SH_SINGLEQUEENMATE is set afterwards.
bool ApplySingleQueenMateHeuristicForBoard(TChessboard& position);
// The single-queen pattern with the strict flag, without the plies requirement.
bool IsSingleQueenPatternStrict(TChessboard& position);

// White to move: White mates in one, or has a queen promotion that Black cannot simply take (not next to the Black
// king unprotected, not legally capturable; for a discovered check, away from the king or protected).
bool HasWhiteMateInOneOrSafeQueenPromotion(TChessboard& position);
