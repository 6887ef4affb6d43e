#include "solving/regression_test.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "platform/file_utils.h"
#include "platform/sync.h"
#include "precalc/register_collection.h"
#include "problems/problem_file.h"
#include "register/chessboard_register.h"
#include "register/temporary_register.h"
#include "solving/solving_driver.h"
#include "solving/solving_state.h"
#include "solving/start_solving.h"
#include "tablebase/lichess_cache_file.h"
#include "tablebase/lichess_lookup.h"

namespace {

std::mutex g_csRegressionThread;
std::thread g_regressionThread;

std::mutex g_csSummary;
TRegressionSummary g_summary;

void SetSummary(const TRegressionSummary& summary)
{
    std::lock_guard<std::mutex> lock(g_csSummary);
    g_summary = summary;
}

// Whether the file ends with the interrupted mark.
bool IsInterruptedLog(const char* name)
{
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return false;
    const std::string mark = REGRESSION_INTERRUPTED_TEXT;
    std::string tail(mark.size(), '\0');
    const bool marked = std::fseek(file, -static_cast<long>(mark.size()), SEEK_END) == 0 &&
                        std::fread(tail.data(), 1, tail.size(), file) == tail.size() && tail == mark;
    std::fclose(file);
    return marked;
}

// The online tablebase's distance to mate for the start position: the problem's cache file is read, then the
// position is looked up (a query only when the answer is not known yet; it waits for a lookup in flight).
bool HasOnlineTablebaseDistance(const TChessboard& position)
{
    try {
        LoadLiChessCacheFile(position);
    } catch (const std::string&) {
        // A board that names no cache file: the lookup alone.
    }
    LookUpLiChessSync(position);
    TLiChessAnswer answer;
    return FindLiChessAnswer(position, answer) && answer.m_shCount >= 0 && answer.m_shDtm != LICHESS_NO_DTM;
}

int CountMen(const TChessboard& position)
{
    int men = 0;
    for (uint8_t code : position.m_board)
        men += code != EMPTY;
    return men;
}

// The Requires clauses: false at the first material without data.
bool AreRequiresSatisfied(const std::set<std::string>& clauses)
{
    for (const std::string& pieces : clauses)
        if (!HasPrecalculatedDataForMaterial(pieces))
            return false;
    return true;
}

bool IsSyzygyClauseSatisfied(const TChessProblem& problem)
{
    if (Settings()->m_shLichessLevels <= 0 && problem.m_shLichessLevels <= 0)
        return true;
    const TChessboard& start = *problem.m_pRoot;
    if (CountMen(start) > 7)
        return true;
    return HasOnlineTablebaseDistance(start);
}

// The thread count a solve of the problem would run with: the one asked for, else the problem's own.
size_t ThreadsOfSolve(const TChessProblem& problem)
{
    const uint32_t asked = SolvingFlags().m_nThreadsPerLevel.load();
    return asked != 0 ? asked : std::max<size_t>(problem.m_nThreads, 1);
}

void MirrorKeyMoves(TChessProblem& problem)
{
    for (size_t i = 0; i < problem.m_ExpectedKeyMoves.Size(); ++i)
        *problem.m_ExpectedKeyMoves.Item(i) = MirrorMoveFiles(*problem.m_ExpectedKeyMoves.Item(i));
}

} // namespace

TMove MirrorMoveFiles(const TMove& move)
{
    TMove mirrored = move;
    mirrored.from = static_cast<uint8_t>((move.from & ~7) | (7 - (move.from & 7)));
    mirrored.to = static_cast<uint8_t>((move.to & ~7) | (7 - (move.to & 7)));
    return mirrored;
}

TRegressionSummary LastRegressionSummary()
{
    std::lock_guard<std::mutex> lock(g_csSummary);
    return g_summary;
}

