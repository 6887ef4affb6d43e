// The pass of one side on a fresh copy of its parent, shared by the make-move routines' passes and the
// predicates' trial passes. Core-internal.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"

// Clears the move index of the position's ply (plies left) in its search context, when it has one.
inline void ResetPlyMoveIndex(TChessboard& p)
{
    if (p.m_pSearchContext != nullptr && p.m_wPliesLeft < POSITION_STACK_SIZE)
        p.m_pSearchContext->m_state.m_wPlyMoveIndex[p.m_wPliesLeft] = 0;
}

// Turns a fresh copy into the pass of the side to move: the last move from = to = that side's king square with
// kind 0 (Black's pass also clears the fourth byte, White's keeps it as copied), plies left one lower, the new
// ply's move index cleared, and the other side's checker field set as given.
template <bool White>
inline void TurnIntoPass(TChessboard& copy, int8_t otherChecker)
{
    const uint8_t king = White ? copy.WhiteKingSquare() : copy.BlackKingSquare();
    copy.m_lastMove.from = king;
    copy.m_lastMove.to = king;
    copy.m_lastMove.kind = 0;
    if constexpr (!White)
        copy.m_lastMove.extra = 0;
    --copy.m_wPliesLeft;
    ResetPlyMoveIndex(copy);
    if constexpr (White)
        copy.m_chBlackKingChecker = otherChecker;
    else
        copy.m_chWhiteKingChecker = otherChecker;
}
