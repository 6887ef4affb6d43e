// The pieces every search loop is built from: the node result, the guard of the special-heuristics mask, the
// walk over Black's replies, the retry of a move whose answer came back because of a postponement, the posting
// of a node's own stop, and the progress report.
//
// All of it is inline (templates and lambdas for the loops): nothing here allocates, locks or calls through a
// pointer on the way through a node, except the progress callback the user interface installed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "search/search_support.h"

// ---- Node result (one byte; the temporary register and the solved-problems records store the same values) ----
// A node search answers one of these, a mate count (1..127, see IsMateResult) or, for a repetition that reaches
// above, another value of NR_FFM_END or below read as a signed byte (see the repetition-ply table).
enum TNodeResult : uint8_t {
    NR_NO_MATE = 0,
    NR_MATE = 1,
    NR_FFM_END = 252,    // end of FindForcedMate depth; the solve entry's early answer
    NR_REPETITION = 253, // the answer depends on a position above (see the repetition-ply table)
    NR_NO_ENTRY = 254,   // passed on: nothing known
    NR_DOUBTFUL = 255,
};

// The fan-outs' own answer (no node result): the caller searches the moves itself.
constexpr uint8_t NR_NOT_SPLIT = 128;

// ---- Special-heuristics mask ------------------------------------------------------------------------------------
// Saves the position's mask and parameters word; puts both back when it goes out of scope.
class TSpecialHeuristicsGuard {
public:
    explicit TSpecialHeuristicsGuard(TChessboard& position)
        : m_position(position), m_dwMask(position.m_dwSpecialHeuristics), m_dwParams(position.m_dwHeurParams)
    {
    }
    ~TSpecialHeuristicsGuard() { Restore(); }
    TSpecialHeuristicsGuard(const TSpecialHeuristicsGuard&) = delete;
    TSpecialHeuristicsGuard& operator=(const TSpecialHeuristicsGuard&) = delete;

    uint32_t SavedMask() const { return m_dwMask; }
    // Puts mask in force, with its parameters word.
    void Set(uint32_t mask)
    {
        m_position.m_dwSpecialHeuristics = mask;
        m_position.m_dwHeurParams = m_position.ComputeHeurParams();
    }
    void Restore()
    {
        m_position.m_dwSpecialHeuristics = m_dwMask;
        m_position.m_dwHeurParams = m_dwParams;
    }

private:
    TChessboard& m_position;
    const uint32_t m_dwMask;
    const uint32_t m_dwParams;
};

// An edge pass: the search in its scope runs with mask in force and the edge-pass byte set, one edge pass deeper.
// Mask, parameters word, edge-pass byte and nesting are put back on scope exit.
class TEdgePassGuard {
public:
    TEdgePassGuard(TChessboard& position, uint32_t mask)
        : m_state(StateOf(position)), m_heuristics(position), m_byEdgePass(m_state.m_bEdgePass)
    {
        ++m_state.m_byEdgePassNesting;
        position.m_dwSpecialHeuristics = mask;
        m_state.m_bEdgePass = 1;
        position.m_dwHeurParams = position.ComputeHeurParams();
    }
    ~TEdgePassGuard()
    {
        --m_state.m_byEdgePassNesting;
        m_state.m_bEdgePass = m_byEdgePass;
    }
    TEdgePassGuard(const TEdgePassGuard&) = delete;
    TEdgePassGuard& operator=(const TEdgePassGuard&) = delete;

private:
    TSearchState& m_state;
    TSpecialHeuristicsGuard m_heuristics;
    const uint8_t m_byEdgePass;
};

// ---- Black's replies --------------------------------------------------------------------------------------------
// How a walk over Black's replies ended.
struct TReplyWalk {
    enum TEnd : uint8_t {
        Complete, // every reply was made or refused by the rules, and the visitor took every one made
        Escaped,  // a reply was made with the verdict that White can no longer mate (the visitor never saw it)
        Stopped,  // the visitor stopped the walk
    };
    TEnd m_end = Complete;
    bool m_bMade = false; // some reply was made (an escaping one counts)

    // Every made reply passed and one was made, or none could be made and Black is in check (mated).
    bool AllPassed(const TChessboard& position) const
    {
        return m_end == Complete && (m_bMade || IsBlackInCheck(position));
    }
};