void RunRegressionTest(TProblemCollection& collection, uint8_t mirrorSteps, bool quick, int32_t quickLimitSeconds)
{
    TSolvingFlags& flags = SolvingFlags();
    TRegressionSummary summary;
    SetSummary(summary);
    ResetRegressionLogFailure();
    flags.m_bRegressionThread.store(1);
    const int32_t savedLimit = flags.m_nSolvingTimeLimit.load();
    if (quick)
        flags.m_nSolvingTimeLimit.store(quickLimitSeconds);

    std::vector<TChessProblem*> problems;
    {
        std::lock_guard<std::mutex> lock(collection.m_cs);
        for (auto& [id, problem] : collection.m_mapProblems)
            problems.push_back(problem.get());
    }
    for (TChessProblem* problemPointer : problems) {
        if (flags.m_bRegressionRunning.load() == 0) {
            summary.m_bInterrupted = true;
            break;
        }
        TChessProblem& problem = *problemPointer;
        if (problem.m_pRoot == nullptr)
            continue;
        if (problem.m_nKind != PK_DIRECT_MATE) {
            WriteRegressionTestLog(
                RegressionFailureLine(problem, false, ThreadsOfSolve(problem), ONLY_MATE_PROBLEMS_TEXT));
            ++summary.m_nFailed;
            continue;
        }
        // 1. to 3. The data a problem requires.
        if (!AreRequiresSatisfied(problem.m_setRequires)) {
            WriteRegressionTestLog("Requires clause not satisfied\n");
            continue;
        }
        if ((problem.m_dwFileOptions & FO_ALLSOLUTIONS) && !AreRequiresSatisfied(problem.m_setAllSolutionsRequires)) {
            WriteRegressionTestLog("AllSolutionsRequires clause not satisfied\n");
            problem.m_dwFileOptions &= ~FO_ALLSOLUTIONS;
        }
        if (problem.m_dwFileOptions & (FO_REQUIRESSYZYGY | FO_ALLSOLUTIONSREQUIRESSYZYGY)) {
            GoToProblemStart(&problem);
            if (!IsSyzygyClauseSatisfied(problem)) {
                if (problem.m_dwFileOptions & FO_REQUIRESSYZYGY) {
                    WriteRegressionTestLog("RequiresSyzygy not satisfied\n");
                    continue;
                }
                WriteRegressionTestLog("AllSolutionsRequiresSyzygy not satisfied\n");
                problem.m_dwFileOptions &= ~FO_ALLSOLUTIONS;
            }
        }
        // 4. The steps: 0 the problem, 1 its mirror.
        for (uint8_t step = 0; step <= mirrorSteps && flags.m_bRegressionRunning.load() != 0; ++step) {
            GoToProblemStart(&problem);
            const std::wstring name = problem.m_wsDescription;
            if (step == 0 && (problem.m_dwFileOptions & FO_MIRRORONLY))
                continue;
            if (step == 1 && (problem.m_dwFileOptions & FO_NOMIRROR))
                continue;
            if (step == 1) {
                // Positions with castling possibilities are not mirrored (the mirror would change the problem).
                if (!MirrorFiles(*problem.m_pRoot)) {
                    MirrorFiles(*problem.m_pRoot);
                    continue;
                }
                MirrorKeyMoves(problem);
                problem.m_bMirrored = 1;
                problem.m_wsDescription = L"Mirror: " + name;
            }
            problem.m_bMirrorPass = step;
            const uint64_t serial = LastSolveReport().m_nSerial;
            StartSolving((problem.m_dwFileOptions & FO_ALLSOLUTIONS) != 0);
            // Not yet complete: the GUI checks (best defence and auxiliary mate replayed from the main variant)
            // need Black's defence thread and the analysis of a displayed position, which are not built.
            WaitForSolvingThreads();
            const TSolveReport report = LastSolveReport();
            if (flags.m_bRegressionRunning.load() == 0) {
                // Stopped during this solve: its result was not written.
                summary.m_bInterrupted = true;
            } else if (report.m_nSerial == serial) {
                WriteRegressionTestLog(
                    RegressionFailureLine(problem, step == 1, ThreadsOfSolve(problem), "The solve did not start."));
                ++summary.m_nFailed;
            } else if (report.m_nRegressionVerdict == 1) {
                ++summary.m_nPassed;
            } else if (report.m_nRegressionVerdict == 0) {
                ++summary.m_nFailed;
            }
            GoToProblemStart(&problem);
            if (step == 1) {
                MirrorFiles(*problem.m_pRoot);
                MirrorKeyMoves(problem);
                problem.m_wsDescription = name;
                problem.m_bMirrored = 0;
            }
            problem.m_bMirrorPass = 0;
            if (problem.m_pTemporaryRegister != nullptr)
                problem.m_pTemporaryRegister->Clear(0, true);
            problem.ReleaseRootStack();
        }
    }
    if (summary.m_bInterrupted)
        WriteRegressionTestLog(REGRESSION_INTERRUPTED_TEXT);
    summary.m_bLogFailed = RegressionLogFailed();
    SetSummary(summary);
    flags.m_bRegressionRunning.store(0);
    flags.m_nSolvingTimeLimit.store(savedLimit);
    flags.m_bRegressionThread.store(0);
}

bool StartRegressionTest(TProblemCollection& collection, bool quick, TAnswer mirrorDefault, int32_t quickLimitSeconds)
{
    TSolvingFlags& flags = SolvingFlags();
    std::lock_guard<std::mutex> lock(g_csRegressionThread);
    if (IsAnyProblemBeingSolved() || flags.m_bRegressionRunning.load() != 0 || flags.m_bRegressionThread.load() != 0) {
        SolvingUi().ShowMessage(L"Solving is pending.", L"Information", TMessageIcon::Information);
        return false;
    }
    if (g_regressionThread.joinable())
        g_regressionThread.join();
    const TAnswer answer = SolvingUi().AskQuestion(
        std::wstring(quick ? L"Run quick regression test (solve single problem for no longer than 64 sec.)"
                           : L"Run regression test (solve all problems in the current file)") +
            L"\n\nDo you want also to solve all mirror positions (except for positions with castling possibilities) ?",
        L"Question", TQuestionButtons::YesNoCancel, mirrorDefault);
    if (answer == TAnswer::Cancel)
        return false;
    if (IsInterruptedLog(REGRESSION_LOG_NAME)) {
        std::remove(REGRESSION_LOG_NAME);
    } else {
        std::remove((std::string(REGRESSION_LOG_NAME) + ".BAK").c_str());
        std::rename(REGRESSION_LOG_NAME, (std::string(REGRESSION_LOG_NAME) + ".BAK").c_str());
    }
    flags.m_bRegressionRunning.store(1);
    const uint8_t mirrorSteps = answer == TAnswer::Yes ? 1 : 0;
    g_regressionThread = std::thread(
        [&collection, mirrorSteps, quick, quickLimitSeconds] { RunRegressionTest(collection, mirrorSteps, quick, quickLimitSeconds); });
    return true;
}

void WaitForRegressionTest()
{
    std::lock_guard<std::mutex> lock(g_csRegressionThread);
    if (g_regressionThread.joinable())
        g_regressionThread.join();
}
