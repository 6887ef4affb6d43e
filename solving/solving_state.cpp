#include "solving/solving_state.h"

#include <mutex>
#include <set>

#include "core/problem/chess_problem.h"
#include "core/problem/ui_services.h"
#include "platform/sync.h"

namespace {

std::mutex g_csProblemSets;
std::set<uint32_t> g_setBeingSolved;
std::set<uint32_t> g_setBeingStopped;
std::atomic<TChessProblem*> g_pCurrentProblem{nullptr};

} // namespace

TSolvingFlags& SolvingFlags()
{
    static TSolvingFlags flags;
    return flags;
}

void SetCurrentProblem(TChessProblem* problem) { g_pCurrentProblem.store(problem); }

TChessProblem* GetCurrentProblem() { return g_pCurrentProblem.load(); }

void GoToProblemStart(TChessProblem* problem)
{
    SetCurrentProblem(problem);
    if (problem != nullptr && problem->m_pRoot != nullptr) {
        problem->m_pDisplayed = problem->m_pRoot;
        SolvingUi().ShowOnBoard(problem, problem->m_pRoot);
    }
}

void MarkCurrentProblemSolving(bool on)
{
    TChessProblem* problem = GetCurrentProblem();
    if (problem != nullptr)
        MarkProblemSolving(on, problem->m_nProblemId);
}

void MarkProblemSolving(bool on, uint32_t problemId)
{
    {
        std::lock_guard<std::mutex> lock(g_csProblemSets);
        if (on) {
            g_setBeingSolved.insert(problemId);
        } else {
            g_setBeingSolved.erase(problemId);
            g_setBeingStopped.erase(problemId);
        }
    }
    SignalStateChange(); // for the waits for solving to end
    SolvingUi().UpdateMenusAndTools();
}

bool IsCurrentProblemBeingSolved()
{
    TChessProblem* problem = GetCurrentProblem();
    return problem != nullptr && IsProblemBeingSolved(problem->m_nProblemId, false);
}

bool IsProblemBeingSolved(uint32_t problemId, bool markStop)
{
    std::lock_guard<std::mutex> lock(g_csProblemSets);
    if (g_setBeingSolved.count(problemId) == 0)
        return false;
    if (markStop)
        g_setBeingStopped.insert(problemId);
    return true;
}

bool IsProblemBeingStopped(uint32_t problemId)
{
    std::lock_guard<std::mutex> lock(g_csProblemSets);
    return g_setBeingStopped.count(problemId) != 0;
}

bool IsAnyProblemBeingSolved()
{
    std::lock_guard<std::mutex> lock(g_csProblemSets);
    return !g_setBeingSolved.empty();
}

void StopSolving(TChessProblem* problem)
{
    SolvingFlags().m_bRegressionRunning.store(0);
    if (problem == nullptr || !IsProblemBeingSolved(problem->m_nProblemId, true))
        return;
    problem->ResumeCommands();
    problem->m_bStoppedByUser = 1;
    problem->PostStopToAll();
}