// Makes each reply of the list (count entries) on the position's child slot, in order, and hands the position
// after it and the made move to the visitor: bool visitor(TChessboard& after, const TMove& reply), false to stop.
// Replies for which skip(reply) is true are passed over unmade, and so are those the rules refuse; a reply made
// with the verdict that White can no longer mate ends the walk as Escaped. LegalityKnown: the list holds legal
// moves only (the make-move routine skips its legality test).
template <bool LegalityKnown = false, class TSkip, class TVisitor>
inline TReplyWalk WalkBlackReplyListExcept(TChessboard& position, const TMove* replies, int count, TSkip&& skip,
                                           TVisitor&& visitor)
{
    TReplyWalk walk;
    // The child slot of the position (the visitor's searches use the slots below it).
    TChessboard& after = *ChildSlot(position);
    for (int i = 0; i < count; ++i) {
        if (skip(replies[i]))
            continue;
        after = position;
        after.m_pParent = &position;
        TMove reply = replies[i];
        const uint8_t made = after.MakeBlackMove(&reply, LegalityKnown);
        if (made == 0)
            continue;
        walk.m_bMade = true;
        if (made & 0x80) {
            walk.m_end = TReplyWalk::Escaped;
            return walk;
        }
        if (!visitor(after, reply)) {
            walk.m_end = TReplyWalk::Stopped;
            return walk;
        }
    }
    return walk;
}

// The same with no reply passed over.
template <bool LegalityKnown = false, class TVisitor>
inline TReplyWalk WalkBlackReplyList(TChessboard& position, const TMove* replies, int count, TVisitor&& visitor)
{
    return WalkBlackReplyListExcept<LegalityKnown>(
        position, replies, count, [](const TMove&) { return false; }, visitor);
}

// The same over Black's reply list (GenerateBlackReplyList).
template <class TVisitor>
inline TReplyWalk WalkBlackReplies(TChessboard& position, TVisitor&& visitor)
{
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    return WalkBlackReplyList(position, replies, count, visitor);
}

// Black to move: every Black reply is made on the next stack slot and the position after it must pass the test.
// A reply made with the verdict that White can no longer mate fails at once. True when every made reply passed
// and one was made, or when none could be made and Black is in check (Black is mated).
template <class TTest>
inline bool DoAllBlackRepliesPass(TChessboard& position, TTest&& test)
{
    return WalkBlackReplies(position, [&test](TChessboard& after, const TMove&) { return test(after); })
        .AllPassed(position);
}

// ---- Postponement and stop --------------------------------------------------------------------------------------
// What a loop does with its move at k once the move's search has come back.
enum class TRetry : uint8_t {
    Settled, // the answer was not given because of a postponement: it stands
    Again,   // k stepped back: the loop's next turn searches the move now following (the same one, or the one the
             // placement put first)
    Return0, // the loop's search leaves with 0 (a stop, or a postponement below its level)
    Return1, // the loop's search leaves with 1 (a postponement exactly one ply below its level)
};
// Takes the context's postponement mark; when it was set, carries a postponement still pending out as the poll
// after the move at k does (PollAfterInterruptedMove, *skipped as its *incomplete).
inline TRetry RetryIfInterrupted(TChessboard& position, TPollKind kind, TMove* list, int count, int& k,
                                 bool* skipped = nullptr)
{
    if (!TakePostponeInterrupted(position))
        return TRetry::Settled;
    switch (PollAfterInterruptedMove(position, kind, list, count, k, skipped)) {
    case TPollOutcome::Go:
        --k;
        return TRetry::Again;
    case TPollOutcome::Return1:
        return TRetry::Return1;
    case TPollOutcome::Return0:
        break;
    }
    return TRetry::Return0;
}

// Posts a stop for the node's own thread, retrying while the command slot refuses it, and marks the stop as the
// thread's own. False (nothing posted) when the search must leave meanwhile.
inline bool PostOwnStop(TChessboard& node)
{
    TSearchState& state = StateOf(node);
    while (!node.m_pProblem->PostCommand(CMD_STOP, state.m_shThreadId)) {
        if (MustLeave(node))
            return false;
        YieldTimeSlice();
    }
    state.m_bOwnStopPosted = 1;
    return true;
}

// ---- Handed-over moves ----------------------------------------------------------------------------------------
// A level fan-out hands a worker the moves it is to search in its state; the worker's search takes them (at most
// 255) into its own list once and clears the hand-over. The number taken, or -1 when nothing was handed over.
inline int TakeHandedOverMoves(TSearchState& state, TMove* moves)
{
    if (state.m_byHandedOverState == 0)
        return -1;
    state.m_byHandedOverState = 0;
    const int count = std::min<int>(state.m_wHandedOverCount, 255);
    std::memcpy(moves, state.m_pHandedOverMoves, sizeof(TMove) * static_cast<size_t>(count));
    return count;
}

// ---- Progress ---------------------------------------------------------------------------------------------------
// Hands the position to the installed progress callback (if any) and notes the time of the report in state (a
// root worker shows the shared root and notes the time in its own context).
inline void ReportSearchProgress(TChessboard& position, TSearchState& state)
{
    if (TProgressCallback callback = GetProgressCallback(); callback != nullptr) {
        callback(&position, nullptr);
        state.m_qwLastProgressTick = TickCount64();
    }
}
inline void ReportSearchProgress(TChessboard& position) { ReportSearchProgress(position, StateOf(position)); }
