// Whether a Black piece still has a move that does not simply lose, and how many Black pieces have one. Each plays
// its moves on the position's search context stack and leaves the position as it was; without a context no move
// is tried (false, 0).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// Black to move: the Black piece on the square has a legal move (with capturesOnly, only its captures, a pawn's en
// passant included) after which White cannot win the moved piece at once, has no mate in one and (NotEnPrise forms)
// the piece is not en prise; a move after which White can no longer mate always counts. The PawnAware forms refuse
// a pawn push onto a square a White pawn could take on and White attacks twice, unless another Black piece defends
// it. The UnlessKingStuck form forgives a lost piece when the Black king keeps play after every White move.
bool HasUsefulBlackMove(TChessboard& position, uint8_t square, bool capturesOnly);
bool HasUsefulBlackMoveNotEnPrise(TChessboard& position, uint8_t square, bool capturesOnly);
bool HasUsefulBlackMovePawnAware(TChessboard& position, uint8_t square, bool capturesOnly);
bool HasUsefulBlackMoveNotEnPrisePawnAware(TChessboard& position, uint8_t square, bool capturesOnly);
bool HasUsefulBlackMoveUnlessKingStuck(TChessboard& position, uint8_t square, bool capturesOnly);
// White to move: after every legal White move the Black king has a flight and a safe move onto its square, or
// Black takes the piece White moved with gain.
bool DoesBlackKingKeepPlayAfterEveryWhiteMove(TChessboard& position);
// The Black pieces with a useful move (HasUsefulBlackMoveUnlessKingStuck, pawns by their captures only); with
// White to move, after White's pass (0 when White is in check). After Black's pass in check the piece that gave
// the check counts at once and any other one with a legal move (a pawn's captures only).
uint8_t CountBlackPiecesWithUsefulMove(TChessboard& position);
