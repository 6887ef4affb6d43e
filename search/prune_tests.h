// White-move prune tests of a heuristic pass: after White's candidate move is made, before Black's replies are
// searched, the special heuristics may prune the move (the node counts it unsettled) or switch a heuristic off
// below it.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// `after` is the position after the move (Black to move; its parent made the move), pass the node's pass byte.
// True when the move is pruned. Acts only in pass 1 and only with one of the pruning heuristics in the mask; it
// may set or clear bits of the mask and of the second flag word of `after`.
bool IsWhiteMovePruned(TChessboard& after, uint8_t pass);
// The same, with the bit of the special heuristic that pruned the move in *cuttingBit (0x100, a bit without a
// name, when the test names none).
bool IsWhiteMovePruned(TChessboard& after, uint8_t pass, uint32_t* cuttingBit);
