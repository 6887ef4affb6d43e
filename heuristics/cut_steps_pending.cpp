// Not yet complete: stand-ins for the cut test's steps that are built elsewhere and for the problem analysis'
// reduced-position test. Each answers "pass" (no cut, nothing decided), never a cut and never a keep.
#include "heuristics/cut_steps_pending.h"

// Not yet complete: the figure-unblock and promoted-piece steps.
TPendingCutStep FigureUnblockStep(TChessboard&, TMove*, bool&) { return TPendingCutStep::Pass; }
TPendingCutStep PromotedQueenStep(TChessboard&, TMove*) { return TPendingCutStep::Pass; }
TPendingCutStep PromotedFigureStep(TChessboard&, TMove*, uint32_t&) { return TPendingCutStep::Pass; }

// Not yet complete: the reduced-position test belongs to the problem analysis and its precalculated data; no
// reduced position is known to be lost.
bool IsReducedPositionLostForWhite(TChessboard&) { return false; }
