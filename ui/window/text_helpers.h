// Small text helpers of the window and its dialogs: the long notation of a move with or without the board, an
// integer read from a text field, the words of a text, and the comparison of two moves by their squares and
// promotion.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/move.h"

// "Nb1-c3", "e2-e4", "e5:d6" (en passant), "e7-e8Q", "0-0", "0-0-0". Without a board (the 64 codes before the
// move) the separator is always '-', no piece letter is written and castling is not recognised ("e1-g1").
std::string MoveToLongText(const TMove& move, const uint8_t* board);

// The text without its outer blanks read as a decimal integer (0 when it does not start with a number), or
// the default when nothing is left.
int ParseIntOrDefault(const std::string& text, int defaultValue);

// The next blank-separated word from the cursor on (0 at the first call); the cursor moves past it. An empty
// word at the end.
std::string NextWord(const std::string& text, size_t& cursor);

// The from square, the to square or the promotion kind differ (the mark bits and the fourth byte do not count).
bool MovesDiffer(const TMove& a, const TMove& b);
