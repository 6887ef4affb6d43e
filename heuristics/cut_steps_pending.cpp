// Not yet complete: stand-ins for the cut test's steps that are built elsewhere and for the problem analysis'
// reduced-position test. Each answers "pass" (no cut, nothing decided), never a cut and never a keep.
#include "heuristics/cut_steps_pending.h"

// Not yet complete: the material, figure and promotion steps.
TCutStep SaveQueenRookStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep FigureUnblockStep(TChessboard&, TMove*, bool&) { return TCutStep::Pass; }
TCutStep PromotedQueenStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep PromotedFigureStep(TChessboard&, TMove*, uint32_t&) { return TCutStep::Pass; }
TCutStep MaterialLossStep(TChessboard&, TMove*) { return TCutStep::Pass; }

// Not yet complete: the king-geometry and piece steps.
TCutStep KingOnEdgeStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep KingWithinExtendedEdgeStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep KingSurroundedStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep CaptureKnightStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep KeyWhiteFigureStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep MainDiagonalStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep SeaSnakeStep(TChessboard&, TMove*) { return TCutStep::Pass; }
TCutStep SweepingRookStep(TChessboard&, TMove*) { return TCutStep::Pass; }

// Not yet complete: the reduced-position test belongs to the problem analysis and its precalculated data; no
// reduced position is known to be lost.
bool IsReducedPositionLostForWhite(TChessboard&) { return false; }
