// The constant geometry tables of the square-set tests.
#include "core/rules/board_masks.h"

namespace {

constexpr int DirectionFile[8] = {1, -1, 1, -1, 0, 0, -1, 1};
constexpr int DirectionRank[8] = {1, 1, -1, -1, -1, 1, 0, 0};

constexpr uint64_t BitAt(int file, int rank)
{
    return IsOnBoard(file, rank) ? SquareBit(file + 8 * rank) : 0;
}

constexpr TSquareMasks BuildSquareMasks()
{
    TSquareMasks t{};
    for (int sq = 0; sq < 64; ++sq) {
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        for (int df = -2; df <= 2; ++df)
            for (int dr = -2; dr <= 2; ++dr) {
                if (df * df + dr * dr == 5)
                    t.m_qwKnight[sq] |= BitAt(f + df, r + dr);
                if ((df != 0 || dr != 0) && df * df <= 1 && dr * dr <= 1)
                    t.m_qwKing[sq] |= BitAt(f + df, r + dr);
            }
        if (r >= 2)
            t.m_qwWhitePawnFrom[sq] = BitAt(f - 1, r - 1) | BitAt(f + 1, r - 1);
        t.m_qwWhitePawnAttacks[sq] = BitAt(f - 1, r + 1) | BitAt(f + 1, r + 1);
        t.m_qwBlackPawnFrom[sq] = BitAt(f - 1, r + 1) | BitAt(f + 1, r + 1);
        for (int to = 0; to < 64; ++to)
            t.m_byDirection[sq][to] = NO_DIRECTION;
        for (int d = 0; d < 8; ++d) {
            uint64_t between = 0;
            for (int tf = f + DirectionFile[d], tr = r + DirectionRank[d]; IsOnBoard(tf, tr);
                 tf += DirectionFile[d], tr += DirectionRank[d]) {
                const int to = tf + 8 * tr;
                t.m_qwRay[sq][d] |= SquareBit(to);
                t.m_qwBetween[sq][to] = between;
                t.m_byDirection[sq][to] = static_cast<uint8_t>(d);
                between |= SquareBit(to);
            }
            if (IsDiagonalDirection(static_cast<uint8_t>(d)))
                t.m_qwDiagonals[sq] |= t.m_qwRay[sq][d];
            else
                t.m_qwStraights[sq] |= t.m_qwRay[sq][d];
        }
    }
    return t;
}

} // namespace

constinit const TSquareMasks SquareMasks = BuildSquareMasks();
