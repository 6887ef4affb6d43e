// Ordering of Black's replies to a White move: scores every reply, cuts the ones that need no search, sorts the
// rest with the likely refutations first, and may settle the node at once.
//
// Results: k >= 1 replies to search (entries 0..k-1, ascending score), 0 none, -1 doubtful, -2 no mate (a reply
// refutes White's move), -3 repetition. The searches below the heuristics reach these forms through the hooks
// that InstallReplyOrderingHooks sets (search/ cannot include this layer).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Not yet complete: every form keeps the replies in generation order and cuts nothing.
int OrderBlackRepliesFull(TChessboard& position, int count, TMove* replies);
int OrderBlackRepliesReducedForm(TChessboard& position, int count, TMove* replies, bool withEvaluator);

// Installs the reply orderings into the searches' hooks.
void InstallReplyOrderingHooks();
