// Can White win the Black piece that has just moved?
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

bool IsLastMovedBlackPieceEnPrise(const TChessboard& position)
{
    const TChessboard& p = position;
    const uint8_t from = p.m_lastMove.from, to = p.m_lastMove.to;
    if (to > 63 || from == to)
        return false;
    const uint8_t mover = p.m_board[to];
    if ((mover & BLACK) == 0 || mover == BK)
        return false;
    const int value = MaterialValue(mover);
    if (p.m_pParent != nullptr) {
        const uint8_t taken = p.m_pParent->m_board[to];
        const bool enPassant = taken == EMPTY && mover == BP && from < 64 && FileOf(from) != FileOf(to);
        const int takenValue = taken != EMPTY ? MaterialValue(taken) : enPassant ? 1 : 0;
        if (takenValue >= value)
            return false;
    }
    const int f = FileOf(to), r = RankOf(to);
    uint8_t attackers[40];
    const uint8_t count = p.CollectLegalWhiteAttackersWithKing(f, r, attackers);
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (MaterialValue(p.m_board[attackers[i] & 63]) < value)
            return true;
    if (count == 1) {
        if (KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, r) == 1)
            return false;
        return !p.IsSquareAttackedByBlackIgnoringKing(f, r);
    }
    uint8_t retaker = 0;
    return !p.FindLegalBlackAttacker(f, r, &retaker);
}
