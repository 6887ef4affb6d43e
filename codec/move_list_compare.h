// Order-free comparison of two move lists (the key moves found against a problem's stated solution).
#pragma once

#include "core/rules/move.h"

// True when both lists hold the same moves the same number of times, in any order. Moves compare by from square,
// to square and promotion kind (the mark bits of the third byte and the score byte are ignored). Each move of the
// second list answers for one move of the first only, so [a, a] and [a, b] differ.
bool HasSameMoves(const TMoveList& list, const TMoveList& other);
