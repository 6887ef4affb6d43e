// The cut test's heuristic steps not built yet (figure unblock, promoted pieces), and the reduced-position test
// of the problem analysis. Each step runs only when the cut test has found its bit in the position's mask; it
// answers how the cut test goes on.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

enum class TPendingCutStep : uint8_t {
    Pass,     // the next step runs
    Doubtful, // the cut test returns 1 (reason: the step's bit unless the step wrote another into *reason)
    Keep,     // the cut test returns 0 at once (White is shown to mate, or the assumption harmless)
};

// position and move as the cut test has them; undecided: the cut test's undecided flag (only the figure-unblock
// step sets it); reason: preset to the step's bit.
TPendingCutStep FigureUnblockStep(TChessboard& position, TMove* move, bool& undecided);
TPendingCutStep PromotedQueenStep(TChessboard& position, TMove* move);
TPendingCutStep PromotedFigureStep(TChessboard& position, TMove* move, uint32_t& reason);

// The problem analysis' test of a reduced position (Black pawns that do not matter taken off) against the
// precalculated data: true when it is no mate in time. May change the record; the caller restores it.
bool IsReducedPositionLostForWhite(TChessboard& position);
