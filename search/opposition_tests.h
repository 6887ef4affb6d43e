// The White king's opposition test of the quicker-mate driver and White's mate in four after a Black pass.
#pragma once

#include "core/rules/chessboard.h"

// The kings at most three squares apart: a White king step onto an opposition square of the Black king (two files
// away on its rank, or two ranks away on its file) after which every Black reply allows a quicker mate.
bool CanWhiteKingTakeOpposition(TChessboard& position);
// Black to move, not in check: after Black's pass White mates within seven plies (false when Black is in check).
bool HasWhiteMateInFourAfterBlackPass(TChessboard& position);
