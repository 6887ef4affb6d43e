#include "solving/start_solving.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "register/temporary_register.h"
#include "solving/black_defence.h"
#include "solving/engine_move.h"
#include "solving/full_solution.h"
#include "solving/mate_from_position.h"
#include "solving/progress_reports.h"
#include "solving/solving_state.h"
#include "core/problem/ui_services.h"

namespace {

struct TThreadStart {
    TSolvingThreadRoutine m_pfnRoutine;
    int32_t m_nPriority;
};

void* SolvingThreadMain(void* argument)
{
    std::unique_ptr<TThreadStart> start(static_cast<TThreadStart*>(argument));
    if (start->m_nPriority < 0) {
        // Below-normal priorities lower the thread's own scheduling priority (raising needs privileges).
        const int nice = std::min(19, -start->m_nPriority);
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
    }
    try {
        start->m_pfnRoutine();
    } catch (...) {
        // The routines catch their own failures; nothing may end the process from a solving thread.
    }
    SolvingFlags().m_nRunningSolvingThreads.fetch_sub(1);
    SignalStateChange();
    return nullptr;
}

// The largest odd number not above the plies.
uint32_t LargestOddNotAbove(uint32_t plies) { return plies == 0 ? 0 : ((plies & 1) ? plies : plies - 1); }

} // namespace

TSolvingThreadRoutines& SolvingThreadRoutines()
{
    static TSolvingThreadRoutines routines{&SolveProblemThreadProc, &AnalysePositionThreadProc,
                                           &BlackDefenceThreadProc, &EngineMoveThreadProc};
    return routines;
}

size_t SolvingThreadStackSize(uint32_t plies) { return std::max<size_t>(1 << 20, size_t{2048} * plies); }

bool StartSolvingThread(TSolvingThreadRoutine routine, uint32_t plies, int32_t priority)
{
    if (routine == nullptr)
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, SolvingThreadStackSize(plies));
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* start = new TThreadStart{routine, priority};
    SolvingFlags().m_nRunningSolvingThreads.fetch_add(1);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &SolvingThreadMain, start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        SolvingFlags().m_nRunningSolvingThreads.fetch_sub(1);
        delete start;
        return false;
    }
    return true;
}

// The ends of solving threads and the changes of the problem sets are signalled; a wait for them looks again
// at least this often.
constexpr uint32_t SOLVING_RECHECK_MS = 15;

void WaitForSolvingThreads()
{
    AwaitState(SOLVING_RECHECK_MS,
               [] { return SolvingFlags().m_nRunningSolvingThreads.load() <= 0 && !IsAnyProblemBeingSolved(); });
}

void StartSolving(bool allSolutions)
{
    TSolvingFlags& flags = SolvingFlags();
    TSolvingUi& ui = SolvingUi();
    TChessProblem* problem = GetCurrentProblem();
    if (problem == nullptr || problem->m_pRoot == nullptr)
        return;
    TChessboard* displayed = problem->m_pDisplayed != nullptr ? problem->m_pDisplayed : problem->m_pRoot;

    // 1. A stop in progress.
    if (IsProblemBeingStopped(problem->m_nProblemId))
        return;
    // 2. Main-variant pause.
    if (flags.m_nMainVariantMode.load() == 2) {
        flags.m_nMainVariantMode.store(1);
        if (displayed->m_wPliesLeft == 0) {
            flags.m_nMainVariantMode.store(0);
            if (flags.m_nAnimationState.load() > 1)
                flags.m_nAnimationState.store(1);
            ui.UpdateMenusAndTools();
            ui.RepaintMainWindow();
            return;
        }
        ui.RepaintMainWindow();
    } else if (flags.m_nAnimationState.load() > 1) {
        flags.m_nAnimationState.store(1);
        ui.UpdateMenusAndTools();
        ui.RepaintMainWindow();
        return;
    }
    // 3. A pending search of this problem.
    if (IsCurrentProblemBeingSolved()) {
        ui.ShowMessage(L"Search for solution of the current problem is pending", L"Information",
                       TMessageIcon::Information);
        return;
    }
    // 4. Not yet complete: leaving the position-edit mode validates the start position in the user interface,
    // which is not built; the solving driver checks the start position in any case.
    flags.m_bPositionEditMode.store(0);

    // 5. The routine.
    TSolvingThreadRoutines& routines = SolvingThreadRoutines();
    TSolvingThreadRoutine routine = nullptr;
    uint32_t plies = 0;
    bool marked = false;
    if (problem->m_nKind == PK_ENGINE_GAME) {
        routine = routines.m_pfnEngineMove;
        plies = LargestOddNotAbove(problem->m_nStipulationPlies);
    } else if (displayed == problem->m_pRoot) {
        MarkCurrentProblemSolving(true);
        marked = true;
        ui.RepaintMainWindow();
        problem->m_nForcedSolveMode = allSolutions ? SM_ALL_KEYS : SM_FIRST_KEY;
        const uint32_t perLevel = flags.m_nThreadsPerLevel.load();
        problem->m_nThreadsOverride = static_cast<uint8_t>(std::min<uint32_t>(perLevel, 255));
        flags.m_pProblemBeingSolved.store(problem);
        if (Settings()->m_bClearRegisterOnStartSolving != 0 && flags.m_bKeepRegisterRequest.load() == 0 &&
            problem->m_pTemporaryRegister != nullptr) {
            flags.m_bRegisterClearing.store(1);
            SetStatusText(L"Removing temporary data from memory...\n(the option to clear this data on start solving "
                          L"is on)");
            problem->m_pTemporaryRegister->Clear(0, false);
            flags.m_bRegisterClearing.store(0);
        }
        flags.m_bSetupPending.store(1);
        SleepMilliseconds(10);
        routine = routines.m_pfnSolveProblem;
        plies = LargestOddNotAbove(problem->m_nStipulationPlies);
    } else if (displayed->m_wPliesLeft & 1) {
        AwaitState(SOLVING_RECHECK_MS, [] { return !IsCurrentProblemBeingSolved(); });
        MarkCurrentProblemSolving(true);
        marked = true;
        ui.RepaintMainWindow();
        problem->m_nSolveMode = static_cast<uint8_t>((problem->m_nSolveMode & ~3) | (allSolutions ? 2 : 1));
        displayed->m_wPliesAtRoot = displayed->m_wPliesLeft;
        routine = routines.m_pfnAnalysePosition;
        plies = displayed->m_wPliesLeft;
    } else if (displayed->m_wPliesLeft == 0) {
        return;
    } else {
        MarkCurrentProblemSolving(true);
        marked = true;
        ui.RepaintMainWindow();
        flags.m_bQuickDefence.store(allSolutions ? 0 : 1);
        routine = routines.m_pfnBlackDefence;
        plies = displayed->m_wPliesAtRoot;
    }

    // 6. The thread. A routine that is not available (not built yet) or a thread that cannot be created
    // starts nothing, and the problem leaves the problem sets again.
    if (!StartSolvingThread(routine, plies, problem->m_nThreadPriority)) {
        flags.m_bSetupPending.store(0);
        if (marked)
            MarkCurrentProblemSolving(false);
        if (routine != nullptr)
            ui.ShowMessage(L"The solving thread could not be started.", L"An error occurred", TMessageIcon::Warning);
    }
}
