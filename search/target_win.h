// The target win search of the queen-against-rook ending: White, with a queen, tries to win Black's rook (take it
// and keep a queen Black cannot take) or to mate within a number of White moves, playing only checks and moves
// that threaten mate in one; and the win tests that related searches apply after a White move.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The iterative driver: depth 1, 2, ... up to maxDepth White moves; the depth of the first win (its first move
// written to out), or 0.
uint16_t FindTargetWinIteratively(TChessboard& position, TMove& out, uint16_t maxDepth);
// The White node (White to move, depth in White moves) and its root twin, which writes the winning move.
bool SearchTargetWinWhiteMoves(TChessboard& position, uint16_t depth);
bool SearchTargetWinAtRoot(TChessboard& position, uint16_t depth, TMove& found);
// The Black node: every Black reply loses (true when Black is mated, false when stalemated).
bool SearchTargetWinBlackReplies(TChessboard& position, uint16_t depth);
// Orders White's moves (score byte: -128 mate, -64 a rook won with a safe queen, -32 a check the queen survives)
// and returns the number of legal moves, sorted first.
uint8_t OrderWhiteMovesForTargetWin(TChessboard& position, TMove* moves, uint8_t count);
// Orders Black's replies (checks and captures first, king moves towards the centre later) and returns the number
// of legal replies sorted first; 255 when a reply stops the attempt.
uint8_t OrderBlackRepliesForTargetWin(TChessboard& position, uint8_t count, TMove* replies);
// After a Black reply: the attempt is over (a safe new queen, a dangerous rook check, no White queen, the rook
// out of reach with the kings apart, or a repetition).
bool DoesBlackReplyStopTargetWin(TChessboard& position);
// Black to move: after every Black reply White can take on the square (the piece followed when it moves).
bool CanWhiteAlwaysCaptureBlackPiece(TChessboard& position, uint8_t square);
// After a White move: the rook is won or the mate is forced.
bool IsWhiteWinSettledAfterMove(TChessboard& position);
// After a White move onto the target square (255: none): every Black reply allows a short mate or a safe
// capture of Black's only rook, and no Black pawn reaches the target.
bool DoesMoveToTargetSquareWin(TChessboard& position, uint8_t target);
// A Black pawn can push to attack the target square (at most the 5th rank), pin-free.
bool CanBlackPawnPushToAttackSquare(const TChessboard& position, uint8_t square);
// After a White move in the queen-against-rook ending: a Black pawn push defends the target (255: none).
bool CanBlackPawnDefendTargetSquare(TChessboard& position, uint8_t target);
