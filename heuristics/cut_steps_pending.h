// The problem analysis' test of a reduced position, which the cut test asks and which is not built yet.
#pragma once

#include "core/rules/chessboard.h"

// The problem analysis' test of a reduced position (Black pawns that do not matter taken off) against the
// precalculated data: true when it is no mate in time. May change the record; the caller restores it.
bool IsReducedPositionLostForWhite(TChessboard& position);
