#include "solving/full_solution.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "solving/progress_reports.h"
#include "solving/solved_problems.h"
#include "solving/solving_driver.h"
#include "solving/solving_state.h"
#include "solving/start_solving.h"
#include "solving/threat_search.h"
#include "core/problem/ui_services.h"

namespace {

std::mutex g_csDisplayedKeys;
TMoveList g_displayedKeyMoves;

void SetDisplayedKeyMoves(const TMoveList& moves)
{
    std::lock_guard<std::mutex> lock(g_csDisplayedKeys);
    TMoveList::Assign(g_displayedKeyMoves, moves);
}

// The message of a solve that found no key move.
std::wstring NoSolutionText(const TChessboard& start)
{
    std::wstring text = L"Not found any solutions for #" + std::to_wstring(start.m_wPliesLeft / 2 + 1);
    // Not yet complete: the relaxation switches of the root search context (relaxation off, pass without
    // heuristics skipped on the user's request) come with the heuristics dialog; both are at their defaults,
    // so no note is added.
    return text;
}

// Plays the first key move on the displayed board of the problem (the status panel shows it highlighted).
void PlayKeyMove(TChessProblem& problem, const TMove& key, uint32_t pauseMs)
{
    TSolvingUi& ui = SolvingUi();
    TSolvingFlags& flags = SolvingFlags();
    ui.RepaintBoard();
    SleepMilliseconds(pauseMs);
    TChessboard* displayed = problem.m_pDisplayed;
    if (displayed != nullptr && displayed->m_pSearchContext != nullptr) {
        TChessboard& after = *ChildSlot(*displayed);
        after = *displayed;
        after.m_pParent = displayed;
        TMove made = key;
        if (after.MakeWhiteMoveChecked(&made) != 0) {
            problem.m_pDisplayed = &after;
            ui.ShowOnBoard(&problem, &after);
        }
    }
    flags.m_bAnalysisActive.store(0);
    ui.RepaintMainWindow();
    ui.UpdateMenusAndTools();
    SleepMilliseconds(pauseMs);
    ui.RepaintBoard();
}

} // namespace

TMoveList GetDisplayedKeyMoves()
{
    std::lock_guard<std::mutex> lock(g_csDisplayedKeys);
    TMoveList copy;
    TMoveList::Assign(copy, g_displayedKeyMoves);
    return copy;
}

bool ResetElapsedTimeGetStopFlag(uint32_t)
{
    // The elapsed seconds are shown by the user interface's timer, which counts from the start of each solve.
    return SolvingFlags().m_bRegressionRunning.load() != 0;
}

