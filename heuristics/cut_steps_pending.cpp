// Not yet complete: the reduced-position test belongs to the problem analysis and its precalculated data; no
// reduced position is known to be lost (no cut rests on it).
#include "heuristics/cut_steps_pending.h"

bool IsReducedPositionLostForWhite(TChessboard&) { return false; }
