#include "solving/solving_driver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "core/problem/chess_problem.h"
#include "core/rules/locks.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "core/problem/settings.h"
#include "core/texts/solution_texts.h"
#include "core/texts/text_utils.h"
#include "platform/system.h"
#include "problems/problem_editing.h"
#include "problems/sort_indications.h"
#include "register/temporary_register.h"
#include "search/progress_texts.h"
#include "search/root_drivers.h"
#include "search/solve_entry.h"
#include "heuristics/predefined_variants.h"
#include "heuristics/problem_probes.h"
#include "solving/solved_problems.h"
#include "solving/solving_state.h"
#include "heuristics/start_position_check.h"
#include "solving/thread_utilities.h"
#include "core/problem/ui_services.h"

namespace {

// ---- Key-move exchange slots ----

TKeyMoveExchangeSlot g_keyMoveSlots[KEY_MOVE_SLOT_COUNT];
std::atomic<uint64_t> g_nKeyMoveSlotsInUse{0};

// Takes a free slot, or null when all four are in use.
TKeyMoveExchangeSlot* TakeKeyMoveSlot()
{
    while (g_nKeyMoveSlotsInUse.load() < KEY_MOVE_SLOT_COUNT) {
        for (TKeyMoveExchangeSlot& slot : g_keyMoveSlots) {
            if (ExchangeByte(slot.m_bBusy, 1) == 0) {
                slot.m_byReserved.store(0);
                slot.m_byPublished.store(0);
                g_nKeyMoveSlotsInUse.fetch_add(1);
                return &slot;
            }
        }
    }
    return nullptr;
}

// Gives the problem's slot back when it leaves the driver, however it leaves.
struct TKeyMoveSlotGuard {
    TChessProblem& m_problem;
    ~TKeyMoveSlotGuard() { Release(); }
    void Release()
    {
        TKeyMoveExchangeSlot* slot = m_problem.m_pSharedKeyMoves;
        if (slot == nullptr)
            return;
        m_problem.m_pSharedKeyMoves = nullptr;
        g_nKeyMoveSlotsInUse.fetch_sub(1);
        ExchangeByte(slot->m_bBusy, 0);
    }
};

// ---- Time-limit watchdog: runs beside one attempt of the engine ----

class TTimeLimitWatchdog {
public:
    TTimeLimitWatchdog(TChessProblem& problem, uint64_t startTick, const std::atomic<uint64_t>* dialogTimeMs,
                       bool& timeLimitHit)
        : m_problem(problem), m_qwStartTick(startTick), m_pDialogTimeMs(dialogTimeMs), m_bTimeLimitHit(timeLimitHit)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~TTimeLimitWatchdog() { Stop(); }
    TTimeLimitWatchdog(const TTimeLimitWatchdog&) = delete;
    TTimeLimitWatchdog& operator=(const TTimeLimitWatchdog&) = delete;

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_condition.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool IsTimeUp() const
    {
        const int32_t limit = SolvingFlags().m_nSolvingTimeLimit.load();
        if (limit < 0)
            return false;
        const uint64_t dialog = m_pDialogTimeMs != nullptr ? m_pDialogTimeMs->load() : 0;
        const uint64_t elapsed = TickCount64() - m_qwStartTick;
        if (elapsed < dialog || elapsed - dialog <= static_cast<uint64_t>(limit) * 1000)
            return false;
        if (m_problem.m_bHeuristicsDialogOpen != 0)
            return false;
        const bool pausePending = m_problem.m_byCommand.load() == CMD_PAUSE &&
                                  m_problem.m_shCommandThread.load() == CMD_ALL_THREADS;
        return !pausePending;
    }

    void Run()
    {
        bool timedOut = false;
        bool timeUp = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_bStop) {
            if (IsTimeUp()) {
                timeUp = true;
                break;
            }
            timedOut = !m_condition.wait_for(lock, std::chrono::seconds(1), [this] { return m_bStop; });
        }
        if (timeUp && timedOut) {
            m_bTimeLimitHit = true;
            m_problem.PostCommand(CMD_STOP, CMD_ALL_THREADS);
        }
    }

    TChessProblem& m_problem;
    const uint64_t m_qwStartTick;
    const std::atomic<uint64_t>* m_pDialogTimeMs;
    bool& m_bTimeLimitHit; // written by the watchdog thread before it ends, read after the join
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_bStop = false;
    std::thread m_thread;
};

