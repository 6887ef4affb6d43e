// Static counts and guard lists around the kings that the analysis before solving reads.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// The squares next to the Black king, in the order of the direction table.
constexpr int ZONE_STEPS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

template <bool LinePiecesOnly>
void ListZoneGuards(const TChessboard& p, TSquareList& out)
{
    out.Clear();
    for (const auto& step : ZONE_STEPS) {
        const int f = p.m_byBlackKingFile + step[0], r = p.m_byBlackKingRank + step[1];
        if (!IsOnBoard(f, r))
            continue;
        uint8_t attackers[40];
        const uint8_t n = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, attackers);
        for (int i = 0; i < n; ++i) {
            if (attackers[i] >= 64)
                continue;
            const uint8_t code = p.m_board[attackers[i]];
            if (code == WP || (LinePiecesOnly && code != WB && code != WR && code != WQ))
                continue;
            out.AddUnique(attackers[i]);
        }
    }
}

} // namespace

uint8_t CountWhitePawnsOnSeventhRank(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 0;
    return static_cast<uint8_t>(std::count(position.m_board + 48, position.m_board + 56, WP));
}

uint8_t CountPromotableWhitePawns(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 0;
    int count = 0;
    for (int f = 0; f < 8; ++f) {
        if (position.m_board[48 + f] != WP)
            continue;
        const bool free = position.m_board[56 + f] == EMPTY;
        const bool left = f > 0 && (position.m_board[56 + f - 1] & BLACK) != 0;
        const bool right = f < 7 && (position.m_board[56 + f + 1] & BLACK) != 0;
        if (free || left || right)
            ++count;
    }
    return static_cast<uint8_t>(count);
}

uint8_t CountWhitePawnsBelowBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, r = position.m_byBlackKingRank;
    const int low = r == 4 ? 1 : std::max(r - 2, 1), high = std::min(r + 1, 6);
    int count = 0;
    for (int f = std::max(kf - 2, 0); f <= std::min(kf + 2, 7); ++f)
        for (int rank = low; rank <= high; ++rank)
            count += position.m_board[Square(f, rank)] == WP;
    return static_cast<uint8_t>(count);
}

uint8_t CountFreeSquaresTwoFromBlackKing(const TChessboard& position)
{
    return CountBlackKingSecondRingSquares(position);
}

uint8_t CountBlackPawnsNextToBlackKing(const TChessboard& position) { return position.CountBlackPawnsInKingBox(0); }

uint8_t CountBlackKingNeighboursOnWhiteRookLines(const TChessboard& position)
{
    static constexpr int RAYS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int count = 0;
    for (const auto& step : ZONE_STEPS) {
        const int f = position.m_byBlackKingFile + step[0], r = position.m_byBlackKingRank + step[1];
        if (!IsOnBoard(f, r))
            continue;
        for (const auto& ray : RAYS) {
            const int first = FirstPieceOnRay(position.m_board, f, r, ray[0], ray[1]);
            if (first >= 0 && position.m_board[first] == WR) {
                ++count;
                break;
            }
        }
    }
    return static_cast<uint8_t>(count);
}

uint8_t CountBlackRooksNearWhiteKing(const TChessboard& position)
{
    TSquareList rooks;
    rooks.Clear();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = position.m_byWhiteKingFile + df, r = position.m_byWhiteKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            uint8_t attackers[40];
            const uint8_t n = position.CollectLegalBlackAttackersXRay(f, r, attackers);
            for (int i = 0; i < n; ++i) {
                const uint8_t sq = attackers[i] & 0x3F;
                if (position.m_board[sq] == BR)
                    rooks.AddUnique(sq);
            }
        }
    return rooks.m_byCount;
}

const TSquareList& ListWhitePiecesGuardingBlackKingZone(const TChessboard& position, TSquareList& out)
{
    ListZoneGuards<false>(position, out);
    return out;
}

const TSquareList& ListWhiteLinePiecesGuardingBlackKingZone(const TChessboard& position, TSquareList& out)
{
    ListZoneGuards<true>(position, out);
    return out;
}

bool CanBlackCaptureAnyListedPiece(const TChessboard& position, const TSquareList& list)
{
    for (int i = 0; i < list.m_byCount; ++i) {
        const int f = FileOf(list.m_bySquares[i]), r = RankOf(list.m_bySquares[i]);
        uint8_t attacker;
        if (position.FindLegalBlackAttacker(f, r, &attacker))
            return true;
        if (KingDistance(f, r, position.m_byBlackKingFile, position.m_byBlackKingRank) == 1
            && !position.IsSquareAttackedByWhite(f, r))
            return true;
    }
    return false;
}

namespace {

// A White queen that has a safe move of its own is not worth taking as the sole guard. The searches' test is
// asked when they and a stack are there (it does not skip checks that repeat a position); the simple move test
// stands in otherwise.
bool QueenHasSafeMove(const TChessboard& p, uint8_t square)
{
    if (SearchHooks.m_pfnHasWhitePieceSafeMove != nullptr && p.m_pSearchContext != nullptr)
        return SearchHooks.m_pfnHasWhitePieceSafeMove(const_cast<TChessboard&>(p), square);
    return HasWhitePieceSimpleSafeMove(p, square);
}

int CountUnmarked(const uint8_t* entries, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += entries[i] < 64;
    return count;
}

} // namespace

const TSquareList& FindCapturableSoleGuardOfBlackKingFlight(const TChessboard& position, TSquareList& out)
{
    out.Clear();
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (const auto& step : ZONE_STEPS) {
        const int f = kf + step[0], r = kr + step[1];
        if (!IsOnBoard(f, r))
            continue;
        uint8_t attackers[40];
        if (position.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, attackers) != 1)
            continue;
        const uint8_t g = attackers[0] & 0x3F;
        const int gf = FileOf(g), gr = RankOf(g);
        uint8_t black[40];
        const int unmarked = CountUnmarked(black, position.CollectBlackAttackersWithKingPinMarkedXRay(gf, gr, black));
        bool capturable;
        if (KingDistance(gf, gr, kf, kr) != 1)
            capturable = unmarked >= 1;
        else
            capturable = !position.IsSquareAttackedByWhite(gf, gr) || unmarked >= 2;
        if (!capturable || (position.m_board[g] == WQ && QueenHasSafeMove(position, g)))
            continue;
        out.AddUnique(g);
        return out;
    }
    return out;
}

void DropUnblockFiguresOnSquares(TChessboard& position, uint8_t square1, uint8_t square2)
{
    if ((position.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0 || position.m_pSearchContext == nullptr)
        return;
    // Not yet complete: without squares the sea-snake's key and first pendulum square are meant; the search
    // context keeps no sea-snake record yet, so nothing is dropped then.
    if (square1 > 63 && square2 > 63)
        return;
    uint8_t& count = position.m_pSearchContext->m_state.m_byTrackedPieceCount;
    for (int i = 0; i < count && i < 8;) {
        const uint8_t sq = position.m_byMovedBlackPieces[i];
        if (sq < 64 && (sq == square1 || sq == square2))
            position.RemoveMovedPieceEntry(i, &count);
        else
            ++i;
    }
    if (count == 0)
        position.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK);
}
