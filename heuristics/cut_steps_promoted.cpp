// Node tests of Black pieces that the promoted-piece and surrounded-king heuristics ask.
#include <cstdlib>

#include "heuristics/cut_steps.h"

bool CanWhiteWinPieceNextToBlackKing(const TChessboard& position)
{
    const int kingFile = position.m_byBlackKingFile, kingRank = position.m_byBlackKingRank;
    const uint8_t wk = position.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int file = kingFile + df, rank = kingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(file, rank))
                continue;
            const uint8_t square = Square(file, rank);
            if (position.m_board[square] < BP || position.IsSquareAttackedByBlackIgnoringKing(file, rank))
                continue;
            if (std::max(std::abs(FileOf(wk) - file), std::abs(RankOf(wk) - rank)) == 1) {
                uint8_t attacker = 0;
                if (position.FindLegalWhiteAttacker(file, rank, &attacker))
                    return true;
                continue;
            }
            uint8_t attackers[40];
            const uint8_t count = position.CollectWhiteAttackersPinMarkedXRay(file, rank, attackers);
            if (count < 2)
                continue;
            for (uint8_t i = 0; i < count; ++i)
                if ((attackers[i] & 0xC0) == 0)
                    return true;
        }
    }
    return false;
}

uint8_t CheckPromotedPieceOrigin(const TChessboard& position, uint8_t square)
{
    // At the root the moves before it are not known (the history of a displayed position is not followed).
    if (position.m_wPliesLeft == position.m_wPliesAtRoot)
        return 0;
    uint8_t t = square;
    const TChessboard* afterPawnMove = nullptr;
    for (const TChessboard* p = &position; afterPawnMove == nullptr; p = p->m_pParent->m_pParent) {
        if (p == nullptr || p->m_pParent == nullptr)
            return 0;
        if (p->m_lastMove.to == t) {
            if (p->m_pParent->m_board[p->m_lastMove.from] == BP)
                afterPawnMove = p;
            else
                t = p->m_lastMove.from;
        }
    }
    const TChessboard* beforePawnMove = afterPawnMove->m_pParent;
    const TChessboard* beforeWhiteMove = beforePawnMove->m_pParent;
    // A chain that starts with Black to move: White's move before the promotion is not known, and no queen
    // exchange with it either.
    if (beforeWhiteMove == nullptr)
        return 1;
    const uint8_t taken = beforeWhiteMove->m_board[beforePawnMove->m_lastMove.to];
    if ((taken & (KIND_BISHOP | KIND_ROOK)) != (KIND_BISHOP | KIND_ROOK))
        return 1;
    const TChessboard* beforeBlackMove = beforeWhiteMove->m_pParent;
    if (beforeBlackMove == nullptr)
        return 1;
    const TMove& black = beforeWhiteMove->m_lastMove;
    if (black.from == black.to || beforeBlackMove->m_board[black.to] == EMPTY)
        return 0;
    return 1;
}
