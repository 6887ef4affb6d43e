// The solving driver: solves one problem from its start position. It prepares the solve state (register size,
// budgets, exchange slot, scheduler levels, sort indications, predefined variants), runs the solve entry of the
// mate search under a time-limit watchdog, answers the engine's request for another thread count and, during a
// regression test, writes the test's result line to "RegressionTest.log".
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/rules/move.h"
#include "solving/progress_reports.h"

class TChessProblem;

// The driver's arguments besides the problem.
struct TSolveProblemArgs {
    bool m_bWindow = true;                 // dialogs of the driver are shown only with a window
    bool m_bStoredSolutionRequest = false; // take a stored solution from the solved-problems database
    std::atomic<uint64_t>* m_pDialogTimeMs = nullptr; // time spent in dialogs, not counted as solving time
    uint32_t m_dwRequiredHeuristics = 0;
    bool m_bRegression = false;
    // During a regression test: zeroes the problem's elapsed seconds, returns whether the test still runs.
    bool (*m_pfnRegressionCallback)(uint32_t problemId) = nullptr;
};

// Out values of the driver.
struct TSolveProblemResult {
    uint64_t m_nSolvingMs = 0;
    TStoredSolutionRecord m_storedRecord;  // filled when the solution came from the database
    bool m_bTimeLimitHit = false;
    uint32_t m_nEngineThreads = 1;         // threads the engine ran with
    int8_t m_nRegressionVerdict = -1;      // the regression line written: 1 ok, 0 failed, -1 neither or none
};

// How the driver's last solve ended, for the front ends: the command line tells an incomplete solve from a
// complete one and counts the regression test's results from it, not from the lines that reached the log.
struct TSolveReport {
    uint64_t m_nSerial = 0;          // solves ended so far in this process; 0 before the first
    uint32_t m_nProblemId = 0;
    bool m_bTimeLimitHit = false;    // the time limit stopped the search before it was exhaustive
    bool m_bStoppedByUser = false;   // a user's stop ended it before it was exhaustive
    bool m_bFailed = false;          // the preparation or the engine threw; m_error holds the text
    std::string m_error;
    int8_t m_nRegressionVerdict = -1; // as in TSolveProblemResult
    size_t m_nKeys = 0;
};
TSolveReport LastSolveReport();
// The refusal of a problem kind other than the direct mate.
constexpr const char* ONLY_MATE_PROBLEMS_TEXT = "Only mate problems (type=1) supported currently.";

// Solves the problem and returns the key moves found. A problem that is no direct mate is refused with
// ONLY_MATE_PROBLEMS_TEXT (std::string). Exceptions of the preparation and of the engine (the start-position
// check) leave the driver after they were noted in the last solve report and, during a regression test, in a
// failed line of the log; its guards give back the exchange slot, the stop-responsive byte, the required
// heuristics and the watchdog.
TMoveList SolveProblem(TChessProblem& problem, const TSolveProblemArgs& args, TSolveProblemResult& result);

// "SnglSolution," (modes 1 and 5), "AllSolutions," (2 and 6) or nothing, then the thread count as "%2zdthrd(s)".
std::string SolvingModeText(uint8_t solveMode, size_t threads);

// Appends the line to "RegressionTest.log" in the working directory. False when the file cannot be opened or
// written; the failure is also kept until ResetRegressionLogFailure, so that the test's front end can report it.
bool WriteRegressionTestLog(const std::string& line);
bool RegressionLogFailed();
void ResetRegressionLogFailure();
constexpr const char* REGRESSION_LOG_NAME = "RegressionTest.log";

// The regression result line of a solve (the four rules of the driver), of any length. threads: the engine's
// thread count. verdict (when given) := 1 for an ok line, 0 for a failed one, -1 for a line without an answer.
std::string RegressionResultLine(TChessProblem& problem, const TMoveList& found, uint64_t elapsedMs, bool mirrored,
                                 size_t threads, int8_t* verdict = nullptr);
// The failed line of a solve that ended with an error (or was refused): "[mode] Test #id Mk failed: text".
std::string RegressionFailureLine(const TChessProblem& problem, bool mirrored, size_t threads, const std::string& text);

// The key-move exchange slots of all-solutions solves: 4 slots; the number in use.
constexpr int KEY_MOVE_SLOT_COUNT = 4;
uint64_t KeyMoveSlotsInUse();
