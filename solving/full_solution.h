// The full-solution thread: prepares the problem and the user interface for a solve from the start position,
// runs the solving driver and presents the outcome (status text and program-log line with the solving time,
// messages about several or no solutions, the key move played on the board).
#pragma once

#include <cstdint>

#include "core/rules/move.h"

// Thread routine of a full solution; reads the problem being fully solved from the solving state.
void SolveProblemThreadProc();

// The regression callback of the driver: zeroes the problem's elapsed seconds and returns whether a regression
// test is running.
bool ResetElapsedTimeGetStopFlag(uint32_t problemId);

// The key moves of the displayed problem, as the last full solution left them.
TMoveList GetDisplayedKeyMoves();
