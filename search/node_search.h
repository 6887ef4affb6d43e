// The recursive mate search: the White-to-move node search and the Black-reply loop, which call each other ply
// by ply on the thread's position stack.
//
// SearchMateNode answers for a position with White to move and p plies left (p odd) whether White forces mate
// within p plies; SearchReplies, for the position right after a White move (Black to move), whether every legal
// Black reply is answered by mate within the plies that remain. Both return a node result (search_skeleton.h):
// 1 mate, 0 no mate, 255 doubtful, 253 (or another value of 252 or below as a signed byte) a repetition that
// reaches above, 254 passed on.
//
// The family members differ by level (0 the mate search; 1 and 2 the analysis of Black's defence); they are one
// template (levels 1 and 2: level_searches.h).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "search/search_skeleton.h"

// Recording: the member that also writes the mating move into the context's mating-move slot (see
// SearchMateNodeRecordingMove).
// Logged: the logging member, which writes the analysis log (analysis_log.h) and calls the logging members below
// it; the silent members hold no logging code.
template <int Level, bool Recording = false, bool Logged = false>
uint8_t SearchMateNodeImpl(TChessboard& node, uint8_t bProbeRegister);
template <int Level, bool Logged = false>
uint8_t SearchRepliesImpl(TChessboard& position);
template <int Level, bool Logged = false>
uint8_t SearchRepliesTwoPassImpl(TChessboard& position);

extern template uint8_t SearchMateNodeImpl<0>(TChessboard&, uint8_t);
extern template uint8_t SearchMateNodeImpl<1>(TChessboard&, uint8_t);
extern template uint8_t SearchMateNodeImpl<2>(TChessboard&, uint8_t);
extern template uint8_t SearchMateNodeImpl<0, true>(TChessboard&, uint8_t);
extern template uint8_t SearchRepliesImpl<0>(TChessboard&);
extern template uint8_t SearchRepliesImpl<1>(TChessboard&);
extern template uint8_t SearchRepliesImpl<2>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<0>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<1>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<2>(TChessboard&);
extern template uint8_t SearchMateNodeImpl<0, false, true>(TChessboard&, uint8_t);
extern template uint8_t SearchMateNodeImpl<1, false, true>(TChessboard&, uint8_t);
extern template uint8_t SearchMateNodeImpl<2, false, true>(TChessboard&, uint8_t);
extern template uint8_t SearchRepliesImpl<0, true>(TChessboard&);
extern template uint8_t SearchRepliesImpl<1, true>(TChessboard&);
extern template uint8_t SearchRepliesImpl<2, true>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<0, true>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<1, true>(TChessboard&);
extern template uint8_t SearchRepliesTwoPassImpl<2, true>(TChessboard&);

// bProbeRegister 1: the temporary register is asked about the node first.
inline uint8_t SearchMateNode(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<0>(node, bProbeRegister);
}
// The node search that records the mating move: the same verdicts, without probing the temporary register or
// the solved sub-positions and without the one-colour bishop proof. On 1 the context's mating-move slot
// (m_mateMove) holds the first move of the mate found; on every other answer the slot holds the empty move
// (from = to = 0), never a move of an earlier search. A postponement is answered 0 here (the callers are not
// reply loops that would search the interrupted reply again), and the thread split is not used (its workers
// cannot name the mating move), so every 1 comes with its move.
inline uint8_t SearchMateNodeRecordingMove(TChessboard& node, uint8_t flag)
{
    return SearchMateNodeImpl<0, true>(node, flag);
}
inline uint8_t SearchReplies(TChessboard& position) { return SearchRepliesImpl<0>(position); }
// The reply loop with the Black king held on the edge first, then (when that proves nothing) normally.
inline uint8_t SearchRepliesTwoPass(TChessboard& position) { return SearchRepliesTwoPassImpl<0>(position); }

// The logging twins of the three above (the whole tree below them logs).
inline uint8_t SearchMateNodeLogged(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<0, false, true>(node, bProbeRegister);
}
inline uint8_t SearchRepliesLogged(TChessboard& position) { return SearchRepliesImpl<0, true>(position); }
inline uint8_t SearchRepliesTwoPassLogged(TChessboard& position) { return SearchRepliesTwoPassImpl<0, true>(position); }

// Whether the node search uses the two-pass reply loop for the position after White's move.
bool ShouldTryEdgePass(const TChessboard& position);

// The repetition test of a White move (the node with nodePlies left made it; `after` is the position after it):
// true when `after` repeats a position of its line that counts in the node's mode, with that position's plies
// left in *plies.
bool IsRepetitionAfterWhiteMove(const TChessboard& after, uint16_t nodePlies, uint16_t* plies);

// The first earlier position of the line, four, six, ... plies back through moves that are neither pawn moves
// nor captures, with the same board and Black castling rights, whose plies left are not 0 and not above bound;
// null when none.
const TChessboard* FindRepeatedPosition(const TChessboard& position, uint16_t bound);
