// The searches of the analysis of Black's defence: the node and reply searches of levels 1 and 2 and their
// small per-level helpers.
//
// The analysis of a displayed position (Black to move) runs the level-1 reply search on it with the search
// context's collecting ply set to the position's plies left; every position after a Black reply goes to the
// level-2 node search, and below it the level-2 node and reply searches call each other ply by ply. They are
// the members of levels 1 and 2 of the node-search family (node_search.h): the same search as level 0 with
// extra bookkeeping:
//  - the problem's proof-node counter (m_nDeepNodeCount) counts the nodes with at most 3 plies left, and a
//    node whose move mates takes off what it counted before that move began;
//  - every position stored in the temporary register is also recorded in the problem's sub-position map with
//    the nodes counted while it was searched, and while the analysis runs (m_bDefenceSearch) a register answer
//    is used only when the map holds the position (the recorded count is then added to both counters);
//  - no scheduler, no fan-out under the analysis, no precalculated data;
//  - the level-1 reply search measures the effort of refuting each Black reply (level_reply_search.h), reports
//    every refutation (the problem's defence list m_vMarkedMoves, flag clear, and m_pfnRefutationFound) and,
//    at the collecting ply, examines every reply; when no reply escapes, the best defence is marked in the
//    defence list (flag set) and the defence node-count map m_mapDefenceMoveNodes is filled.
//
// All answers are node results (search_support.h): 1 mate, 0 no mate (also after a stop or postponement),
// 255 doubtful, 253 repetition, 254 passed on.
#pragma once

#include <cstdint>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "search/node_search.h"

// ---- Node searches (White to move) ---------------------------------------------------------------------------
// bProbeRegister 1: the temporary register is asked about the node first (0 from the level reply searches,
// which probe the position after each reply themselves).
inline uint8_t SearchMateNodeLevel1(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<1>(node, bProbeRegister);
}
inline uint8_t SearchMateNodeLevel2(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<2>(node, bProbeRegister);
}
// The logging twins: reached only from their own fan-outs' workers (the analysis runs the silent searches).
inline uint8_t SearchMateNodeLevel1Logged(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<1, false, true>(node, bProbeRegister);
}
inline uint8_t SearchMateNodeLevel2Logged(TChessboard& node, uint8_t bProbeRegister)
{
    return SearchMateNodeImpl<2, false, true>(node, bProbeRegister);
}

// ---- Reply searches (Black to move, after a White move) ------------------------------------------------------
// Level 1: the reply search of the analysed position (with the defence bookkeeping); it calls the level-2
// node search. Level 2: the reply search below it.
inline uint8_t SearchRepliesAtLevel1(TChessboard& position) { return SearchRepliesImpl<1>(position); }
inline uint8_t SearchRepliesAtLevel2(TChessboard& position) { return SearchRepliesImpl<2>(position); }
// The reply search with SH_KEEPKINGONTHEEDGE forced first; the second, plain pass runs when the first proves
// no mate.
inline uint8_t SearchRepliesAtLevel1TwoPass(TChessboard& position)
{
    return SearchRepliesTwoPassImpl<1>(position);
}
inline uint8_t SearchRepliesAtLevel2TwoPass(TChessboard& position)
{
    return SearchRepliesTwoPassImpl<2>(position);
}

// The collecting ply of the level-1 reply search: at this many plies left it examines every reply instead of
// stopping at the first refutation, and skips the replies the defence list already holds as refutations. The
// analysis sets it to the analysed position's plies left before it calls SearchRepliesAtLevel1; 0 (the
// default) means none.
void SetCollectingPly(TChessboard& position, uint16_t plies);
uint16_t GetCollectingPly(const TChessboard& position);

// ---- Per-level helpers ---------------------------------------------------------------------------------------
// The node search of the level run once with the Black king held on the edge (SH_KEEPKINGONTHEEDGE, and
// SH_AREKINGSNEAR with few White minor pieces and no queen or rook), flag 1: its answer when a mate, else 0.
template <int Level, bool Logged = false>
uint8_t SearchMateNodeEdgePass(TChessboard& node);
// One-colour mode 1 or 2 (the Black bishop taken off): true when White mates with a Black bishop on every
// empty square of the removed bishop's colour (the level's quicker-mate routine, then its node search).
template <int Level, bool Logged = false>
bool IsMateForEveryBishopSquare(TChessboard& node);
// The sub-position lookup of a level (0, 1 or 2): true when the problem's sub-position map holds the board
// under the key (params << 32 | mask); a hit adds the recorded count to the node counter (level 0) or to the
// node counter and the proof-node counter (levels 1 and 2).
template <int Level>
bool FindSubPositionAtLevel(TChessProblem& problem, const TChessboard& position, uint32_t mask, uint32_t params);
inline bool FindSubPosition(TChessProblem& problem, const TChessboard& position, uint32_t mask, uint32_t params)
{
    return FindSubPositionAtLevel<2>(problem, position, mask, params);
}

extern template uint8_t SearchMateNodeEdgePass<1>(TChessboard&);
extern template uint8_t SearchMateNodeEdgePass<2>(TChessboard&);
extern template bool IsMateForEveryBishopSquare<1>(TChessboard&);
extern template bool IsMateForEveryBishopSquare<2>(TChessboard&);
extern template uint8_t SearchMateNodeEdgePass<1, true>(TChessboard&);
extern template uint8_t SearchMateNodeEdgePass<2, true>(TChessboard&);
extern template bool IsMateForEveryBishopSquare<1, true>(TChessboard&);
extern template bool IsMateForEveryBishopSquare<2, true>(TChessboard&);
extern template bool FindSubPositionAtLevel<0>(TChessProblem&, const TChessboard&, uint32_t, uint32_t);
extern template bool FindSubPositionAtLevel<1>(TChessProblem&, const TChessboard&, uint32_t, uint32_t);
extern template bool FindSubPositionAtLevel<2>(TChessProblem&, const TChessboard&, uint32_t, uint32_t);

// ---- Quicker-mate helpers of the levels ----------------------------------------------------------------------
// Iterative deepening of the level's node search (flag 1) on a White-to-move position, plies 1, 3, 5, ... up
// to min(plies left, cap): true when one depth mates. The cap is plies left - 2 while the problem's bounded
// quicker-mate flag (m_bLookForQuickerMate) is clear, else the cap of LookForQuickerMateByLFQMDepth. The
// position, the context's quicker-mate fields and the node counter are put back (level 2: the proof-node
// counter as well), so the deepening counts for neither statistics nor defence efforts.
bool LookForQuickerMateLevel1(TChessboard& position);
bool LookForQuickerMateLevel2(TChessboard& position);
// The zugzwang-triangle try of the levels (queen pinning a rook against the Black king, White passes).
bool TryZugzwangTrianglesLevel1(TChessboard& position);
bool TryZugzwangTrianglesLevel2(TChessboard& position, TMove* wanted = nullptr);
