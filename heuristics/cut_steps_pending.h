// The cut test's heuristic steps that are built elsewhere (material, figures and promotion; king geometry and
// piece steps), and the reduced-position test of the problem analysis. Each step runs only when the cut test has
// found its bit in the position's mask; it answers how the cut test goes on.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

enum class TCutStep : uint8_t {
    Pass,     // the next step runs
    Doubtful, // the cut test returns 1 (reason: the step's bit unless the step wrote another into *reason)
    Keep,     // the cut test returns 0 at once (White is shown to mate, or the assumption harmless)
};

// position and move as the cut test has them; undecided: the cut test's undecided flag (only the figure-unblock
// step sets it); reason: preset to the step's bit.
TCutStep SaveQueenRookStep(TChessboard& position, TMove* move);
TCutStep FigureUnblockStep(TChessboard& position, TMove* move, bool& undecided);
TCutStep PromotedQueenStep(TChessboard& position, TMove* move);
TCutStep PromotedFigureStep(TChessboard& position, TMove* move, uint32_t& reason);
TCutStep MaterialLossStep(TChessboard& position, TMove* move);
TCutStep KingOnEdgeStep(TChessboard& position, TMove* move);
TCutStep KingWithinExtendedEdgeStep(TChessboard& position, TMove* move);
TCutStep KingSurroundedStep(TChessboard& position, TMove* move);
TCutStep CaptureKnightStep(TChessboard& position, TMove* move);
TCutStep KeyWhiteFigureStep(TChessboard& position, TMove* move);
TCutStep MainDiagonalStep(TChessboard& position, TMove* move);
TCutStep SeaSnakeStep(TChessboard& position, TMove* move);
TCutStep SweepingRookStep(TChessboard& position, TMove* move);

// The problem analysis' test of a reduced position (Black pawns that do not matter taken off) against the
// precalculated data: true when it is no mate in time. May change the record; the caller restores it.
bool IsReducedPositionLostForWhite(TChessboard& position);
