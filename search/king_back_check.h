// White's check that drives the Black king back to the square it has just left, asked by the key-figure rule of
// the Black move maker (through the hook table) and by the key-figure finder.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The position is seen with White to move right after the Black king's step from O to D: a White check after which
// every legal Black reply is the king's step straight back to O that repeats no position of the line, or another
// piece's move onto O with more than one ply left after it and no Black officer move avoiding White's mate in one
// (under SH_SEASNAKE: within three plies). The check goes to moves[0] and the answer is 1; 0 when none (the list is
// untouched). The two stack slots below the position are left as they were.
uint8_t FindCheckForcingKingBack(TChessboard& position, TMove* moves);
