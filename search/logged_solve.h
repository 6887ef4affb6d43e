// The full-analysis log of the setting LogMoves, as the logged searches call it: the line of a move, the result
// of a node, the reply loop that writes them, and the closing of a thread's moves log.
//
// Not yet complete: the text of the log comes with the analysis log itself. Until then the calls write nothing
// and the logging reply loop is the silent one, so a logged solve gives exactly the verdicts of the silent one.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/search_context.h"

// The line of a move (position after it; root: a move of the solve entry's root).
void LogMove(const TChessboard& after, const TMove& move, bool root);
// The result line of a node (255: doubtful, with the context's doubtful reason).
void LogResult(const TChessboard& position, uint8_t result);
// The reply loop with the log (Black to move): 1 no reply escapes, 0 one escapes, negative as a signed byte for
// doubtful or unsettled answers.
int8_t SearchRepliesLogged(TChessboard& position);
// Closes the thread's moves log when this state opened it (a log taken over from another state is left open)
// and clears the handle.
void CloseMovesLog(TSearchState& state);
