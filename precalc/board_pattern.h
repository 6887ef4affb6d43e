// A board against a piece placement in FEN notation: a piece letter must match its square exactly, a digit stands
// for squares that are empty or hold a Black pawn.
#pragma once

#include <cstdint>
#include <string>

// True when every square matches; a pattern that does not describe eight squares on each of eight ranks is false.
bool MatchesBoardPattern(const uint8_t* board, const std::string& pattern);
