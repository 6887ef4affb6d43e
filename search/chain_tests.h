// Small tests along the chain of parent positions and on Black's officers, asked at almost every node. All are
// pure queries: neither the position nor the search context changes.
#pragma once

#include <cstdint>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"

// A loop of White checks (with a knight move and a capture of a Black piece among them) has come back to an
// earlier position, at least n White moves back; pieces captured since may be missing now.
bool IsCheckingLoopRepetition(const TChessboard& position, int16_t n);
// Of the first count squares (entries of 64 or more skipped), the one holding the cheapest piece (king 10, pawn
// 1, bishop 3, rook 5, queen 9, knight 3, empty 0); the first wins ties; 255 when none.
uint8_t LeastValuablePieceSquare(const uint8_t* board, uint8_t count, const uint8_t* squares);
// White's only capture so far took a Black pawn next to the Black king (or on the first two ranks) and brought
// back the root position, or the position 2, 4 or 6 plies after it, apart from that pawn.
bool RepeatsRootPosition(const TChessboard& position);
// Black queens, rooks, bishops and knights on b2..g7, less those of the tracked figure squares.
uint8_t CountUnmovedBlackPieces(const TChessboard& position);
// The last move took a Black officer and Black's remaining officers (if any) are all boxed in.
bool LastCaptureLeavesBlackBlocked(const TChessboard& position);
// Some Black officer has a legal move.
bool CanBlackOfficerMove(const TChessboard& position);
// Every Black officer is boxed in by its own pieces (true without officers).
bool AreBlackOfficersBlocked(const TChessboard& position);
// The published entries of a key-move exchange slot hold the move (from, to, promotion kind).
bool ContainsFoundKeyMove(const TKeyMoveExchangeSlot& slot, const TMove& move);
