// Mate by successive checks: a small bounded search for a White mate by a chain of checks in which Black never
// has more than one reply that avoids an immediate mate. Only checking moves are tried, a check that Black can
// answer by simply taking the checker is dropped (except in the sacrifice form), and Black's side is the single
// escaping reply.
//
// Every member takes a position with White to move on a search context's stack and plays its moves in the next
// slots; the position itself is not changed. Without a search context the answer is false (no mate known).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The entries look at most 7 plies deep (the plain one 5), the steps min(plies left, limit) and test a mate in
// one first. The second argument of the entries is accepted and not read.
bool HasWhiteMateByChecks(TChessboard& position, int unused = 0);
bool HasWhiteMateByChecksStep(TChessboard& position, uint16_t limit);
// Black's single escape is found by FindOnlyEscapingBlackReply (a reply that makes a mate impossible ends it).
bool HasWhiteMateByChecksExact(TChessboard& position, int unused = 0);
bool HasWhiteMateByChecksExactStep(TChessboard& position, uint16_t limit);
// A capture by a piece that Black can take is still tried when White keeps a queen and the Black king has at
// most one flight; Black's reply taking that piece is then followed.
bool HasWhiteMateByChecksWithSacrifice(TChessboard& position, int unused = 0);
bool HasWhiteMateByChecksWithSacrificeStep(TChessboard& position, uint16_t limit);
// Every check is tried, without asking whether Black can take the checker.
bool HasWhiteMateByPlainChecks(TChessboard& position, int unused = 0);
bool HasWhiteMateByPlainChecksStep(TChessboard& position, uint16_t limit);

// Black to move. 0 at once when the Black king (lifted) has more than one flight (more than two with an excluded
// square); otherwise the legal replies not landing on `excluded` (255: none) after which White has no mate in one:
// 1 with the only one in *out, 0 with several, 2 with none (also when Black is mated). A reply after which White
// can no longer mate counts as escaping.
uint8_t FindOnlyBlackTrialReplyAvoidingMateInOne(TChessboard& position, TMove* out, uint8_t excluded = 255);
// Black to move: the replies (the pass too where the move restriction allows one); a reply after which White
// can no longer mate answers 0. Otherwise 1 with exactly one reply without a White mate in one (in *out), 2 when
// none escapes and Black is in check or had a legal reply, 0 when Black, not in check, has no legal reply (or
// two replies escape).
uint8_t FindOnlyEscapingBlackReply(TChessboard& position, TMove* out);
// Black attacks the square (king ignored) with the White move played on the board alone.
bool IsSquareAttackedByBlackPieceAfterMove(const TChessboard& position, int file, int rank, const TMove& move);
