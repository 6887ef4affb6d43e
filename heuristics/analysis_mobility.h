// The problem analysis' tests that play moves: Black pieces with moves that keep White from mating or from winning
// them, and White's quiet or checking moves that set up a mate. Each plays its moves on the position's search
// context stack and leaves the position as it was; without a context no move is tried (0, false).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The Black-piece tests answer, with White to move, for the position after White's pass. After a White pass made
// in check, the Black piece that gave the check counts at once and any other examined piece with a legal move.
// The Black pieces with a move after which White has no mate in one (or that ends White's chances); their squares
// go to `out` when one is given.
uint8_t ListBlackPiecesWithSafeReply(TChessboard& position, TSquareList* out);
// 1: a Black bishop, rook, queen or knight has a move after which White has no mate in four (or no chances).
uint8_t HasBlackOfficerMoveAvoidingMateInFour(TChessboard& position);
// The Black pieces other than pawns (the king included) with a move after which White has no mate in one (or no
// chances); the count stops at 127.
uint8_t CountBlackNonPawnPiecesWithSafeMove(TChessboard& position);
// A piece qualifies at its first move after which White cannot win it at once; a piece whose moves all lose it, or
// one of whose moves ends White's chances, is doubtful: the first doubtful piece is spared, later ones qualify.
// 1 at the first qualifying Black bishop, rook, queen or knight.
uint8_t HasBlackOfficerUnwinnableMove(TChessboard& position);
// The same over the pieces other than pawns (the king included), moves that allow a mate in one left out; the
// count stops at 3.
uint8_t CountBlackPiecesWithUnwinnableMove(TChessboard& position);
// White to move: a legal quiet White move that leaves the Black king no flight, lands on a square Black does not
// attack, and threatens mate in one.
bool HasSafeBoxingWhiteMoveThreateningMateInOne(TChessboard& position);
// White to move, more than one ply left: a check after which every Black evasion allows a mate in one (a mate
// included), or a quiet move that threatens mate in one while Black cannot win the moved piece.
bool HasWhiteForcingMoveTowardsMateInTwo(TChessboard& position);
// White to move: 1 when a White bishop, rook, queen or knight (not the key figure under SH_KEYWHITEFIGURE) has a
// legal move after which no Black reply is cut or refutes it.
uint8_t HasWhiteOfficerMoveWithoutBlackRefutation(TChessboard& position);
