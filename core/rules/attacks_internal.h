// Attack-test variants used inside the core only.
#pragma once

#include <cstdint>

struct TChessboard;

// IsSquareAttackedByWhite with the board byte of `square` (a Black piece) treated as empty. The White
// piece-square fields stay valid, so the fast path is kept.
bool IsSquareAttackedByWhiteWithBlackPieceLifted(const TChessboard& position, int file, int rank, uint8_t square);
