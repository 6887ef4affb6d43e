// Can one White piece deal with a Black pawn? A small exhaustive search in which White moves only that piece and
// Black any legal move; the choice of the piece, of the pawns worth asking about, and the test for two Black pawns
// against White's king and one officer.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The first White bishop, rook, queen or knight from a1 upward; 255 when none.
uint8_t FindFirstWhiteOfficer(const TChessboard& position);
// Appends to `destination` (no duplicates) the listed squares that hold a Black pawn, in list order, then every
// other Black pawn (a1 upward) with no White pawn below its rank on its own or a neighbouring file.
void CollectPassedBlackPawns(const TChessboard& position, const TSquareList& source, TSquareList& destination);
// The White piece on `stopper` takes or blocks the Black pawn on `pawn` within `depth` plies (odd with White to
// move, even with Black to move), White moving only that piece. A stopper square without a White piece: false.
bool CanWhitePieceStopBlackPawn(TChessboard& position, uint8_t pawn, uint8_t stopper, int depth);
// Exactly two of the listed squares hold Black pawns, and White's king and first officer stop one each.
bool CanWhiteStopTwoBlackPawns(TChessboard& position, const TSquareList& pawns);
