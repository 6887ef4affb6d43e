// Routines of the cut test's short mate probes that the steps call and that are not built yet: each has an
// honest stand-in in cut_steps_waiting.cpp that never finds a mate.
#pragma once

#include "core/rules/chessboard.h"

// White mates by a sequence of checks within `depth` plies.
bool HasWhiteMateByPlainChecks(TChessboard& position, int depth);
