#include "heuristics/cut_steps_waiting.h"

// Not yet complete: the mate by successive checks of the evaluator's short probes. Until it comes it finds no
// mate, so a step that asks it after its own quick mate tests accepts only what those tests prove.
bool HasWhiteMateByPlainChecks(TChessboard& /*position*/, int /*depth*/) { return false; }
