// What the mate searches share: the command-slot poll, the temporary-register probes and
// stores under the board key, the move lists of one side, and the stand-ins of the subsystems that prune and
// order moves under the special heuristics.
//
// Everything here works on the calling thread's position and search context; nothing allocates.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "register/temporary_register.h"

// ---- Node results (the named values: search_skeleton.h) ----------------------------------------------------
inline bool IsMateResult(uint8_t result) { return result >= 1 && result <= 127; }

// Passes of the solve entry (the position's pass byte, m_bySolveKind).
constexpr uint8_t PASS_QUICK = 0;
constexpr uint8_t PASS_HEURISTIC = 1;
constexpr uint8_t PASS_FINAL = 2;

// Room for the moves of one side: a single count byte (at most 255 moves) plus one piece's worth of overrun.
constexpr int MAX_MOVE_LIST_COUNT = 255;
constexpr int MOVE_BUFFER_SIZE = 256 + 32;

inline TSearchState& StateOf(const TChessboard& position) { return position.m_pSearchContext->m_state; }

// ---- Problem fields the searches read (one place, so that the problem object can grow freely) ---------------
inline uint8_t PendingCommand(const TChessProblem& problem) { return problem.m_byCommand.load(std::memory_order_relaxed); }
inline int16_t PendingCommandThread(const TChessProblem& problem)
{
    return problem.m_shCommandThread.load(std::memory_order_relaxed);
}
inline bool IsSafeMode(const TChessboard& position)
{
    return position.m_pProblem != nullptr && position.m_pProblem->m_bSafeMode != 0;
}
inline bool IsDefenceSearch(const TChessboard& position)
{
    return position.m_pProblem != nullptr && position.m_pProblem->m_bDefenceSearch.load(std::memory_order_relaxed) != 0;
}
inline bool IsAnalysingPosition(const TChessboard& position)
{
    return position.m_pProblem != nullptr && position.m_pProblem->m_bAnalysingPosition != 0;
}
// ---- Node count ----
// The problem's node count. A search on one thread adds every node to it at once. A solve on several threads
// would have every thread write that one word at every node; there each thread counts into a batch of its own,
// added to the problem's count every NODE_COUNT_BATCH nodes and when the thread's job ends (FlushNodeCount).
// The drivers that leave the nodes of their probe uncounted take a mark and restore it: the shared count on one
// thread, the thread's own running total on several.
constexpr int64_t NODE_COUNT_BATCH = 4096;
void CountNodeInBatch(TChessProblem& problem);
uint64_t NodeCountMark(const TChessboard& position);
void RestoreNodeCount(const TChessboard& position, uint64_t mark);
// Adds the calling thread's batch to its problem's count; a job of a multithreaded solve calls it before it ends.
void FlushNodeCount();
inline bool CountsNodesInBatch(const TChessboard& position)
{
    return position.m_pSearchContext != nullptr && StateOf(position).m_byThreadCount > 1;
}
inline void CountNode(const TChessboard& position)
{
    if (position.m_pProblem == nullptr)
        return;
    if (CountsNodesInBatch(position))
        CountNodeInBatch(*position.m_pProblem);
    else
        position.m_pProblem->m_nNodeCount.fetch_add(1, std::memory_order_relaxed);
}
inline TAggregatedTemporaryChessboardRegister* ProblemRegister(const TChessboard& position)
{
    return position.m_pProblem != nullptr ? position.m_pProblem->m_pTemporaryRegister : nullptr;
}

// ---- Command slot ---------------------------------------------------------------------------------------------
// The pending command when it is addressed to this thread (thread id -1 or the context's), else 0. Read without
// the spin byte; every decision on it is confirmed under the spin byte.
uint8_t CommandForThread(const TChessboard& position);
// Under the spin byte: a command of at least minCommand is pending and addressed to this thread.
bool ConfirmCommandForThread(const TChessboard& position, uint8_t minCommand);
// A stop for this thread (confirmed) or a stop level of 2 or more.
bool MustLeave(const TChessboard& position);

// What a poll before move k tells its search.
enum class TPollOutcome : uint8_t { Go, Return0, Return1 };
// The searches that poll, by how they carry out a postponement.
enum class TPollKind : uint8_t {
    Node,    // the node search: 1 exactly one ply below the level, the resume byte picks the next move
    Replies, // the reply loop: 0 below the level, no resume byte
    MateInN, // the mate-in-N search: as the node search, without the resume byte
};
// The poll before move k of list (count entries, entered in the per-ply tables of the position's plies): stop,
// postponement (the move just searched placed later, k stepping back, the deferred command written back), pause
// (sleeping 100 ms per look). On Go, k may have changed. The reply loop also polls after its batch (k = count).
// A postponement carried out by the reply loop always has the move before k searched again (behind the next move
// when the placement asks for it and one follows, else in place), since its answer may rest on the abandoned
// subtree. For the other kinds, *incomplete (when given) is set when a postponement was carried out and the
// move before k was not placed later or the resume byte skipped moves: the search is then not complete.
// A Return0 or Return1 caused by a postponement sets the context's postponement mark (see below); *postponed (when
// given) is set when the poll carried a postponement out.
TPollOutcome PollCommandSlot(TChessboard& position, TPollKind kind, TMove* list, int count, int& k,
                             bool* incomplete = nullptr, bool* postponed = nullptr);

