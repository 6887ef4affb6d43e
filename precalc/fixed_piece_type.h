// Fixed-piece position types: positions with more pieces in which most pieces are treated as immobile. Such a type
// is named by its fixed squares F (pieces that do not move) and capturable squares C (fixed Black pawns that may
// be taken): an odd 64-bit key and a type text such as "Qkp(a7)+Kg1+Pe4+pe5" (the free pieces, each free Black pawn
// with the square it came from, then the fixed pieces after "+").
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

// The rank (0 to 7) of the square that the free Black pawn on the square came from: upwards until a fixed square
// blocks, a fixed non-Black piece stands beside it, or another pawn claimed the square (the scratch list, to which
// the origin is added).
uint8_t GetPawnOriginRank(uint8_t square, const TChessboard& position, const TSquareList64& fixed,
                          TSquareList64& scratch);
// The odd key of the type; 0 when more than seven pieces (kings included) are free.
uint64_t GetFixedPieceKey(const TChessboard& position, const TSquareList64& fixed, const TSquareList64& capturable);
// The type text; withoutOrigins writes each free Black pawn as "p" alone.
std::string GetFixedPieceTypeText(const TChessboard& position, const TSquareList64& fixed, bool withoutOrigins);

// The key of the register that holds the position (the lists cleared, then filled for a fixed-piece key): the
// plain type key for at most five pieces besides the kings; with more, the fixed-piece key when the single-queen
// pattern was found for a side (the search context's pattern side), or when the position is a root with at least
// 8 plies left, Black has two or more officers, White exactly one queen, and without that queen every Black piece
// is blocked (simply or in the strict form) and White's pieces are blockaded by guarded pawns; else 0.
uint64_t GetRegisterKey(TChessboard& position, TSquareList64& fixed, TSquareList64& capturable);
