// Forcing-check tests: White mates by a chain of checks that leave Black at most one reply escaping a mate in one;
// a White piece can win a Black officer; the (at most two) White checks whose checking piece Black cannot take;
// whether a Black pawn can never get past a square of its file.
//
// The searches among them make their moves copy-make into the next-ply slots of the position's search context;
// every routine leaves the position as it found it.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The White piece on the square can capture a Black bishop, rook, queen or knight with gain: a cheaper piece takes,
// or the officer is not defended (no legal Black capturer, the Black king not next to it); the king takes an
// officer on an undefended square. Pins to the White king are respected (edge pieces pin only along their edge).
// Under SH_SWEEPINGWHITEROOK only a rook's captures count. False for a square without a White piece.
bool CanWhitePieceWinBlackOfficer(TChessboard& position, uint8_t square);

// White to move: a chain of checks mates, each check leaving Black at most one reply that escapes a mate in one
// (a check whose checker Black can take is skipped, double checks excepted). Replies to excludedSquare (255 for
// none) are not considered. False with 1 ply left.
bool HasWhiteMateByForcingChecks(TChessboard& position, uint8_t excludedSquare);

// Black to move: 2 when no legal reply escapes a mate in one (Black mated included); 1 with the single escaping
// reply in *reply; 0 when the lifted Black king has more than one flight (two with an excluded square), a reply
// leaves White unable to mate, two replies escape, or Black is stalemated. King moves, captures of the checker
// and replies at the last ply always escape; replies to excludedSquare (255 none) are ignored.
uint8_t FindOnlyBlackReplyAvoidingMateInOne(TChessboard& position, TMove* reply, uint8_t excludedSquare);

// Black can capture on (file, rank) once `square` is emptied: the Black king from a neighbouring square onto a
// square White does not then cover, or an unpinned Black piece. (En passant is not looked at: the callers ask
// about squares that a White piece is about to occupy.)
bool CanBlackCaptureWithSquareEmptied(const TChessboard& position, int file, int rank, uint8_t square);

// White to move: up to two White checks (in generation order) whose checking piece Black cannot take; with White
// in check, the evasions that give such a check. Returns 0, 1 or 2 (moves[0..count-1]).
uint8_t CollectForcingWhiteChecks(TChessboard& position, TMove moves[2]);

// A Black pawn above (file, rank) can never get below it: walking down the file a Black piece or the White king
// blocks it before the first rank, and every White piece it could capture on the way leads to a file where it is
// stuck in the same sense. False on rank 0.
bool IsBlackPawnPathBlocked(const TChessboard& position, int file, int rank);