// ---- Postponement mark ----------------------------------------------------------------------------------------
// A search that answers because of a postponement (not because it proved anything) marks its context; the
// search that takes the answer, in the same context, takes the mark and treats the move as not settled. The mark
// holds whether or not the command slot still shows the postponement: another thread may have carried it out and
// put the deferred command back meanwhile. While the mark is set nothing is stored in the register.
inline void MarkPostponeInterrupted(TChessboard& position) { StateOf(position).m_bPostponeInterrupted = 1; }
inline bool IsPostponeInterrupted(const TChessboard& position) { return StateOf(position).m_bPostponeInterrupted != 0; }
// Reads and clears the mark.
inline bool TakePostponeInterrupted(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    const bool marked = state.m_bPostponeInterrupted != 0;
    state.m_bPostponeInterrupted = 0;
    return marked;
}
// The move at k came back with the mark (taken by the caller). A postponement still pending for this thread is
// carried out as by the poll before the next move (a search below the level leaves again, marked); once it is
// carried out, here or by another thread, k is the index to search next: the same move again, unless the
// placement put it later (the move now at k comes first) or the resume byte skipped moves (then *incomplete is
// set when given: the skipped moves are not searched).
TPollOutcome PollAfterInterruptedMove(TChessboard& position, TPollKind kind, TMove* list, int count, int& k,
                                      bool* incomplete = nullptr);

// ---- Temporary register under the board key ---------------------------------------------------------------
// The board alone identifies the position (no open en-passant capture, castling rights as the board suggests).
bool CanKeyRegisterByBoard(const TChessboard& position);
// A store now could rest on an interrupted search: a command of 2 or more for this thread, a stop level of 2 or
// more, a cancelled context, or an answer still marked as given because of a postponement.
bool IsStoreForbidden(const TChessboard& position);
// The main table alone (no doubtful sub-register): REG_MATE for a stored mate within 1..matePlies, REG_NO_MATE
// for a stored no-mate over at least noMatePlies, else REG_NOT_FOUND. The move-restriction marker is placed.
uint8_t ProbeMainTable(TChessboard& position, uint16_t matePlies, uint16_t noMatePlies);
// Stores a definite verdict in the main table (marker placed; a full register is thinned first, and nothing
// is stored when it stays full or its capacity is 0). The caller has checked the store conditions.
void StoreVerdict(TChessboard& position, uint16_t plies, bool mate);
// Stores a doubtful no-mate under the position's mask and parameters word.
void StoreDoubtful(TChessboard& position, uint16_t plies);
// The register's bucket count for the plies at the root of a solve, the register's budget taken as
// memRatio percent of the physical memory (asked for only from 23 plies on).
uint32_t RootRegisterBucketCount(uint16_t rootPlies, uint32_t memRatio);

// ---- Move lists ---------------------------------------------------------------------------------------------
// Both lists hold every move or raise ChessException (TOO_MANY_MOVES_MESSAGE) when the count byte cannot.
// White's moves: the evasions when White is in check, else every White piece from a1 to h8.
uint8_t GenerateWhiteMoveList(const TChessboard& position, TMove* moves);
// Black's replies: the evasions when Black is in check, else every Black piece from a1 to h8 and, with a
// move-restriction mode and Black not in check, a pass (from and to the Black king's square).
uint8_t GenerateBlackReplyList(const TChessboard& position, TMove* moves);
// Black's pass move.
inline TMove BlackPassMove(const TChessboard& position)
{
    const uint8_t king = position.BlackKingSquare();
    return MakeMove(king, king, 0);
}
inline bool IsBlackInCheck(const TChessboard& position) { return position.m_chBlackKingChecker >= 0; }
inline bool IsWhiteInCheck(const TChessboard& position) { return position.m_chWhiteKingChecker >= 0; }
inline uint8_t MoveRestrictionMode(const TChessboard& position) { return position.m_byRestrictionMode & 3; }