void SolveProblemThreadProc()
{
    TSolvingFlags& flags = SolvingFlags();
    TSolvingUi& ui = SolvingUi();
    // 1. Start of the thread.
    flags.m_bAnalysisActive.store(1);
    const uint8_t fileWatchSaved = flags.m_bFileWatchSuspended.exchange(1);
    const uint8_t mainVariantMode = flags.m_nMainVariantMode.load();
    TChessProblem* problemPointer = flags.m_pProblemBeingSolved.load();
    if (problemPointer == nullptr) {
        flags.m_bAnalysisActive.store(0);
        flags.m_bFileWatchSuspended.store(fileWatchSaved);
        return;
    }
    TChessProblem& problem = *problemPointer;
    const uint32_t id = problem.m_nProblemId;
    flags.m_nDialogTimeMs.store(0);
    flags.m_nSelectedThread.store(-1);
    const bool regression = flags.m_bRegressionRunning.load() != 0;

    try {
        // 2. The problem's settings and its start position on the board.
        problem.m_settings = *Settings();
        problem.m_bSafeMode = (problem.m_settings.m_bQuickMode == 0 || (problem.m_dwFileOptions & FO_SAFEMODE)) ? 1 : 0;
        problem.m_bCustomScheduler = problem.m_settings.m_bCustomScheduler;
        problem.m_nLevels = static_cast<int8_t>(problem.m_settings.m_byMultithreadingLevels);
        problem.m_pfnSolutionFound = &ReportSolutionsFoundSoFar;
        TChessboard* start = problem.ResetForSolving(0);
        problem.m_pDisplayed = start;
        ui.ShowOnBoard(&problem, start);
        flags.m_bSetupPending.store(0);

        // 3. Callbacks; the solved-problems register bound to the start position. Not yet complete: the record
        // of analysed positions and the heuristics-choice dialog belong to subsystems not built yet.
        ReportSolutionsFoundSoFar(0, nullptr, id, nullptr);
        if (start != nullptr)
            BindSolvedProblemsRegister(problem, *start);

        // 4. Busy state.
        SetStatusText(L"Initial position type check...");
        ui.UpdateBusyIcon(1);
        ResetElapsedTimeGetStopFlag(id);
        ui.SetElapsedTimer(id, true);

        // 5. The solve.
        TSolveProblemArgs args;
        args.m_bWindow = true;
        args.m_bStoredSolutionRequest = flags.m_bKeepRegisterRequest.load() != 0;
        args.m_pDialogTimeMs = &flags.m_nDialogTimeMs;
        args.m_bRegression = regression;
        args.m_pfnRegressionCallback = &ResetElapsedTimeGetStopFlag;
        TSolveProblemResult result;
        TMoveList keys;
        try {
            keys = SolveProblem(problem, args, result);
        } catch (...) {
            ui.SetElapsedTimer(id, false);
            ui.UpdateBusyIcon(0);
            throw;
        }

        // 6. End of the busy state.
        ui.SetElapsedTimer(id, false);
        ui.UpdateBusyIcon(0);
        // A search that the time limit ended is no proof that there is no mate.
        const bool stopped = problem.m_bStoppedByUser != 0 || result.m_bTimeLimitHit;
        start = problem.m_pRoot;

        // 7. Another problem is displayed now.
        if (GetCurrentProblem() != &problem) {
            MarkProblemSolving(false, id);
            if (keys.Size() > 0 && start != nullptr && start->m_pSearchContext != nullptr) {
                TChessboard& after = *ChildSlot(*start);
                after = *start;
                after.m_pParent = start;
                TMove first = *keys.Item(0);
                if (after.MakeWhiteMoveChecked(&first) != 0)
                    problem.m_pDisplayed = &after;
            }
            flags.m_bAnalysisActive.store(0);
            ReportThreadCompleted(problem, keys, problem.m_pDisplayed);
            flags.m_bFileWatchSuspended.store(fileWatchSaved);
            return;
        }

        // 8. The key moves and the threat of the first one.
        SetDisplayedKeyMoves(keys);
        std::wstring threatText;
        if (keys.Size() > 0 && problem.m_nKind == PK_DIRECT_MATE && !regression && start != nullptr) {
            TThreatMap threats;
            FindThreats(*start, *keys.Item(0), threats);
            GetThreatText(threatText, threats, true);
        }

        // 9. The result text.
        const bool allSolutions = (problem.m_nSolveMode & SM_ALL_KEYS) != 0;
        if (args.m_bStoredSolutionRequest && result.m_storedRecord.m_dwDate != 0) {
            LogEngineResult(keys, result.m_storedRecord, threatText, stopped, *start, allSolutions);
        } else {
            std::vector<uint8_t> kinds;
            for (size_t i = 0; i < keys.Size(); ++i)
                kinds.push_back(MateKindAfterMove(*start, *keys.Item(i)));
            const std::wstring text = MovesToText(keys, &kinds, *start) + L" (" +
                                      ToWide(FormatSolvingTime(result.m_nSolvingMs)) + L" sec.)" + threatText;
            if (!(stopped && keys.Size() == 0))
                LogEngineLine(*start, stopped ? "Engine stopped: %s" : "Engine has completed: %s", ToNarrow(text),
                              allSolutions);
            SetStatusText(text);
        }

        // 10. The problem leaves the problem sets; the regression test's note of the time limit.
        MarkProblemSolving(false, id);
        ui.RepaintMainWindow();
        const int32_t limit = flags.m_nSolvingTimeLimit.load();
        if (result.m_bTimeLimitHit && regression && limit != -1)
            WriteRegressionTestLog("Solving time limit hit: " + std::to_string(limit) + " seconds\n");

        // 11. The outcome.
        if (keys.Size() >= 2 && !regression) {
            std::wstring text;
            if (problem.m_dwFileOptions & FO_STOPONDUAL)
                text = L"Search for solutions has been stopped after detection of dual.";
            else if (problem.m_dwFileOptions & FO_STOPON3SOL)
                text = L"Search for solutions has been stopped after finding 3 solutions";
            else if (problem.m_dwFileOptions & FO_STOPON4SOL)
                text = L"Search for solutions has been stopped after finding 4 solutions";
            else
                text = L"More than one solution found: " + std::to_wstring(keys.Size());
            ui.ShowMessage(text, L"Mate search result", TMessageIcon::Information);
        }
        if (keys.Size() >= 1) {
            PlayKeyMove(problem, *keys.Item(0), ui.AnimationPauseMs(regression));
            if (mainVariantMode == 1 && flags.m_nMainVariantMode.load() == 1 && GetCurrentProblem() == &problem) {
                if (problem.m_pDisplayed != nullptr && problem.m_pDisplayed->m_wPliesLeft > 0) {
                    SleepMilliseconds(100);
                    StartSolving(false);
                } else {
                    flags.m_nMainVariantMode.store(0);
                    ui.RepaintMainWindow();
                }
            }
        } else {
            flags.m_bAnalysisActive.store(0);
            if (!stopped && !regression)
                ui.ShowMessage(NoSolutionText(*start), L"Mate search result", TMessageIcon::Information);
        }
    } catch (const ChessException& error) {
        // 12. Failure.
        SetStatusText(std::wstring());
        if (GetCurrentProblem() == &problem) {
            MarkCurrentProblemSolving(false);
            flags.m_bAnalysisActive.store(0);
            ui.RepaintMainWindow();
            ui.ShowMessage(ToWide(error.what()), L"An error occurred", TMessageIcon::Warning);
        } else {
            MarkProblemSolving(false, id);
            flags.m_bAnalysisActive.store(0);
            ReportThreadError(problem, error.what());
        }
    } catch (const std::string& error) {
        SetStatusText(std::wstring());
        MarkProblemSolving(false, id);
        flags.m_bAnalysisActive.store(0);
        if (GetCurrentProblem() == &problem)
            ui.ShowMessage(ToWide(error), L"An error occurred", TMessageIcon::Warning);
        else
            ReportThreadError(problem, error);
    } catch (const std::exception& error) {
        // Any other failure (memory exhaustion) also ends the solve with its text; nothing may escape a thread.
        SetStatusText(std::wstring());
        MarkProblemSolving(false, id);
        flags.m_bAnalysisActive.store(0);
        ReportThreadError(problem, error.what());
    }
    // 13.
    flags.m_bFileWatchSuspended.store(fileWatchSaved);
}
