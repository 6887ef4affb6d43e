// What Black's pawns, knights and other pieces can still do: stop a White pawn's run on its file, catch a White
// pawn with a knight, threaten a White officer with the pawn that just moved, move a pawn at all, step to a
// square free of Black pieces, move a piece without losing it.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// A Black piece stands on the White pawn's path beyond its next square, or a Black piece (not on `ignored`) can
// legally take on a square of the path (the king only where White does not attack it).
bool CanBlackStopWhitePawnRun(const TChessboard& position, int file, int rank, uint8_t ignored);
// The Black knight on `knight` reaches a square from which it stops the White pawn on (file, rank), jumping over
// safe squares while the pawn advances; the Step form forbids the jump back onto `previous`.
bool CanBlackKnightCatchWhitePawn(const TChessboard& position, uint8_t knight, int file, int rank);
bool CanBlackKnightCatchWhitePawnStep(const TChessboard& position, uint8_t knight, int file, int rank,
                                      uint8_t previous);
// After Black's move: the Black pawn that made it attacks a White officer, or will after a push White cannot meet.
bool DoesMovedBlackPawnThreatenOfficer(TChessboard& position);
// Black pawns other than the one on `excluded` with a legal-looking push or capture.
uint8_t CountMovableBlackPawns(const TChessboard& position, uint8_t excluded);
// A neighbour of the square (on the board) is empty or holds a White piece.
bool HasNonBlackNeighbourSquare(const uint8_t* board, int file, int rank);
// The Black piece on the square has a move that does not lose it (nor allow a mate in one); from a White-to-move
// position after White's pass, or after every White evasion in check.
bool CanBlackPieceMoveSafelyNow(TChessboard& position, uint8_t square);
bool CanBlackPieceMoveSafely(TChessboard& position, uint8_t square);