// A user's stop waits while the start position is checked and endgame data are loaded.
struct TStopResponsiveGuard {
    TChessProblem& m_problem;
    uint8_t m_bySaved;
    explicit TStopResponsiveGuard(TChessProblem& problem)
        : m_problem(problem), m_bySaved(problem.m_bStopResponsive.exchange(0))
    {
    }
    ~TStopResponsiveGuard() { m_problem.m_bStopResponsive.store(m_bySaved); }
};

bool IsStopForAllPending(const TChessProblem& problem)
{
    return problem.m_byCommand.load() == CMD_STOP && problem.m_shCommandThread.load() == CMD_ALL_THREADS;
}

int CountMen(const TChessboard& position)
{
    int men = 0;
    for (uint8_t code : position.m_board)
        men += code != EMPTY;
    return men;
}

// The problem's sort indications for the solve (stored ones, main variant or all variants in front).
void PrepareSortIndications(TChessProblem& problem)
{
    problem.m_SortIndications = TSortIndicationSet();
    const uint8_t mode = problem.m_nMainVariantAsSortIndications;
    const TVariant* main = FindMainVariant(problem);
    if (mode == 1 && main != nullptr)
        AddVariantToSortIndications(problem.m_SortIndications, *main);
    else if (mode == 2)
        for (const auto& [name, variant] : problem.m_mapVariants)
            AddVariantToSortIndications(problem.m_SortIndications, variant);
    for (const auto& [number, items] : problem.m_FileSortIndications.m_mapItems)
        for (const TSortIndicationItem& item : items)
            AddSortIndication(problem.m_SortIndications, item);
}

std::string MoveListText(const TMoveList& moves, const TChessboard& start)
{
    std::string text;
    for (size_t i = 0; i < moves.Size(); ++i) {
        const TMove& move = *moves.Item(i);
        if (i > 0)
            text += ", ";
        if (move.from >= 64 || move.to >= 64)
            continue;
        const uint8_t moving = start.m_board[move.from];
        const bool capture = (start.m_board[move.to] & BLACK) != 0 ||
                             ((moving & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to));
        char buffer[MOVE_TEXT_SIZE];
        text += MoveToText(move, buffer, moving, capture);
    }
    return text;
}

// One attempt of the engine on the start position: with two or more threads the root driver (the windowed one
// when a window is given), else the solve entry on this thread. threads := the
// thread count the engine ran with. The answer as a signed byte: 0 or 1, 127 (a required heuristic is missing),
// or -N for a request to run with N threads.
int8_t RunEngine(TChessProblem& problem, TChessboard& start, TMoveList& keys, bool window, bool permission,
                 uint32_t& threads)
{
    // The setting LogMoves chooses the logging solve entry and root drivers.
    const bool logged = problem.m_settings.m_bLogMoves != 0;
    TRootChessboard* root = problem.m_nThreads > 1 ? problem.GetMultiThreadRoot() : nullptr;
    if (root != nullptr && root == &start && root->m_wThreadCount > 1) {
        threads = root->m_wThreadCount;
        const uint16_t plies = problem.m_nStipulationPlies;
        const uint8_t allow = permission ? 1 : 0;
        if (logged)
            return window ? SolveFirstMovesInThreadsInteractiveLogged(*root, plies, keys, allow)
                          : SolveFirstMovesInThreadsLogged(*root, plies, keys, allow);
        if (window)
            return SolveFirstMovesInThreadsInteractive(*root, plies, keys, allow);
        return SolveFirstMovesInThreads(*root, plies, keys, allow);
    }
    threads = 1;
    const bool clear = problem.m_settings.m_bClearRegisterOnStartSolving != 0;
    return static_cast<int8_t>(
        logged ? FindMateInPliesLogged(start, problem.m_nStipulationPlies, &keys, false, permission, clear, false, true, 1)
               : FindMateInPlies(start, problem.m_nStipulationPlies, &keys, false, permission, clear, false, true, 1));
}

// printf-style text of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char buffer[512];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    if (length <= 0) {
        // an encoding error leaves the text empty
    } else if (static_cast<size_t>(length) < sizeof buffer) {
        text.assign(buffer, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<size_t>(length));
    }
    va_end(copy);
    return text;
}

std::atomic<uint8_t> g_bRegressionLogFailed{0};

std::mutex g_csLastSolveReport;
TSolveReport g_lastSolveReport;

void PublishSolveReport(TSolveReport report)
{
    std::lock_guard<std::mutex> lock(g_csLastSolveReport);
    report.m_nSerial = g_lastSolveReport.m_nSerial + 1;
    g_lastSolveReport = std::move(report);
}

