// The king route search: depth-first, steps toward the target first, bounded by the moves left and by the best
// route known, with the Black-pawn rule of the square map and the exit restrictions of an optional exit map.
#include "core/predicates/king_route_search.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/problem/chess_problem.h"
#include "core/rules/locks.h"
#include "core/rules/search_context.h"

namespace {

constexpr int ROUTE_CAPACITY = 64;

int StepSign(int delta) { return delta < 0 ? -1 : 1; } // 0 counts as +1

bool IsAdjacent(uint8_t a, uint8_t b)
{
    return std::abs(FileOf(a) - FileOf(b)) <= 1 && std::abs(RankOf(a) - RankOf(b)) <= 1;
}

bool IsOnRoute(const uint8_t* route, int count, uint8_t square)
{
    return std::find(route, route + count, square) != route + count;
}

// The command slot, polled while its command is not "run": true when the search must answer -1 (a stop for this
// thread, confirmed under the slot's spin byte, or a postponement below the position's plies). A command for
// another thread lets the search go on; a pause is waited out.
bool MustAbandonRouteSearch(const TChessboard& position)
{
    if (position.m_pProblem == nullptr)
        return false;
    TChessProblem& problem = *position.m_pProblem;
    const int16_t thread = position.m_pSearchContext != nullptr ? position.m_pSearchContext->m_state.m_shThreadId : 0;
    for (;;) {
        const uint8_t command = problem.m_byCommand.load(std::memory_order_relaxed);
        if (command == CMD_RUN)
            return false;
        const int16_t target = problem.m_shCommandThread.load(std::memory_order_relaxed);
        if (target != CMD_ALL_THREADS && target != thread)
            return false;
        if (command >= CMD_STOP)
            return IsStopPostedForThread(position);
        if (command == CMD_POSTPONE)
            return position.m_wPliesLeft < problem.m_wPostponePlies;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The move bound: a route of n squares takes n - 1 king moves; inside a quicker-mate search the moves it
// withholds from the full depth are allowed on top.
bool IsBeyondMoveBound(const TChessboard& position, int n)
{
    const int moves = position.m_wPliesLeft / 2;
    if (n <= moves + 1)
        return false;
    if (position.m_pSearchContext == nullptr)
        return true;
    const TSearchState& state = position.m_pSearchContext->m_state;
    if (state.m_byQuickerMateNesting == 0)
        return true;
    return n > moves + 1 + static_cast<int16_t>(state.m_wQuickerMateDepth);
}

// Two non-consecutive route squares next to each other (the route doubles back), unless the earlier one is a key
// of the exit map.
bool DoublesBack(const uint8_t* route, int n, const TKingExitMap* exitMap)
{
    std::shared_lock<std::shared_mutex> hold;
    if (exitMap != nullptr)
        hold = std::shared_lock<std::shared_mutex>(exitMap->m_lock);
    for (int j = 2; j < n; ++j)
        for (int i = 0; i + 2 <= j; ++i)
            if (IsAdjacent(route[i], route[j]) &&
                (exitMap == nullptr || exitMap->m_exits.count(static_cast<int8_t>(route[i])) == 0))
                return true;
    return false;
}

// A square the map reserves for after its Black pawn guards: usable once every Black pawn one rank up on a
// neighbouring file stands on a square the route has taken.
bool ArePawnGuardsTaken(const TChessboard& position, uint8_t square, const uint8_t* route, int n)
{
    const int f = FileOf(square), r = RankOf(square) + 1;
    if (r > 7)
        return true;
    for (int gf : {f - 1, f + 1}) {
        if (gf < 0 || gf > 7)
            continue;
        const uint8_t guard = Square(gf, r);
        if (position.m_board[guard] == BP && !IsOnRoute(route, n, guard))
            return false;
    }
    return true;
}

} // namespace

bool IsStopPostedForThread(const TChessboard& position)
{
    if (position.m_pProblem == nullptr)
        return false;
    TChessProblem& problem = *position.m_pProblem;
    if (problem.m_byCommand.load(std::memory_order_relaxed) < CMD_STOP)
        return false;
    const int16_t thread = position.m_pSearchContext != nullptr ? position.m_pSearchContext->m_state.m_shThreadId : 0;
    SpinByteGuard guard(problem.m_byCommandLock);
    const int16_t target = problem.m_shCommandThread.load(std::memory_order_relaxed);
    return problem.m_byCommand.load(std::memory_order_relaxed) >= CMD_STOP &&
           (target == CMD_ALL_THREADS || target == thread);
}

namespace {

constexpr uint8_t UNREACHABLE = 255;

// King steps from every square to the target over the squares the map does not close, the Black-pawn rule and the
// exit restrictions left out: a lower bound of every route's remaining steps (UNREACHABLE when none exists).
void FillRelaxedDistances(const TKingSquareMap& squareMap, uint8_t target, uint8_t* distance)
{
    std::memset(distance, UNREACHABLE, 64);
    uint8_t queue[64];
    int head = 0, tail = 0;
    distance[target] = 0;
    queue[tail++] = target;
    while (head < tail) {
        const uint8_t s = queue[head++];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7)
                    continue;
                const uint8_t n = static_cast<uint8_t>(Square(f, r));
                if (distance[n] != UNREACHABLE)
                    continue;
                distance[n] = static_cast<uint8_t>(distance[s] + 1);
                // A closed square is reached (it may be a route's start) but leads nowhere.
                if (squareMap[n] != 0)
                    queue[tail++] = n;
            }
    }
}

int8_t SearchKingPath(const TChessboard& position, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                      uint8_t toRank, const TKingSquareMap& squareMap, uint8_t* route, int8_t depth,
                      const TKingExitMap* exitMap, int8_t bestLength, const uint8_t* distance)
{
    const uint8_t from = Square(fromFile, fromRank);
    route[depth] = from;
    const int n = depth + 1;
    // The bound comes first, so that a route never has more squares than the bound (a fresh search is never
    // beyond it); then the target.
    if (IsBeyondMoveBound(position, n))
        return -1;
    if (fromFile == toFile && fromRank == toRank)
        return static_cast<int8_t>(n);
    if (n >= 12 && DoublesBack(route, n, exitMap))
        return -1;

    TSquareList exits{};
    bool restricted = false;
    if (exitMap != nullptr) {
        std::shared_lock<std::shared_mutex> hold(exitMap->m_lock);
        const auto it = exitMap->m_exits.find(static_cast<int8_t>(from));
        if (it != exitMap->m_exits.end()) {
            exits = it->second;
            restricted = true;
        }
    }
    if (MustAbandonRouteSearch(position))
        return -1;

    // Steps toward the target first: by file offset, then rank offset; on the target's own file by rank first.
    const int sf = StepSign(toFile - fromFile), sr = StepSign(toRank - fromRank);
    int steps[8][2];
    int count = 0;
    for (int a : {1, 0, -1})
        for (int b : {1, 0, -1}) {
            if (a == 0 && b == 0)
                continue;
            if (fromFile != toFile) {
                steps[count][0] = a * sf;
                steps[count][1] = b * sr;
            } else {
                steps[count][0] = b;
                steps[count][1] = a * sr;
            }
            ++count;
        }

    uint8_t best[ROUTE_CAPACITY];
    bool found = false;
    for (const auto& step : steps) {
        const int nf = fromFile + step[0], nr = fromRank + step[1];
        if (nf < 0 || nf > 7 || nr < 0 || nr > 7)
            continue;
        const uint8_t next = Square(nf, nr);
        // A route over the step has at least n + 1 + (the relaxed distance) squares: a step from which no route can
        // beat the best one or keep within the move bound finds nothing.
        const int fewest = distance[next] == UNREACHABLE ? ROUTE_CAPACITY + 1 : n + 1 + distance[next];
        if (bestLength != -1 && fewest >= bestLength)
            continue;
        if (fewest > ROUTE_CAPACITY || IsBeyondMoveBound(position, fewest))
            continue;
        if (restricted && !exits.Contains(next))
            continue;
        const uint8_t usable = squareMap[next];
        if (usable == 0)
            continue;
        if (usable == KING_SQUARE_GUARDED_BY_PAWNS && !ArePawnGuardsTaken(position, next, route, n))
            continue;
        if (IsOnRoute(route, n, next))
            continue;
        const int8_t result = SearchKingPath(position, static_cast<uint8_t>(nf), static_cast<uint8_t>(nr), toFile,
                                             toRank, squareMap, route, static_cast<int8_t>(n), exitMap, bestLength,
                                             distance);
        if (result < 0)
            continue;
        if (bestLength == -1 || result < bestLength) {
            std::memcpy(best, route, static_cast<size_t>(result));
            bestLength = result;
            found = true;
        }
    }
    if (found)
        std::memcpy(route, best, static_cast<size_t>(bestLength));
    return bestLength;
}

} // namespace

int8_t FindKingPath(const TChessboard& position, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                    const TKingSquareMap& squareMap, uint8_t* route, int8_t depth, const TKingExitMap* exitMap,
                    int8_t bestLength)
{
    if (fromFile > 7 || fromRank > 7 || toFile > 7 || toRank > 7 || depth < 0 || depth >= ROUTE_CAPACITY)
        return -1;
    uint8_t distance[64];
    FillRelaxedDistances(squareMap, Square(toFile, toRank), distance);
    return SearchKingPath(position, fromFile, fromRank, toFile, toRank, squareMap, route, depth, exitMap, bestLength,
                          distance);
}
