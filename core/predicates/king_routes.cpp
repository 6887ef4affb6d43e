// King routes: a depth-first walk of a king towards a target over squares the other side does not attack, nearest
// neighbours first, refusing steps that come back near the route's own earlier squares. The caller owns the route,
// the attack cache (255 untested, 0 safe, else unsafe) and the memo (-1 unknown) and shares them across one search.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/predicates/king_route_search.h"
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr int ROUTE_SIZE = 64;

// A stop posted for the thread in the problem's command slot, or the thread's own stop level (which the scheduler
// raises when a stop reaches the thread).
bool IsRouteSearchStopped(const TChessboard& position)
{
    return (position.m_pSearchContext != nullptr &&
            position.m_pSearchContext->m_state.m_byStopLevel.load(std::memory_order_relaxed) >= 2) ||
           IsStopPostedForThread(position);
}

int Distance(uint8_t a, uint8_t b) { return KingDistance(FileOf(a), RankOf(a), FileOf(b), RankOf(b)); }

bool IsOnRoute(const uint8_t* route, int count, uint8_t square)
{
    return std::find(route, route + count, square) != route + count;
}

// The Black king's attack cache entry of a square, filled on first use: with the king lifted (a step of the king)
// or standing (a square beside the route).
bool IsUnsafeForBlackKing(const TChessboard& p, uint8_t* cache, uint8_t square, bool kingLifted)
{
    if (cache[square] == 255) {
        const int f = FileOf(square), r = RankOf(square);
        cache[square] = kingLifted ? p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare())
                                   : p.IsSquareAttackedByWhite(f, r);
    }
    return cache[square] != 0;
}

bool IsUnsafeForWhiteKing(TChessboard& p, uint8_t* cache, uint8_t square)
{
    if (cache[square] == 255) {
        const uint8_t king = p.WhiteKingSquare();
        const uint8_t code = p.m_board[king];
        p.m_board[king] = 0;
        cache[square] = p.IsSquareAttackedByBlack(FileOf(square), RankOf(square));
        p.m_board[king] = code;
    }
    return cache[square] != 0;
}

// The neighbours of `from` the moving king may step to, nearest to the target first; accept(n) holds the side's
// own rules.
template <typename Accept>
void ListRouteCandidates(uint8_t from, uint8_t target, TSquareList& out, Accept&& accept)
{
    out.Clear();
    const int ff = FileOf(from), fr = RankOf(from);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !IsOnBoard(ff + df, fr + dr))
                continue;
            const uint8_t n = Square(ff + df, fr + dr);
            if (accept(n))
                out.AddUnique(n);
        }
    SortSquareListByDistance(out, target);
}

template <bool Memo>
bool FindWhiteKingRouteImpl(TChessboard& p, int depth, uint8_t* route, uint8_t from, uint8_t target,
                            uint8_t* cache, int8_t* memo)
{
    if (IsRouteSearchStopped(p) || depth + 1 >= ROUTE_SIZE)
        return false;
    TSquareList candidates;
    ListRouteCandidates(from, target, candidates, [&](uint8_t n) {
        return (p.m_board[n] & WHITE) == 0 && !IsUnsafeForWhiteKing(p, cache, n) && !IsOnRoute(route, depth, n) &&
               !IsSquareListNearSquare(p, route, depth - 1, n);
    });
    for (int i = 0; i < candidates.m_byCount; ++i) {
        const uint8_t m = candidates.m_bySquares[i];
        route[depth] = m;
        if (Distance(m, target) <= 1) {
            route[depth + 1] = target;
            return true;
        }
        if (memo[m] == 0)
            continue;
        if (Memo && memo[m] == 1)
            return true;
        if (FindWhiteKingRouteImpl<Memo>(p, depth + 1, route, m, target, cache, memo)) {
            memo[m] = 1;
            return true;
        }
        memo[m] = 0;
    }
    return false;
}

} // namespace

