// Helpers of the tests of the board's text routines; their positions are TTestRoot records (moves are played into
// their stack slots).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "common/language_scope.h"
#include "common/test_position.h"
#include "generation_fixtures.h"

// The records hold the same fields (the tail padding is not compared: copies need not carry it).
inline bool SameRecord(const TChessboard& a, const TChessboard& b)
{
    return std::memcmp(&a, &b, offsetof(TChessboard, m_bPieceSquaresValid) + 1) == 0;
}

inline std::string LastMoveText(const TChessboard& position)
{
    char text[MOVE_TEXT_SIZE];
    position.WriteLastMoveText(text);
    return text;
}

constexpr const char* START_PLACEMENT = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
