// The outcome of every legal move of a position with few pieces from the precalculated data, for the list beside
// the board: White mates in n (counting White's moves from the position), Black mates in n (negative), no mate,
// or not available.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"

constexpr int16_t MOVE_OUTCOME_NO_MATE = 0x7FFF;
constexpr int16_t MOVE_OUTCOME_NOT_AVAILABLE = INT16_MIN;

struct TMoveOutcomeEntry {
    TMove m_move;
    std::string m_sText; // long notation
};
using TMoveOutcomes = std::map<int16_t, std::vector<TMoveOutcomeEntry>>;

// The stored mate of a White-to-move position in plies, 0 for no mate, 0xFFFF when there is no register or value.
uint16_t GetPrecalcMateOfPosition(const TChessboard& position);
// Lists every legal move of the position (on a search context's stack) under its outcome key; true when every
// listed outcome is final. Nothing is listed with fewer than 2 plies left.
bool EvaluateMovesByGlobalRegister(TChessboard& position, TMoveOutcomes& out);