// Enters a move list as the list of the position's ply.
inline void EnterPlyList(TChessboard& position, TMove* list, int count)
{
    TSearchState& state = StateOf(position);
    state.m_byPlyMoveCount[position.m_wPliesLeft] = static_cast<uint8_t>(count);
    state.m_pPlyMoves[position.m_wPliesLeft] = list;
}
inline void EnterPlyIndex(TChessboard& position, int index)
{
    TSearchState& state = StateOf(position);
    state.m_byPlyTableA[position.m_wPliesLeft] = static_cast<uint8_t>(index);
    state.m_byPlyTableB[position.m_wPliesLeft] = static_cast<uint8_t>(index);
}

// Reports a key move: adds it to the problem's found list and calls the problem's solutions callback (nothing
// without a problem).
void ReportKeyMove(TChessboard& position, const TMove& move);

// Copies the position into its child slot, linked to it, and returns the copy.
inline TChessboard& CopyToChildSlot(TChessboard& position)
{
    TChessboard* child = ChildSlot(position);
    *child = position;
    child->m_pParent = &position;
    return *child;
}

// ---- Stand-ins of subsystems that come later ----------------------------------------------------------------
// Not yet complete: the node candidate filter. With the special heuristics off it keeps every candidate in
// generation order, marks none, never proves a node and never asks for a retry.
struct TFilterResult {
    uint8_t m_byCount;
    uint8_t m_byMarked = 0;
    bool m_bSolved = false;
    bool m_bRetry = false;
};
inline TFilterResult FilterWhiteCandidates(TChessboard&, uint8_t count, TMove*, bool /*shallow*/)
{
    return TFilterResult{count};
}
// The reply orderings live in heuristics/, above this layer: the searches reach them through this table, which
// InstallReplyOrderingHooks fills at start-up. An unset entry keeps every reply in generation order.
// Results: k >= 0 replies to search, -1 doubtful, -2 no mate, -3 repetition.
using TReplyOrderingHook = int (*)(TChessboard& position, int count, TMove* replies);
using TReducedReplyOrderingHook = int (*)(TChessboard& position, int count, TMove* replies, bool withEvaluator);
struct TReplyOrderingHooks {
    TReplyOrderingHook m_pfnFull = nullptr;             // with the cut test (the silent searches)
    TReplyOrderingHook m_pfnLogged = nullptr;           // the same, writing the analysis log
    TReplyOrderingHook m_pfnWithoutEvaluator = nullptr; // no cut test; the FindForcedMate narrowing
    TReplyOrderingHook m_pfnWithoutEvaluatorLogged = nullptr;
    TReplyOrderingHook m_pfnRecording = nullptr;        // the level search: refutations noted, the call goes on
    TReplyOrderingHook m_pfnRecordingLogged = nullptr;
    TReducedReplyOrderingHook m_pfnReduced = nullptr;
};
extern TReplyOrderingHooks ReplyOrderingHooks;

// The entry of the table, or generation order when it is unset.
inline int CallReplyOrdering(TReplyOrderingHook hook, TChessboard& position, uint8_t count, TMove* replies)
{
    return hook != nullptr ? hook(position, count, replies) : count;
}

inline int OrderBlackReplies(TChessboard& position, uint8_t count, TMove* replies)
{
    return CallReplyOrdering(ReplyOrderingHooks.m_pfnFull, position, count, replies);
}
inline int OrderBlackRepliesLogged(TChessboard& position, uint8_t count, TMove* replies)
{
    return CallReplyOrdering(ReplyOrderingHooks.m_pfnLogged, position, count, replies);
}
inline int OrderBlackRepliesWithoutEvaluator(TChessboard& position, uint8_t count, TMove* replies, bool logged)
{
    return CallReplyOrdering(logged ? ReplyOrderingHooks.m_pfnWithoutEvaluatorLogged
                                    : ReplyOrderingHooks.m_pfnWithoutEvaluator,
                             position, count, replies);
}
inline int OrderBlackRepliesRecording(TChessboard& position, uint8_t count, TMove* replies, bool logged)
{
    return CallReplyOrdering(logged ? ReplyOrderingHooks.m_pfnRecordingLogged : ReplyOrderingHooks.m_pfnRecording,
                             position, count, replies);
}
inline int OrderBlackRepliesReduced(TChessboard& position, uint8_t count, TMove* replies, bool withEvaluator)
{
    return ReplyOrderingHooks.m_pfnReduced != nullptr
               ? ReplyOrderingHooks.m_pfnReduced(position, count, replies, withEvaluator)
               : count;
}

// ---- Root preparation hook ----------------------------------------------------------------------------------
// The root preparation of the heuristics lives above this layer (heuristics/): solving/program_setup.cpp installs
// it at start-up. It edits the root's candidates in place and returns their new count; *solved leading moves are
// proven key moves. Without it the solve entry and the root drivers order the root's moves by the one-ply
// look-ahead alone.
using TRootPreparation = int (*)(TChessboard& root, int count, TMove* moves, int* solved);
void InstallRootPreparation(TRootPreparation preparation);
TRootPreparation RootPreparation();
