// Is a White promotion in sight: at once, with White's next move, or by force after any Black reply? The cut
// test asks it when White has just lost material or let a blocked Black piece out. Moves are tried on the next
// slots of the position's search context (false without one); pieces lifted for a test are put back.
#pragma once

#include "core/rules/chessboard.h"

bool IsPromotionInSight(TChessboard& position);
