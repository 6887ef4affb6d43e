// White pawns on the seventh rank as the node filter weighs them.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"

bool CanSeventhRankPawnPromote(const TChessboard& p)
{
    for (uint8_t m = 48; m < 56; ++m) {
        const uint8_t promotion = static_cast<uint8_t>(m + 8);
        if (p.m_board[m] != WP || p.m_board[promotion] != EMPTY)
            continue;
        const int f = FileOf(m);
        const int g = board_lines::KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, 7);
        const bool pawnProtected = p.IsSquareAttackedByWhite(f, 6);
        if (g > 2)
            return true;
        if (g == 2) {
            if (board_lines::KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, 6) != 1 || pawnProtected)
                return true;
            continue;
        }
        if (g == 1 && pawnProtected) {
            uint8_t attackers[40];
            const int n = p.CollectWhiteAttackersWithKingPinMarked(f, 7, attackers);
            if (n >= 2)
                return true;
            if (n == 1) {
                const uint8_t a = attackers[0] & 0x3F;
                if (p.IsSquareAttackedByWhite(FileOf(a), RankOf(a)))
                    return true;
            }
        }
    }
    return false;
}

bool HasFreeSeventhRankPawn(TChessboard& p)
{
    for (uint8_t m = 48; m < 56; ++m) {
        const int f = FileOf(m);
        if (p.m_board[m] == WP && p.m_board[m + 8] == EMPTY && !p.IsSquareAttackedByBlack(f, 6)
            && !p.IsSquareAttackedByBlack(f, 7) && !CanOtherBlackPieceReachSquare(p, f, 7))
            return true;
    }
    return false;
}

bool HasSeventhRankPawnNearBlackKing(const TChessboard& p)
{
    for (int f = p.m_byBlackKingFile - 1; f <= p.m_byBlackKingFile + 1; ++f)
        if (f >= 0 && f <= 7 && p.m_board[Square(f, 6)] == WP && p.m_board[Square(f, 7)] == EMPTY)
            return true;
    return false;
}

bool IsPieceFromRecentBlackPawn(const TChessboard& p, uint8_t square)
{
    // Not yet complete: the problem keeps no flag that opens the root's own history, so the root looks at nothing.
    if (p.m_wPliesLeft == p.m_wPliesAtRoot || p.m_pParent == nullptr)
        return false;
    uint8_t tracked = square;
    const TChessboard* x = &p;
    for (int step = 0; step <= 6 && x != nullptr && x->m_pParent != nullptr; ++step) {
        const TMove last = x->m_lastMove;
        if (last.to == tracked && last.from != last.to) {
            if (x->m_pParent->m_board[last.from] == BP)
                return true;
            tracked = last.from;
        }
        x = x->m_pParent->m_pParent;
    }
    return false;
}