TMoveList SolveProblemSteps(TChessProblem& problem, const TSolveProblemArgs& args, TSolveProblemResult& result);

} // namespace

uint64_t KeyMoveSlotsInUse() { return g_nKeyMoveSlotsInUse.load(); }

std::string SolvingModeText(uint8_t solveMode, size_t threads)
{
    std::string text;
    if (solveMode == 1 || solveMode == 5)
        text = "SnglSolution,";
    else if (solveMode == 2 || solveMode == 6)
        text = "AllSolutions,";
    return text + Format("%2zdthrd(s)", threads);
}

bool WriteRegressionTestLog(const std::string& line)
{
    FILE* file = std::fopen(REGRESSION_LOG_NAME, "a");
    bool written = file != nullptr;
    if (file != nullptr) {
        written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
        written = std::fclose(file) == 0 && written;
    }
    if (!written)
        g_bRegressionLogFailed.store(1);
    return written;
}

bool RegressionLogFailed() { return g_bRegressionLogFailed.load() != 0; }

void ResetRegressionLogFailure() { g_bRegressionLogFailed.store(0); }

TSolveReport LastSolveReport()
{
    std::lock_guard<std::mutex> lock(g_csLastSolveReport);
    return g_lastSolveReport;
}

std::string RegressionFailureLine(const TChessProblem& problem, bool mirrored, size_t threads, const std::string& text)
{
    return Format("[%s] Test #%d M%d failed: %s\n", SolvingModeText(problem.m_nSolveMode, threads).c_str(),
                  static_cast<int>(problem.m_nProblemId), mirrored ? 1 : 0, text.c_str());
}

std::string RegressionResultLine(TChessProblem& problem, const TMoveList& found, uint64_t elapsedMs, bool mirrored,
                                 size_t threads, int8_t* verdict)
{
    int8_t ignored;
    int8_t& outcome = verdict != nullptr ? *verdict : ignored;
    outcome = 0;
    const std::string prefix = SolvingModeText(problem.m_nSolveMode, threads);
    const std::string mirror = Format(" M%d", mirrored ? 1 : 0);
    const int id = static_cast<int>(problem.m_nProblemId);
    const long long elapsed = static_cast<long long>(elapsedMs);
    const uint32_t options = problem.m_dwFileOptions;
    if (options & FO_EXPECTEDSORTWHITEMOVES) {
        const std::string failure = problem.GetExpectedSortFailure();
        if (!failure.empty())
            return Format("[%s] Test #%d%s failed: %s\n", prefix.c_str(), id, mirror.c_str(), failure.c_str());
    }
    outcome = 1;
    if (options & FO_EXPECTEDSORTWHITEMOVESONLY)
        return Format("[%s] Test #%d%s ok (%lld msec) - ExpectedSortWhiteMovesOnly.\n", prefix.c_str(), id,
                      mirror.c_str(), elapsed);
    const TVariant* main = FindMainVariant(problem);
    const bool expected = (options & FO_SOLUTION) != 0;
    if (expected || main != nullptr) {
        bool pass;
        TMoveList should;
        if (expected) {
            TMoveList::Assign(should, problem.m_ExpectedKeyMoves);
            pass = found.Size() == should.Size();
            for (size_t i = 0; pass && i < found.Size(); ++i)
                pass = MoveListContains(should, found.Item(i)->from, found.Item(i)->to, found.Item(i)->kind);
        } else {
            if (!main->m_moves.empty())
                should.Add(main->m_moves.front().m_move);
            pass = main->m_moves.empty() ||
                   (found.Size() == 1 && IsSameMove(*found.Item(0), main->m_moves.front().m_move));
        }
        outcome = pass ? 1 : 0;
        if (pass)
            return Format("[%s] Test #%d%s ok (%lld msec).\n", prefix.c_str(), id, mirror.c_str(), elapsed);
        return Format("[%s] Test #%d%s failed:\n\tfound:\n%s\tshould be:\n%s", prefix.c_str(), id, mirror.c_str(),
                      FormatNumbered(found, true, nullptr).c_str(), FormatNumbered(should, true, nullptr).c_str());
    }
    outcome = -1;
    const std::string moves =
        found.Size() == 0 || problem.m_pRoot == nullptr ? "No solution" : MoveListText(found, *problem.m_pRoot);
    return Format("[%s] Prob.#%d%s %s (%lld msec).\n", prefix.c_str(), id, mirror.c_str(), moves.c_str(), elapsed);
}

