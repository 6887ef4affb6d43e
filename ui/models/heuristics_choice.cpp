#include "ui/models/heuristics_choice.h"

#include <condition_variable>
#include <mutex>

#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_settings.h"
#include "core/problem/ui_services.h"
#include "core/rules/chessboard.h"
#include "platform/system.h"
#include "search/root_drivers.h"
#include "solving/solving_state.h"

namespace {

struct TChoiceState {
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_bBusy = false;
    THeuristicSettings m_stored; // valid while its sign byte is not 0
    uint64_t m_qwOpenTick = 0;
};

TChoiceState& State()
{
    static TChoiceState state;
    return state;
}

} // namespace

int ChooseHeuristics(TChessboard& position, const TShowHeuristicsDialog& show)
{
    TChoiceState& state = State();
    {
        std::unique_lock<std::mutex> lock(state.m_mutex);
        state.m_free.wait(lock, [&state] { return !state.m_bBusy; });
        if (!state.m_stored.IsEmpty()) {
            const THeuristicSettings stored = state.m_stored;
            lock.unlock();
            RestoreSolveSettings(stored, position);
            return 1;
        }
        state.m_bBusy = true;
    }
    TChessProblem* problem = position.m_pProblem;
    const uint32_t problemId = problem != nullptr ? problem->m_nProblemId : 0;
    TSolvingUi& ui = SolvingUi();
    ui.SetElapsedTimer(problemId, false);
    ui.UpdateBusyIcon(-1);

    const uint64_t start = TickCount64();
    int result = 2;
    try {
        result = show(position);
    } catch (...) {
        result = 2;
    }
    SolvingFlags().m_nDialogTimeMs.fetch_add(TickCount64() - start);

    {
        std::lock_guard<std::mutex> lock(state.m_mutex);
        if (result == 1)
            CaptureSolveSettings(state.m_stored, position, problem != nullptr && problem->m_bAnalysingPosition != 0);
        state.m_bBusy = false;
    }
    state.m_free.notify_all();
    ui.UpdateBusyIcon(1);
    ui.SetElapsedTimer(problemId, true);
    return result;
}

void InvalidateStoredHeuristicsChoice()
{
    std::lock_guard<std::mutex> lock(State().m_mutex);
    State().m_stored = THeuristicSettings();
    SolvingFlags().m_nDialogTimeMs.store(0);
}

bool HasStoredHeuristicsChoice()
{
    std::lock_guard<std::mutex> lock(State().m_mutex);
    return !State().m_stored.IsEmpty();
}

void HeuristicsDialogOpened(TChessboard& position)
{
    State().m_qwOpenTick = TickCount64();
    if (position.m_pProblem != nullptr)
        position.m_pProblem->m_bHeuristicsDialogOpen = 1;
}

void HeuristicsDialogClosed(TChessboard& position)
{
    HeuristicsDialogMs.exchange(TickCount64() - State().m_qwOpenTick);
    if (position.m_pProblem != nullptr)
        position.m_pProblem->m_bHeuristicsDialogOpen = 0;
}
