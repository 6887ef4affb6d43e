// The search of the single-queen mating pattern (SH_SINGLEQUEENMATE): White plays the queen alone (or the pawns
// that are to make one), Black's king is driven towards up to four target squares, and Black's replies are
// refused when a piece other than the king moves. One node search serves the top node, which deals its moves
// among the solve's threads and collects the key moves, and the inner nodes, which store their verdicts.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White to move at the root of a solve: 1 mate (every key move found by this thread appended to keyMoves), 0 no
// mate, 255 doubtful. Thread t of n tries the moves with index i % n == t of the node's sorted list. The edge
// flag is handed down; given as 0 it is set once the Black king is lined up with the target.
uint8_t SearchSingleQueenMateTop(TChessboard& position, uint8_t edge, TMoveList& keyMoves);
// The pattern's search at the root of a solve with SH_SINGLEQUEENMATE (and no precalculated lookups): the mask is
// narrowed to that bit and the top node searched once per target (a single call when the search chooses its
// targets). True with the key moves that prove the mate in keys (the mask stays narrowed); otherwise false and the
// mask comes back without the bit.
bool SearchSingleQueenTargets(TChessboard& position, TMoveList& keys);
// The inner White node: 1 mate within the plies left, 0 no mate, 255 doubtful.
uint8_t SearchSingleQueenMate(TChessboard& position, uint8_t edge);
// The Black node: 1 every reply is mated, 0 a reply escapes (or the node is refused), 255 doubtful (the king
// cannot reach the target in time, or a reply's search was doubtful).
uint8_t SearchSingleQueenMateReplies(TChessboard& position, uint8_t edge);
// Installs the pattern's predicates into the hook table of the make-move routines (also done at start-up).
void InstallSingleQueenHooks();
