// Black moves onto one square that avoid White's mate in one, and the listed figure squares that hold Black pawns.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

bool HasBlackMoveOntoSquareAvoidingMateInOne(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    if (position.IsWhiteToMove()) {
        if (position.m_chWhiteKingChecker >= 0)
            return false;
        TTrialSlot passSlot(position);
        TChessboard& pass = passSlot.Copy();
        if (!pass.MakeNullMoveAtWhiteKing())
            return false;
        return HasBlackMoveOntoSquareAvoidingMateInOne(pass, square);
    }
    TMove moves[MOVE_BUFFER];
    const int count = position.m_chBlackKingChecker >= 0 ? position.GenerateBlackEvasions(moves)
                                                         : position.GenerateAllMovesOf(false, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i) {
        if (moves[i].to != square || moves[i].from == square)
            continue;
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 255)
            return true;
        if (made != 0 && !MatesInOne(slot.Child()))
            return true;
    }
    return false;
}

uint8_t CountBlackPawnsOnListedSquares(const TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return 0;
    const TSearchState& state = position.m_pSearchContext->m_state;
    const TChessboard& root = state.m_pRoot != nullptr ? *state.m_pRoot : position;
    uint8_t count = 0;
    for (int i = 0; i < state.m_byTrackedPieceCount && i < 8; ++i) {
        const uint8_t s = state.m_byTrackedPieceRootSquares[i];
        if (s < 64 && root.m_board[s] == BP)
            ++count;
    }
    return count;
}