TMoveList SolveProblem(TChessProblem& problem, const TSolveProblemArgs& args, TSolveProblemResult& result)
{
    TSolveReport report;
    report.m_nProblemId = problem.m_nProblemId;
    std::string error;
    std::exception_ptr pending;
    try {
        if (problem.m_nKind != PK_DIRECT_MATE)
            throw std::string(ONLY_MATE_PROBLEMS_TEXT);
        TMoveList keys = SolveProblemSteps(problem, args, result);
        report.m_bTimeLimitHit = result.m_bTimeLimitHit;
        report.m_bStoppedByUser = problem.m_bStoppedByUser != 0;
        report.m_nRegressionVerdict = result.m_nRegressionVerdict;
        report.m_nKeys = keys.Size();
        PublishSolveReport(std::move(report));
        return keys;
    } catch (const ChessException& exception) {
        error = exception.what();
        pending = std::current_exception();
    } catch (const std::string& text) {
        error = text;
        pending = std::current_exception();
    } catch (const std::exception& exception) {
        error = exception.what();
        pending = std::current_exception();
    }
    // The failure is noted, then the exception goes on to the caller.
    report.m_bFailed = true;
    report.m_error = error;
    if (args.m_bRegression) {
        report.m_nRegressionVerdict = 0;
        WriteRegressionTestLog(RegressionFailureLine(problem, problem.m_bMirrorPass != 0,
                                                     std::max<size_t>(problem.m_nThreads, 1), error));
    }
    PublishSolveReport(std::move(report));
    std::rethrow_exception(pending);
}

