// Small routines of the White-to-move node searches: the edge-pass test and the edge pass of a level-0 node,
// the proof for every square of a Black bishop that the one-colour mode leaves off the board, two special
// candidate lists (remembered second moves first; tempo checks), and a finished scheduler slot's repetition
// horizon.
//
// All of them run on the searching thread with its own context and position stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "search/node_search.h"

class TScheduler;

// The node (White to move, Black just moved) should first be searched with the Black king held on the edge:
// the heuristics fallback is on, the Black king has just stepped from an inner square onto the edge, no rook or
// queen is on the board, Black keeps one bishop (or, in a one-colour mode, none) and no knight, White at most one
// bishop (on the other colour than Black's), and the Black king has no flight square.
bool IsBlackKingDrivenToEdge(const TChessboard& node);

// The edge pass of a level-0 node: the node search run once with SH_KEEPKINGONTHEEDGE (and the edge-pass byte)
// set; 1 when it mates, else 0. Mask, parameters word and edge-pass byte are put back. The recording member runs
// the recording node search, so that a mate found here comes with its mating move.
template <bool Recording>
uint8_t SearchWithEdgePassImpl(TChessboard& node);
extern template uint8_t SearchWithEdgePassImpl<false>(TChessboard&);
extern template uint8_t SearchWithEdgePassImpl<true>(TChessboard&);
inline uint8_t SearchWithEdgePass(TChessboard& node) { return SearchWithEdgePassImpl<false>(node); }

// The 32 squares of one colour on which the bishop of a one-colour mode (1 or 2) may stand, rank by rank from
// the first rank: light squares for mode bit 0 clear, dark squares for it set.
uint8_t OneColourBishopSquare(uint8_t mode, int index);
// One-colour mode 1 or 2: true when White mates with a Black bishop put on every empty square of the removed
// bishop's colour. On false the position and its mode are restored; on true the position is left as after the
// last trial (the caller returns at once).
// search: the node search to run on each trial (the logging search runs its logging twin).
bool MatesWithBishopOnEverySquare(TChessboard& node, uint8_t (*search)(TChessboard&, uint8_t) = &SearchMateNode);

// Puts the remembered moves (in the set's order) that are legal here and not listed yet in front of the list,
// the last one of the set first. The list needs room for count + setCount moves. Returns the new count.
uint8_t PrependRememberedSecondMoves(const TChessboard& node, TMove* list, uint8_t count, const TMove* set,
                                     size_t setCount);

// White's candidates under SH_KEYWHITEFIGURE: the checks to which Black can only answer by taking its last move
// back (to a position not seen before on the path) or by putting another piece on the square its last move left
// while no officer move of Black escapes a short mate. Writes them to out (room for 256) and returns the count.
uint8_t GetTempoCheckingMoves(TChessboard& node, TMove* out);

// A finished slot's repetition horizon (waits for the slot's done byte first).
uint16_t GetSlotRepetitionHorizon(TScheduler& scheduler, uint8_t slot);
