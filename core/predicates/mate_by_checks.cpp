// White's mate by a series of checks, asked by the escape tests of Black's replies and the forced-reply probes.
#include "core/predicates/position_predicates.h"

// Not yet complete: White's mate by a series of checks within a limit of plies belongs to the evaluator's short
// searches, which are not built; no such mate is known.
bool HasWhiteMateByChecks(TChessboard& /*position*/, int /*limit*/) { return false; }
