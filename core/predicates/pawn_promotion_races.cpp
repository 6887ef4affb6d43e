// Pawn promotion races: Black pawns low on the board and the material Black gains by promoting at once, and the
// White pawn races (the unopposed run in time, the unstoppable pawns and the Black king's reach of them).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// The worth of the Black promotion from -> to (a capture included), or -1 when it is impossible: Black in check from
// a piece the move does not take, the pawn pinned off its line, or a promotion square that White takes at once
// (next to the White king only a square Black guards holds).
int EvaluateBlackPromotionMove(const TChessboard& p, uint8_t from, uint8_t to)
{
    const int8_t checker = p.m_chBlackKingChecker;
    if (checker >= 0 && checker != to)
        return -1;
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    if (!p.PassesBlackPinRule(ff, fr, tf, tr))
        return -1;
    TChessboard lifted;
    std::memcpy(static_cast<void*>(&lifted), &p, sizeof(TChessboard));
    lifted.m_board[from] = EMPTY;
    uint8_t entry;
    if (lifted.FindLegalWhiteAttacker(tf, tr, &entry))
        return -1;
    if (IsWhiteKingNextTo(lifted, tf, tr) && !lifted.IsSquareAttackedByBlack(tf, tr))
        return -1;
    return MaterialValue(BQ) - MaterialValue(BP);
}

} // namespace

uint8_t CountBlackPawnsOnLowRanks(const TChessboard& position, int ranks)
{
    uint8_t n = 0;
    for (int r = 1; r <= ranks && r <= 7; ++r)
        for (int f = 0; f < 8; ++f)
            n += position.m_board[Square(f, r)] == BP;
    return n;
}

uint8_t GetBlackPromotionGain(const TChessboard& position)
{
    int best = 0;
    for (int f = 0; f < 8; ++f) {
        const uint8_t from = Square(f, 1);
        if (position.m_board[from] != BP)
            continue;
        int pawnBest = 0;
        for (int cf = f - 1; cf <= f + 1; cf += 2) {
            if (cf < 0 || cf > 7)
                continue;
            const uint8_t to = Square(cf, 0);
            const uint8_t target = position.m_board[to];
            if ((target & WHITE) == 0 || target == WK)
                continue;
            const int value = EvaluateBlackPromotionMove(position, from, to);
            if (value >= 0)
                pawnBest = std::max(pawnBest, MaterialValue(target) + value);
        }
        if (pawnBest < 8 && position.m_board[Square(f, 0)] == EMPTY)
            pawnBest = std::max(pawnBest, EvaluateBlackPromotionMove(position, from, Square(f, 0)));
        best = std::max(best, pawnBest);
    }
    return static_cast<uint8_t>(best);
}

bool CanWhitePawnPromoteInTime(const TChessboard& position)
{
    // The moves the pawn needs, a double step not counted, against White's moves left.
    const int movesLeft = (position.m_wPliesLeft + 1) / 2;
    for (uint8_t s = 8; s < 56; ++s)
        if (position.m_board[s] == WP && CanWhitePawnRunUnopposed(position, FileOf(s), RankOf(s))
            && movesLeft >= 7 - RankOf(s))
            return true;
    return false;
}

bool HasUnstoppableWhitePawn(const TChessboard& position, uint8_t* withinReach)
{
    const TChessboard& p = position;
    if (p.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    if (withinReach != nullptr)
        *withinReach = 1;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    bool met = false;
    for (uint8_t s = 8; s < 56; ++s) {
        if (p.m_board[s] != WP || !IsWhitePawnUnstoppable(p, s))
            continue;
        if (withinReach == nullptr)
            return true;
        // Out of the Black king's reach: far from its file, above it, or level with it two files away on the 7th
        // rank or with the square above, midway, held by two White pieces.
        const int f = FileOf(s), r = RankOf(s);
        bool out = std::abs(f - kf) > 2 || r > kr;
        if (!out && r == kr && std::abs(f - kf) == 2) {
            uint8_t attackers[40];
            out = r == 6 || p.CollectWhiteAttackersWithKingPinMarkedXRay((f + kf) / 2, r + 1, attackers) >= 2;
        }
        if (out) {
            *withinReach = 0;
            return true;
        }
        met = true;
    }
    return met;
}
