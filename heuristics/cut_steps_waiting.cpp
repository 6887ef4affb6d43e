#include "heuristics/cut_steps_waiting.h"

// Not yet complete: the mate by successive checks of the evaluator's short probes. Until it comes it finds no
// mate, so a step that asks it after its own quick mate tests accepts only what those tests prove.

#include "core/predicates/position_predicates.h"

// Not yet complete: the register-backed tests (the registers' probe of Black's replies and the temporary
// register's mate lookup) answer "no mate known", so a step never accepts a position on them; the FindForcedMate
// sub-search answers undecided (255), on which a step gives no verdict at all.
bool CanWhiteRecaptureIntoKnownMate(TChessboard& /*position*/) { return false; }
bool IsMateStoredInTemporaryRegister(TChessboard& /*position*/) { return false; }
uint8_t FindMateFFMForLoss(TChessboard& /*position*/, int /*start*/) { return 255; }
