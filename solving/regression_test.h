// The regression test: solves every problem of a collection in turn through the same path as the user's F5,
// writes one line per solve and per failed check into "RegressionTest.log" in the working directory, and
// optionally solves the mirrored positions too.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/problem/ui_services.h"

struct TProblemCollection;

// The results of the last test, counted from the solves, not from the lines that reached the log: solves with an
// ok or a failed line (a refused problem and a solve that ended with an error count as failed), whether a line of
// the log could not be written, and whether the test was stopped before its last problem.
struct TRegressionSummary {
    int m_nPassed = 0;
    int m_nFailed = 0;
    bool m_bLogFailed = false;
    bool m_bInterrupted = false;
};
TRegressionSummary LastRegressionSummary();

// The last line of the log of a test that was stopped before its last problem.
constexpr const char* REGRESSION_INTERRUPTED_TEXT = "Regression test interrupted.\n";

// Commands 184 and 215 (quick: at most the quick limit per problem): refused with "Solving is pending." while a
// problem is being solved or a test runs; otherwise the mirror question (Yes: mirror steps 1; No: 0; Cancel
// ends), the log moved to "RegressionTest.log.BAK", and the test started on its own thread. The question's
// default answer is used by a front end without a user. True when the test started. A log that ends with
// REGRESSION_INTERRUPTED_TEXT is removed instead, so that the backup stays the last complete log.
bool StartRegressionTest(TProblemCollection& collection, bool quick, TAnswer mirrorDefault,
                         int32_t quickLimitSeconds = 64);
// Waits for the test's thread to end.
void WaitForRegressionTest();

// The test's body (runs on the calling thread): mirror steps 0 or 1.
void RunRegressionTest(TProblemCollection& collection, uint8_t mirrorSteps, bool quick, int32_t quickLimitSeconds = 64);

// File f of both squares becomes 7 - f.
TMove MirrorMoveFiles(const TMove& move);
