// How far a Black move frees one of the unblock figures that SH_DONTLETFIGUREUNBLOCK keeps locked in.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Directions whose first two squares are on the board and empty (a figure with two such lines is not locked in).
int CountOpenLines(const uint8_t* board, int f, int r, bool straight, bool diagonal)
{
    static constexpr int Steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    int open = 0;
    for (int d = straight ? 0 : 4; d < (diagonal ? 8 : 4); ++d) {
        const int f1 = f + Steps[d][0], r1 = r + Steps[d][1], f2 = f1 + Steps[d][0], r2 = r1 + Steps[d][1];
        if (IsOnBoard(f2, r2) && board[Square(f1, r1)] == EMPTY && board[Square(f2, r2)] == EMPTY)
            ++open;
    }
    return open;
}

bool HasTwoFreeLines(const TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    switch (position.m_board[square]) {
    case BB: return CountOpenLines(position.m_board, f, r, false, true) >= 2;
    case BR: return CountOpenLines(position.m_board, f, r, true, false) >= 2;
    case BQ: return CountOpenLines(position.m_board, f, r, true, true) >= 2;
    case BN: {
        const int row = KnightJumps.m_byRow[square];
        int free = 0;
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
            if ((position.m_board[square + KnightJumps.m_chOffsets[row][i]] & BLACK) == 0)
                ++free;
        return free >= 2;
    }
    default: return false;
    }
}

bool IsKnightJump(uint8_t a, uint8_t b)
{
    const int df = std::abs(FileOf(a) - FileOf(b)), dr = std::abs(RankOf(a) - RankOf(b));
    return df * dr == 2;
}

} // namespace

uint8_t RateFigureUnblocking(const TChessboard& position, uint8_t from, uint8_t to)
{
    if (position.m_pSearchContext == nullptr || from > 63 || to > 63)
        return 0;
    const TSearchState& state = position.m_pSearchContext->m_state;
    const int count = state.m_byTrackedPieceCount < 8 ? state.m_byTrackedPieceCount : 8;
    const int cf = FileOf(from), cr = RankOf(from), df = FileOf(to), dr = RankOf(to);
    for (int i = 0; i < count; ++i) {
        const uint8_t h = state.m_byTrackedPieceRootSquares[i];
        // The search keeps each figure's present square in the position's moved-figure list.
        const uint8_t p = position.m_byMovedBlackPieces[i];
        if (h > 63 || p > 63 || p == from || HasTwoFreeLines(position, p))
            continue;
        const uint8_t code = position.m_board[p];
        const int hf = FileOf(h), hr = RankOf(h), pf = FileOf(p), pr = RankOf(p);
        const bool bishopLike = code == BB || code == BQ, rookLike = code == BR || code == BQ;
        if (code == BN) {
            if (IsKnightJump(from, h))
                return 2;
            continue;
        }
        if (p != h) {
            if (KingDistance(cf, cr, hf, hr) > 2)
                continue;
            const bool away = std::abs(df - pf) > std::abs(cf - pf) || std::abs(dr - pr) > std::abs(cr - pr);
            if (bishopLike && AreDiagonal(pf, pr, cf, cr) && IsPathEmpty(position.m_board, pf, pr, cf, cr) && away)
                return 2;
            if (rookLike && AreStraight(pf, pr, cf, cr) && IsPathEmpty(position.m_board, pf, pr, cf, cr) && away)
                return 2;
            continue;
        }
        const int distance = KingDistance(cf, cr, hf, hr);
        const bool straightNeighbour = distance == 1 && (cf == hf || cr == hr);
        if (distance == 1 && (code == BQ || (code == BR && straightNeighbour) || (code == BB && !straightNeighbour))) {
            // The piece on c stood next to the figure on its line: what lies beyond c decides.
            const int bf = 2 * cf - hf, br = 2 * cr - hr;
            if (!IsOnBoard(bf, br) || (position.m_board[Square(bf, br)] & BLACK) != 0)
                return 1;
            return 2;
        }
        if (distance == 2 && to != Square((hf + cf) / 2, (hr + cr) / 2)) {
            const bool diagonal = AreDiagonal(hf, hr, cf, cr), straight = AreStraight(hf, hr, cf, cr);
            const uint8_t m = Square((hf + cf) / 2, (hr + cr) / 2);
            if (((bishopLike && diagonal) || (rookLike && straight)) && position.m_board[m] == EMPTY)
                return 2;
        }
    }
    return 0;
}
