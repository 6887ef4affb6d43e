#include "heuristics/quick_refutation.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/candidate_cuts.h"
#include "heuristics/cut_test.h"
#include "platform/sync.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/node_search.h"
#include "search/search_support.h"

// The search reads the registers but stores nothing in them: its "mate" rests on the horizon rule and its
// "no mate" on the depth of the probe, not on the plies left, so neither is a verdict the register may keep.

namespace {

bool StopPending(const TChessboard& position)
{
    return StateOf(position).m_byStopLevel.load(std::memory_order_relaxed) >= 2 ||
           CommandForThread(position) >= CMD_STOP;
}

// Waits out a pause addressed to this thread; true when a postponement or a stop is pending instead.
bool PollForQuickSearch(const TChessboard& position)
{
    for (;;) {
        const uint8_t command = CommandForThread(position);
        if (command >= CMD_POSTPONE || StopPending(position))
            return true;
        if (command != CMD_PAUSE && StateOf(position).m_byStopLevel.load(std::memory_order_relaxed) == 0)
            return false;
        SleepMilliseconds(100);
    }
}

// What the precalculated data and the temporary register tell of a White-to-move node: QR_MATE, QR_NO_MATE,
// QR_DOUBTFUL, or 255 when they tell nothing.
uint8_t LookUpWhiteNode(TChessboard& p)
{
    const TChessProblem* problem = p.m_pProblem;
    if ((p.m_shSetupFlags & SETUP_PRECALCULATED_DATA) && (problem == nullptr || problem->m_bDefenceSearch == 0) &&
        IsFreeOfCastlingAndEnPassant(p)) {
        const uint16_t plies = ReadPrecalculatedPlies(p, SearchHooks.m_pfnGetGlobalRegisterForSearch);
        if (plies != PRECALCULATED_PLIES_UNKNOWN)
            return plies == 0 || plies > p.m_wPliesLeft ? QR_NO_MATE : QR_MATE;
    }
    if (p.m_wPliesAtRoot >= 10 && p.m_wPliesLeft >= 3 && CanKeyRegisterByBoard(p)) {
        switch (ProbeMainTable(p, p.m_wPliesLeft, p.m_wPliesLeft)) {
        case REG_MATE: return QR_MATE;
        case REG_NO_MATE: return QR_DOUBTFUL; // the register's no-mate answers the probe as doubtful
        default: break;
        }
    }
    return 255;
}

} // namespace

uint8_t QuickRefutationWhiteNode(TChessboard& p, uint16_t depth)
{
    TSearchState& state = StateOf(p);
    state.ProbeDepth = depth;
    const uint8_t known = LookUpWhiteNode(p);
    if (known != 255)
        return known;

    // Not yet complete: the FindForcedMate candidate class of deep probes is not built; every White move is a
    // candidate (the search only grows).
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    uint8_t count = GenerateWhiteMoveList(p, moves);
    if (depth > 3)
        count = OrderRootWhiteMoves(p, count, moves);
    uint8_t keySquare = 255;
    if (p.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) {
        keySquare = FindKeyWhiteFigure(p).m_bySquare;
        if (state.m_byKeyFigureSquare < 64)
            state.CurrentKeyFigureSquare = keySquare;
    }
    const uint16_t plies = p.m_wPliesLeft;
    const int16_t searchPlies = p.m_pProblem != nullptr ? p.m_pProblem->m_shSearchPlies : 0;
    bool made = false;
    bool doubtful = false;
    bool postponed = false;
    uint16_t level = 0;
    for (int k = 0; k < count; ++k) {
        if (PollForQuickSearch(p))
            return QR_STOPPED;
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[k];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        made = true;
        uint16_t repeated = 0;
        if (IsRepetitionAfterWhiteMove(child, plies, &repeated) && repeated > 0 &&
            static_cast<int>(repeated) <= searchPlies) {
            postponed = true;
            level = std::max(level, repeated);
            continue;
        }
        if (CutWhiteCandidate(p, child, keySquare).m_bCut) {
            doubtful = true;
            continue;
        }
        const uint8_t r = QuickRefutationBlackNode(child, static_cast<uint16_t>(depth - 1));
        if (r == QR_MATE)
            return QR_MATE;
        if (r == QR_DOUBTFUL) {
            doubtful = true;
        } else if (r == QR_STOPPED) {
            if (CommandForThread(p) >= CMD_POSTPONE)
                return QR_STOPPED;
            if (StopPending(p)) {
                if (plies + 1 < POSITION_STACK_SIZE)
                    state.m_wPlyMoveIndex[plies + 1] = p.m_wPliesAtRoot;
                return QR_STOPPED;
            }
            postponed = true;
            level = std::max(level, state.m_wPlyMoveIndex[plies]);
        }
    }
    if (!made)
        return QR_NO_MATE;
    if (postponed) {
        if (level > plies) {
            if (plies + 1 < POSITION_STACK_SIZE)
                state.m_wPlyMoveIndex[plies + 1] = level;
            return QR_STOPPED;
        }
        doubtful = true;
    }
    return doubtful ? QR_DOUBTFUL : QR_NO_MATE;
}

uint8_t QuickRefutationBlackNode(TChessboard& b, uint16_t depth)
{
    TSearchState& state = StateOf(b);
    state.ProbeDepth = depth;
    while (state.m_byStopLevel.load(std::memory_order_relaxed) != 0) {
        if (StopPending(b))
            return QR_MATE;
        SleepMilliseconds(10);
    }
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateBlackReplyList(b, replies);
    const uint16_t plies = b.m_wPliesLeft;
    bool legal = false;
    for (int k = 0; k < count; ++k) {
        if (PollForQuickSearch(b))
            return QR_STOPPED;
        TChessboard& child = CopyToChildSlot(b);
        TMove reply = replies[k];
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made == 255)
            return QR_NO_MATE;
        legal = true;
        if (HasWhiteMateInOne(child))
            continue;
        if (depth < 2) {
            // At the horizon only the cut test can speak for Black: the reply counts as mated otherwise.
            const uint8_t cut = HeuristicCutTest(child);
            if (cut == QR_DOUBTFUL || cut == QR_NO_MATE)
                return cut;
            continue;
        }
        if (child.m_wPliesAtRoot >= 10 && child.m_wPliesLeft >= 3 && CanKeyRegisterByBoard(child)) {
            const uint8_t stored = ProbeMainTable(child, static_cast<uint16_t>(depth - 1), child.m_wPliesLeft);
            if (stored == REG_MATE)
                continue;
            if (stored == REG_NO_MATE)
                return QR_DOUBTFUL;
        }
        const uint8_t r = QuickRefutationWhiteNode(child, static_cast<uint16_t>(depth - 1));
        if (r == QR_MATE)
            continue;
        if (r == QR_STOPPED) {
            if (CommandForThread(b) >= CMD_POSTPONE || StopPending(b))
                return QR_STOPPED;
            if (state.m_wPlyMoveIndex[plies] <= plies)
                return QR_DOUBTFUL;
            if (plies + 1 < POSITION_STACK_SIZE)
                state.m_wPlyMoveIndex[plies + 1] = state.m_wPlyMoveIndex[plies];
            return QR_STOPPED;
        }
        return r;
    }
    if (legal)
        return QR_MATE;
    return IsBlackInCheck(b) ? QR_MATE : QR_NO_MATE;
}

void InstallQuickRefutationHook() { SearchHooks.m_pfnQuickRefutationWhiteNode = &QuickRefutationWhiteNode; }
