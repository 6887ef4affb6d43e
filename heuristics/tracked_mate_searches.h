// Short mate searches of the candidate trials: with a Black piece followed through the replies, after a Black
// pass, and White's check that leaves Black one reply. Each plays its moves on the position's search context stack
// and leaves the position as it was; without a context it answers false (0).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White to move: White mates within the budget (plies, two per White move), every Black reply answered; a reply
// after which the followed Black piece (on `tracked`, negative: none) stands on `stop` needs no answer. A safe
// capture of a piece Black has just promoted buys 6 plies, a White move whose piece can be won costs 4 (the budget
// stays at least 3); the register's mates, the quicker-mate searches and a mate in one answer at once. The Q form
// also buys the 6 plies for a safe queen promotion (not right after Black took an officer) and, from a budget of 7,
// for the capture only when White promoted just before or the pass probe finds a mate.
bool SearchWhiteMateTracked(TChessboard& position, uint16_t budget, int8_t tracked, int8_t stop);
bool SearchWhiteMateTrackedQ(TChessboard& position, uint16_t budget, int8_t tracked, int8_t stop);
// 1 when, had Black passed in the earlier position of the line (not in check), White would mate in one, in two
// or in three (the filter's test); else 0. The stack slots of the line after `earlier` are played again, so they
// hold the same positions afterwards.
uint8_t ProbeWhiteMateAfterBlackPass(TChessboard& later, TChessboard& earlier);
// White to move: a White check mates, or leaves Black exactly one reply that does not lose quickly, and that reply
// is the move from `from` to `to`.
bool HasCheckLeavingOneReply(TChessboard& position, uint8_t from, uint8_t to);
// The position after White's move: keeps, in order, the Black replies that are legal, keep White's chances and
// leave White no mate within three plies nor in three moves; returns their number.
uint8_t RemoveRepliesLosingQuickly(TChessboard& position, TMove* replies, uint8_t count);
