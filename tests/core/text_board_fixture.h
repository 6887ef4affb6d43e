// A position with a search context of its own, built from a FEN placement, for the tests of the board's text
// routines (moves are played into its stack slots).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "common/language_scope.h"
#include "generation_fixtures.h"

class TTextBoard {
public:
    // side 'w' or 'b'; plies left default 41 / 40 (plies -1).
    explicit TTextBoard(const std::string& placement, char side = 'w', int plies = -1) : m_position(true)
    {
        const TChessboard built = PositionFromPlacement(placement, side);
        TSearchContext* context = m_position.m_pSearchContext;
        m_position = built;
        m_position.m_pSearchContext = context;
        if (plies >= 0)
            m_position.m_wPliesLeft = static_cast<uint16_t>(plies);
    }
    ~TTextBoard() { FreeSearchContext(&m_position); }
    TTextBoard(const TTextBoard&) = delete;
    TTextBoard& operator=(const TTextBoard&) = delete;

    TChessboard& operator*() { return m_position; }
    TChessboard* operator->() { return &m_position; }

    TChessboard m_position;
};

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
