// Score terms of the Black-reply ordering (see reply_scoring.h).
#include "heuristics/reply_scoring.h"

// Not yet complete: the terms of this group add nothing yet.
void ScoreReplyChecksAndPins(TReplyScoring&) {}