namespace {

// The endgame data of the start position's material: with a register of precalculated data for it (loaded when
// missing, its use marked) the start position's flag SETUP_PRECALCULATED_DATA is set, else cleared.
// Not yet complete: without such data the online tablebase is not asked for the start position yet.
void MarkEndgameDataAtStart(const TChessProblem& problem, TChessboard& start)
{
    start.m_shSetupFlags = static_cast<int16_t>(start.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA);
    if (problem.m_settings.m_byMaxMemRatioForPrecalculatedData == 0 || (problem.m_dwFileOptions & FO_NOGLOBREG) ||
        !SearchHooks.m_bPrecalculatedDataOn || SearchHooks.m_pfnGetGlobalRegister == nullptr)
        return;
    TGlobalRegisterInfo info;
    if (!SearchHooks.m_pfnGetGlobalRegister(start, info))
        return;
    if (SearchHooks.m_pfnTouchGlobalRegister != nullptr)
        SearchHooks.m_pfnTouchGlobalRegister(info.m_pRegister, false);
    start.m_shSetupFlags = static_cast<int16_t>(start.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
}

TMoveList SolveProblemSteps(TChessProblem& problem, const TSolveProblemArgs& args, TSolveProblemResult& result)
{
    // 1. Per-call state.
    RestoreOnExit<uint32_t> requiredHeuristics(problem.m_dwRequiredHeuristics, args.m_dwRequiredHeuristics);
    problem.m_bStoppedByUser = 0;
    problem.m_bThreadCountRequested = 0;
    problem.m_bFirstSolutionFound.store(0);
    problem.m_bSchedulerOff = 0;
    problem.m_nProgressDone.store(0);
    problem.m_nProgressPasses = 1;
    {
        CriticalSectionGuard lock(problem.m_csHeuristicCombinations);
        problem.m_setHeuristicCombinations.clear();
    }
    if (args.m_pDialogTimeMs != nullptr)
        args.m_pDialogTimeMs->store(0);
    problem.m_settings = *Settings(); // the settings of this solve, whatever is published meanwhile
    problem.MarkSolveStart();
    // The console progress line of the searches (the user interface may switch it off).
    SetProgressCallback(&PrintSearchProgress);
    result = TSolveProblemResult();

    // 2. Not yet complete: the temporary-register autosave file belongs to the user-interface shell, which is
    // not built; there is no file to retire.
    problem.ClearSubPositions();

    // 3. Register size by the stipulation, kept for the whole search.
    if (problem.m_pTemporaryRegister != nullptr)
        problem.m_pTemporaryRegister->SetBucketCount(
            RegisterBucketCount(problem.m_nStipulationPlies, problem.m_settings.m_dwTempRegisterBudgetMB), true);

    // 4. Precalculated-data budget.
    if (problem.m_dwFileOptions & FO_NOGLOBREG)
        problem.m_settings.m_qwPrecalculatedDataBudgetBytes = 0;
    else if (problem.m_nGlobalRegisterMB >= 0)
        problem.m_settings.m_qwPrecalculatedDataBudgetBytes = static_cast<uint64_t>(problem.m_nGlobalRegisterMB) << 20;
    else
        problem.m_settings.m_qwPrecalculatedDataBudgetBytes =
            TotalPhysicalMemory() / 100 * problem.m_settings.m_byMaxMemRatioForPrecalculatedData;

    TMoveList keys;
    // 5. MirrorOnly problems are solved only by the regression test.
    if ((problem.m_dwFileOptions & FO_MIRRORONLY) && !args.m_bRegression)
        return keys;

    // 6. Sort indications; the exchange slot of an all-solutions solve.
    problem.m_SortIndications = TSortIndicationSet();
    TKeyMoveSlotGuard slotGuard{problem};
    if (problem.m_nSolveMode & SM_ALL_KEYS) {
        problem.m_pSharedKeyMoves = TakeKeyMoveSlot();
        if (problem.m_pSharedKeyMoves == nullptr && args.m_bWindow)
            SolvingUi().ShowMessage(L"Too many problems being solved at the same time.", L"Warning",
                                    TMessageIcon::Information);
    }

    // 7. Safe mode, stop flags, the mirrored flag of the regression test.
    problem.m_bSafeMode = (problem.m_settings.m_bQuickMode == 0 || (problem.m_dwFileOptions & FO_SAFEMODE)) ? 1 : 0;
    problem.m_bStoppedByUser = 0;
    problem.m_bThreadCountRequested = 0;
    const bool mirrored = problem.m_bMirrored != 0;
    problem.m_bMirrored = 0;

    // 8. Set-up, repeated while the engine asks for another thread count.
    uint64_t startTick = TickCount64();
    uint8_t forcedThreads = 0;
    bool fromDatabase = false;
    bool resetNeeded = args.m_bRegression;
    bool setUp = true;
    bool permission = true;
    TChessboard* start = problem.m_pRoot;
    while (setUp) {
        setUp = false;
        if (resetNeeded || forcedThreads != 0) {
            start = problem.ResetForSolving(forcedThreads);
            if (args.m_bWindow && problem.m_pfnBeforePass != nullptr)
                problem.m_pfnBeforePass(&problem, forcedThreads);
        }
        if (start == nullptr)
            throw ChessException("The problem has no start position.");
        {
            TStopResponsiveGuard stopResponsive(problem);
            problem.m_nRootMovesFinished = 0;
            if (start->m_pSearchContext != nullptr)
                start->m_pSearchContext->m_state.m_pRoot = start;
            CheckStartPosition(*start, problem.m_nStipulationPlies, 1, nullptr);
            if (problem.m_nStipulationPlies >= 15 && CountMen(*start) <= 7)
                MarkEndgameDataAtStart(problem, *start);
        }
        const int16_t requested = problem.m_shFileSchedulerLevels >= 0
                                      ? problem.m_shFileSchedulerLevels
                                      : static_cast<int16_t>(problem.m_settings.m_wSchedulerLevels);
        problem.m_nSchedulerLevels = static_cast<uint8_t>(std::max<int16_t>(0, GetEffectiveSchedulerLevels(*start, requested)));
        if (problem.m_nSchedulerLevels == 0)
            problem.m_bCustomScheduler = 0;
        const uint8_t mainVariantAsSort = problem.m_settings.m_byUseMainVariantAsSortIndications;
        problem.m_nMainVariantAsSortIndications =
            mainVariantAsSort == 2
                ? 2
                : (mainVariantAsSort == 1 || (problem.m_dwFileOptions & FO_USEMAINVARIANTASSORTINDICATIONS)) ? 1 : 0;
        if (!args.m_bRegression && !ConfirmManyQueensAndPawns(*start, args.m_bWindow))
            return TMoveList();
        PrepareSortIndications(problem);
        if (problem.m_settings.m_byUsePredefinedIndications != 0 || problem.UsesPredefinedSettings())
            ApplyPredefinedVariants(problem);
        if (args.m_bStoredSolutionRequest &&
            FindStoredSolution(problem, *start, start->m_wPliesAtRoot, keys, result.m_storedRecord)) {
            fromDatabase = true;
            break;
        }
        permission = problem.m_nFileThreads < 0;

        // 9. to 13. Attempts of the engine.
        bool again = true;
        while (again) {
            again = false;
            const uint8_t dialogRequest = SolvingFlags().m_bHeuristicsDialogRequest.load();
            problem.m_nSolveStartTick64 = startTick;
            problem.m_nLastProgressTick = startTick;
            TTimeLimitWatchdog watchdog(problem, startTick, args.m_pDialogTimeMs, result.m_bTimeLimitHit);
            keys.Clear();
            const int8_t answer = RunEngine(problem, *start, keys, args.m_bWindow, permission, result.m_nEngineThreads);
            watchdog.Stop();
            if (answer >= 0 || IsStopForAllPending(problem))
                break;
            // 13. The engine asks for -answer threads.
            const int wanted = -answer;
            const uint64_t questionStart = TickCount64();
            SolvingFlags().m_bHeuristicsDialogRequest.store(dialogRequest);
            TAnswer reply = TAnswer::Yes;
            if (args.m_bWindow && !args.m_bRegression)
                reply = SolvingUi().AskQuestion(L"Engine wants to force a different number of threads (" +
                                                    std::to_wstring(wanted) + L"). Do you accept it?",
                                                L"Question", TQuestionButtons::YesNo, TAnswer::Yes);
            if (reply == TAnswer::No) {
                // Not yet complete: the four root-context switches of the heuristic set-up are not built; with
                // the heuristics off they are clear already.
                startTick = TickCount64();
                if (args.m_pDialogTimeMs != nullptr)
                    args.m_pDialogTimeMs->store(0);
                permission = false;
                again = true;
                continue;
            }
            if (args.m_pDialogTimeMs != nullptr)
                args.m_pDialogTimeMs->fetch_add(TickCount64() - questionStart);
            forcedThreads = static_cast<uint8_t>(std::min(wanted, 255));
            permission = false;
            if (problem.m_nThreads > 1) {
                if (TRootChessboard* root = problem.GetMultiThreadRoot(); root != nullptr) {
                    root->m_dwThreadCap = root->m_wThreadCount;
                    root->m_wThreadCount = forcedThreads;
                }
                problem.m_nRootThreads = forcedThreads;
                again = true;
            } else {
                setUp = true;
            }
        }
    }

    // 14. Solving time.
    uint64_t endTick = TickCount64();
    TMoveList::Assign(problem.m_KeyMovesFound, keys);
    if (args.m_pDialogTimeMs != nullptr)
        endTick -= std::min(endTick - startTick, args.m_pDialogTimeMs->load());
    result.m_nSolvingMs = endTick - startTick;

    // 15. The solved-problems database.
    // The root drivers post a stop for all threads whenever they end their workers, so after them a pending stop
    // does not tell a stopped solve: the user's stop, the time limit or a reached solution limit does.
    const bool singleSolution = (problem.m_nSolveMode & SM_ALL_KEYS) == 0;
    const bool stopped = problem.m_bStoppedByUser != 0 || result.m_bTimeLimitHit ||
                         (result.m_nEngineThreads > 1 ? !singleSolution && keys.Size() >= SolutionLimit(problem)
                                                      : IsStopForAllPending(problem));
    if (!fromDatabase && start->m_wPliesAtRoot >= 13 &&
        (!stopped || (result.m_nEngineThreads > 1 && singleSolution && keys.Size() > 0))) {
        if (singleSolution)
            StoreSolution(problem, *start, keys.Size() > 0 ? keys.Item(0) : nullptr, start->m_wPliesAtRoot,
                          result.m_nSolvingMs);
        else
            StoreAllSolutions(problem, *start, keys, start->m_wPliesAtRoot, result.m_nSolvingMs);
    }

    // 16. The position after the first key move.
    if (keys.Size() > 0 && start->m_pSearchContext != nullptr) {
        if (args.m_bStoredSolutionRequest)
            start->m_dwHeurParams = start->ComputeHeurParams();
        TChessboard& after = *ChildSlot(*start);
        after = *start;
        after.m_pParent = start;
        TMove first = *keys.Item(0);
        problem.m_pKeyMovePosition = after.MakeWhiteMove(&first) != 0 ? &after : nullptr;
    }

    // 17. to 19. The regression line.
    if (args.m_bRegression) {
        const std::string line =
            RegressionResultLine(problem, keys, result.m_nSolvingMs, mirrored, forcedThreads != 0 ? forcedThreads : result.m_nEngineThreads,
                                 &result.m_nRegressionVerdict);
        const bool running = args.m_pfnRegressionCallback == nullptr ||
                             args.m_pfnRegressionCallback(problem.m_nProblemId);
        if (running)
            WriteRegressionTestLog(line);
    }
    return keys;
}

} // namespace
