// Small services of the solving routines: the numbered move list of the regression report, the White moves that
// the temporary register proves mating, the count of long mate lengths, the reset of a search context before an
// analysis, and a wide-string comparison.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

struct TSearchState;

// "1. e2-e4" per move; with lineEnds the text starts with a line end and each move ends with one. With a
// position: castling as "0-0"/"0-0-0", the piece letter and ':' for a capture; without: the two squares joined
// by '-', the promotion letter appended.
std::string FormatNumbered(const TMoveList& moves, bool lineEnds, const TChessboard* position);

// White to move with n plies left: when the register proves the position mate, the White moves after which every
// Black reply is proven mated within n - 2 plies. Without an array the first such move is returned; with one,
// every such move is stored (at most MOVE arrays of 256) and counted. The empty move when none is found.
TMove FindWhiteMatingMovesInRegister(TChessboard& position, TMove* moves, uint8_t* count);

// The number of depths other than 1, 3, 5 and 7 in the set.
uint64_t CountLongMateLengths(const std::set<uint16_t>& depths);

// Puts the per-analysis fields of the search state to their starting values.
void ResetSearchContextForAnalysis(TSearchState& state);

// 1 when the texts differ, 0 when equal.
int WStringDiffers(const std::wstring& s, const wchar_t* t);
