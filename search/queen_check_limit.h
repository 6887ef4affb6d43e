// The analysis test that decides whether SH_DONTLETBLACKQUEENCHECKTWICE stays on, and its private mate search.
#pragma once

#include "core/rules/chessboard.h"

// The start position: true keeps the queen-check limit; false (a short mate found with the edge heuristic, in a
// private temporary register) switches it off.
bool ShouldKeepBlackQueenCheckLimit(TChessboard& position);
// White mates within the plies left (the edge heuristic's mask set by the caller); the problem's temporary
// register holds this search's own answers.
bool SearchShortMateWithEdgeHeuristic(TChessboard& position);
