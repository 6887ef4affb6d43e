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
};

// Solves the problem and returns the key moves found. Exceptions of the preparation and of the engine (the
// start-position check) leave the driver; its guards give back the exchange slot, the stop-responsive byte, the
// required heuristics and the watchdog.
TMoveList SolveProblem(TChessProblem& problem, const TSolveProblemArgs& args, TSolveProblemResult& result);

// "SnglSolution," (modes 1 and 5), "AllSolutions," (2 and 6) or nothing, then the thread count as "%2zdthrd(s)".
std::string SolvingModeText(uint8_t solveMode, size_t threads);

// Appends the line to "RegressionTest.log" in the working directory (nothing when it cannot be opened).
void WriteRegressionTestLog(const std::string& line);
constexpr const char* REGRESSION_LOG_NAME = "RegressionTest.log";

// The regression result line of a solve (the four rules of the driver). threads: the engine's thread count.
std::string RegressionResultLine(TChessProblem& problem, const TMoveList& found, uint64_t elapsedMs, bool mirrored,
                                 size_t threads);

// The key-move exchange slots of all-solutions solves: 4 slots; the number in use.
constexpr int KEY_MOVE_SLOT_COUNT = 4;
uint64_t KeyMoveSlotsInUse();