void SortSquareListByDistance(TSquareList& list, uint8_t target)
{
    const int tf = FileOf(target), tr = RankOf(target);
    auto key = [&](uint8_t s) {
        const int df = std::abs(FileOf(s) - tf), dr = std::abs(RankOf(s) - tr);
        return std::max(df, dr) * 16 + df + dr;
    };
    TSquareList unique;
    unique.Clear();
    for (int i = 0; i < list.m_byCount; ++i)
        unique.AddUnique(list.m_bySquares[i]);
    std::stable_sort(unique.m_bySquares, unique.m_bySquares + unique.m_byCount,
                     [&](uint8_t a, uint8_t b) { return key(a) < key(b); });
    list = unique;
}

int8_t FindBlackKingRouteStep(TChessboard& position, int depth, uint8_t* route, uint8_t from, uint8_t target,
                              uint8_t* cache, int8_t* memo)
{
    const TChessboard& p = position;
    if (IsRouteSearchStopped(p) || depth + 1 >= ROUTE_SIZE)
        return -1;
    TSquareList candidates;
    ListRouteCandidates(from, target, candidates, [&](uint8_t n) {
        if ((p.m_board[n] & BLACK) != 0 || IsUnsafeForBlackKing(p, cache, n, true) || IsOnRoute(route, depth, n))
            return false;
        for (int j = 0; j < depth - 1; ++j) {
            const uint8_t e = route[j];
            const int d = Distance(e, n);
            if (d <= 1)
                return false;
            if (d == 2 && j != depth - 2) {
                // A free, safe square next to both would have been a shorter way.
                TSquareList common;
                ListCommonNeighbourSquares(e, n, common);
                for (int k = 0; k < common.m_byCount; ++k) {
                    const uint8_t c = common.m_bySquares[k];
                    if ((p.m_board[c] & BLACK) == 0 && !IsUnsafeForBlackKing(p, cache, c, false))
                        return false;
                }
            }
        }
        return true;
    });
    for (int i = 0; i < candidates.m_byCount; ++i) {
        const uint8_t m = candidates.m_bySquares[i];
        route[depth] = m;
        if (Distance(m, target) <= 1) {
            route[depth + 1] = target;
            return 1;
        }
        if (memo[m] > 0)
            return static_cast<int8_t>(memo[m] + 1);
        if (memo[m] == -1) {
            const int8_t length = FindBlackKingRouteStep(position, depth + 1, route, m, target, cache, memo);
            if (length >= 0) {
                memo[m] = length;
                return static_cast<int8_t>(length + 1);
            }
            memo[m] = 0;
        }
    }
    return -1;
}

int8_t FindBlackKingRoute(TChessboard& position, uint8_t from, uint8_t target, uint8_t* routeOut)
{
    // After a memo answer the squares past the memoised one are not written: they read 255.
    uint8_t route[ROUTE_SIZE];
    uint8_t cache[64];
    int8_t memo[64];
    std::memset(route, 255, sizeof route);
    std::memset(cache, 255, sizeof cache);
    std::memset(memo, -1, sizeof memo);
    route[0] = from;
    const int8_t length = FindBlackKingRouteStep(position, 1, route, from, target, cache, memo);
    if (length < 0)
        return -1;
    if (routeOut != nullptr)
        std::memcpy(routeOut, route, static_cast<size_t>(length) + 1);
    return length;
}

bool FindWhiteKingRoute(TChessboard& position, int depth, uint8_t* route, uint8_t from, uint8_t target,
                        uint8_t* cache, int8_t* memo)
{
    return FindWhiteKingRouteImpl<false>(position, depth, route, from, target, cache, memo);
}

bool FindWhiteKingRouteMemo(TChessboard& position, int depth, uint8_t* route, uint8_t from, uint8_t target,
                            uint8_t* cache, int8_t* memo)
{
    return FindWhiteKingRouteImpl<true>(position, depth, route, from, target, cache, memo);
}
