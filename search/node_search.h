// The recursive mate search: the White-to-move node search and the Black-reply loop, which call each other ply
// by ply on the thread's position stack.
//
// SearchMateNode answers for a position with White to move and p plies left (p odd) whether White forces mate
// within p plies; SearchReplies, for the position right after a White move (Black to move), whether every legal
// Black reply is answered by mate within the plies that remain. Both return a node result (search_support.h):
// 1 mate, 0 no mate, 255 doubtful, 253 (or another value of 252 or below as a signed byte) a repetition that
// reaches above, 254 passed on.
//
// The family members differ by level (0 the mate search; 1 and 2 the analysis of Black's defence) and by the
// analysis log; they are one template. Only the level-0 member without the log is built so far.
#pragma once

#include <cstdint>

#include "core/chessboard.h"

template <int Level, bool Logged>
uint8_t SearchMateNodeImpl(TChessboard& node, uint8_t bProbeRegister);
template <bool Logged>
uint8_t SearchRepliesImpl(TChessboard& position);
template <bool Logged>
uint8_t SearchRepliesTwoPassImpl(TChessboard& position);

extern template uint8_t SearchMateNodeImpl<0, false>(TChessboard&, uint8_t);
extern template uint8_t SearchRepliesImpl<false>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<false>(TChessboard&);

// bProbeRegister 1: the temporary register is asked about the node first.
inline uint8_t SearchMateNode(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<0, false>(node, bProbeRegister);
}
inline uint8_t SearchReplies(TChessboard& position) { return SearchRepliesImpl<false>(position); }
// The reply loop with the Black king held on the edge first, then (when that proves nothing) normally.
inline uint8_t SearchRepliesTwoPass(TChessboard& position) { return SearchRepliesTwoPassImpl<false>(position); }

// Whether the node search uses the two-pass reply loop for the position after White's move.
bool ShouldTryEdgePass(const TChessboard& position);

// The repetition test of a White move (the node with nodePlies left made it; `after` is the position after it):
// true when `after` repeats a position of its line that counts in the node's mode, with that position's plies
// left in *plies.
bool IsRepetitionAfterWhiteMove(const TChessboard& after, uint16_t nodePlies, uint16_t* plies);
