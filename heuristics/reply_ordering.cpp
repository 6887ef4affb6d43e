// Black-reply ordering: the frame (see reply_ordering.h).
#include "heuristics/reply_ordering.h"

// Not yet complete: generation order, nothing cut.
int OrderBlackRepliesFull(TChessboard&, int count, TMove*) { return count; }
int OrderBlackRepliesReducedForm(TChessboard&, int count, TMove*, bool) { return count; }

// Not yet complete: the hooks are installed with the frame.
void InstallReplyOrderingHooks() {}
