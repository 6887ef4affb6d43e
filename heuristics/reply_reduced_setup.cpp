// What the reduced reply ordering takes from elsewhere that does not exist yet (see reply_reduced.h).
#include "heuristics/reply_reduced.h"

// Not yet complete: the thread's sea-snake record is not reachable from the search context; without it the two
// sea-snake square terms add nothing.
bool GetReplySeaSnake(const TChessboard&, TReplySeaSnake&) { return false; }
