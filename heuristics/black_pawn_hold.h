// Whether White's pieces already in a Black pawn's way hold it, and whether a White officer is walled in by its
// own pieces: the king-march analysis's classification of Black's pawns and of White's tied-down defenders.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The Black pawn on (file, rank) is held by the White pawns (or other pieces) in its way down the file; the White
// pawns it rests on are added to `guards` (never twice). A White pawn on a square of `tied` does not hold the pawn
// by itself. `rookOut` is set to 255, or to the square of a White rook that holds the pawn by taking post on the
// promotion square (tried only when `excluded` is not negative; the Black piece on `excluded` is then left out of
// Black's replies). With `firstStep`, a White pawn diagonally in front of the pawn's own square is not examined.
bool CanBlackPawnBeHeld(TChessboard& position, int file, int rank, const TSquareList& tied, TSquareList& guards,
                        uint8_t& rookOut, int8_t excluded, bool firstStep);
// The White move from -> to is legal and after every Black reply (the pawns' and the excluded square's piece's
// left out) that takes nothing, White has a move that forces a quick mate (FindWhiteMoveForcingQuickMate).
bool DoesWhiteMoveLeaveOnlyLosingReplies(TChessboard& position, uint8_t from, uint8_t to, int8_t excluded);
// White to move after a Black reply: the first White move after which every Black answer (but taking back the
// reply, and going back to the reply's origin while Black's officers have no saving move) allows a mate in one,
// in two or within 7 plies; written to `out`, 1. 0 when none.
int FindWhiteMoveForcingQuickMate(TChessboard& position, TMove* out);
// The White knight, bishop, rook or queen on the square cannot move: its first squares hold White pieces other
// than the king (WithKing: any White piece), or a diagonal edge square next to the Black king that White still
// covers without the piece.
bool IsWhitePieceBoxedIn(const TChessboard& position, uint8_t square);
bool IsWhitePieceBoxedInWithKing(const TChessboard& position, uint8_t square);
