// The node filter's safe-check test over its own candidate list.
#pragma once

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Some candidate gives a check after which Black cannot take the checking piece. A White king step counts only when
// it uncovers a check by a White line piece behind it. With Black to move the question is asked after a Black pass
// (false when Black is in check). The candidates are played on the next slot of the stack; the position is unchanged.
bool HasSafeCheckingCandidate(TChessboard& position, const TMove* candidates, int count);
