// The threat search: the White moves that would mate if Black could pass, with the plies each needs; only the
// shortest length that has any is reported.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "solving/progress_reports.h"

// White to move with more than 1 ply left: after the key move (when it is made and does not mate) the threats
// after a Black pass, up to mate in 4. Returns the number of threats found (0 none).
uint8_t FindThreats(TChessboard& position, const TMove& key, TThreatMap& threats);
// Black to move: the threats after a pass (none in check or without plies), depth reduced by 2 while above the
// plies left.
uint8_t FindThreatsAfterBlackPass(TChessboard& position, uint16_t depth, TThreatMap& threats);
// White to move: the mating moves of the shortest length 1, 3, 5 or 7 up to the depth.
uint8_t FindWhiteMatesByLength(TChessboard& position, uint16_t depth, TThreatMap& threats);
