// The White king's routes and walks over a position analysis: the shortest route between two squares, the
// Black pawns whose files are open downwards, and the walk that ends on a triangle square.
#include <chrono>
#include <cstring>
#include <thread>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "heuristics/sea_snake.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;

constexpr uint8_t NONE = 255;

// A Black pawn attacks the square from a square that is not among route[0..count).
bool IsAttackedByBlackPawnOffRoute(const TChessboard& p, uint8_t square, const uint8_t* route, int count)
{
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 7)
        return false;
    for (int pf : {f - 1, f + 1}) {
        if (pf < 0 || pf > 7 || p.m_board[Square(pf, r + 1)] != BP)
            continue;
        bool onRoute = false;
        for (int i = 0; i < count && !onRoute; ++i)
            onRoute = route[i] == Square(pf, r + 1);
        if (!onRoute)
            return true;
    }
    return false;
}

// The route from the start to the square through the breadth-first predecessors, start first; its length.
int RouteTo(const uint8_t* previous, uint8_t start, uint8_t square, uint8_t* out)
{
    uint8_t reversed[64];
    int count = 0;
    for (uint8_t s = square; count < 64; s = previous[s]) {
        reversed[count++] = s;
        if (s == start)
            break;
    }
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

// The command poll of the route search: true when it must answer -1 (a stop, or a postponement below its plies);
// a pause is waited out.
bool MustAbandonRoute(const TChessboard& p)
{
    for (;;) {
        const uint8_t command = CommandForThread(p);
        if (command == CMD_RUN)
            return false;
        if (command >= CMD_STOP)
            return ConfirmCommandForThread(p, CMD_STOP);
        if (command == CMD_POSTPONE)
            return p.m_wPliesLeft < p.m_pProblem->m_wPostponePlies;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

int Sign1(int value) { return value < 0 ? -1 : 1; } // 0 counts as +1

} // namespace

int8_t FindKingPath(const TChessboard& p, int fromFile, int fromRank, int toFile, int toRank, const int8_t* ratings,
                    uint8_t* route, int depth, uint8_t bound)
{
    if (!IsOnBoard(fromFile, fromRank) || !IsOnBoard(toFile, toRank) || depth < 0 || depth >= 64)
        return -1;
    const uint8_t start = Square(fromFile, fromRank), target = Square(toFile, toRank);
    const int limit = p.m_wPliesLeft / 2 + 1;
    uint8_t previous[64];
    uint8_t steps[64];
    std::memset(steps, NONE, sizeof steps);
    uint8_t queue[64];
    int head = 0, tail = 0;
    queue[tail++] = start;
    steps[start] = 1;
    previous[start] = start;
    while (head < tail) {
        const uint8_t s = queue[head++];
        if (s == target)
            break;
        if (steps[s] >= limit)
            continue;
        uint8_t path[64];
        const int pathCount = RouteTo(previous, start, s, path);
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || steps[Square(f, r)] != NONE)
                    continue;
                const uint8_t m = Square(f, r);
                const int8_t rating = ratings[m];
                const bool usable = rating > 0
                                    || (rating == -1 && !IsAttackedByBlackPawnOffRoute(p, m, path, pathCount));
                if (!usable)
                    continue;
                steps[m] = static_cast<uint8_t>(steps[s] + 1);
                previous[m] = s;
                queue[tail++] = m;
            }
        }
    }
    if (steps[target] == NONE)
        return -1;
    const int total = depth + steps[target];
    if (total >= 64 || (bound != NONE && total >= bound))
        return -1;
    RouteTo(previous, start, target, route + depth);
    return static_cast<int8_t>(total);
}

int8_t FindShortestKingRoute(TChessboard& p, int fromFile, int fromRank, int toFile, int toRank,
                             const int8_t* ratings, uint8_t* route)
{
    const uint8_t s = Square(fromFile, fromRank), t = Square(toFile, toRank);
    route[0] = s;
    if (s == t)
        return 1;
    if (MustAbandonRoute(p))
        return -1;

    const int fs = Sign1(toFile - fromFile), rs = Sign1(toRank - fromRank);
    int order[8][2];
    if (fromFile != toFile) {
        const int steps[8][2] = {{fs, rs}, {fs, 0}, {fs, -rs}, {0, rs}, {0, -rs}, {-fs, rs}, {-fs, 0}, {-fs, -rs}};
        std::memcpy(order, steps, sizeof order);
    } else {
        const int steps[8][2] = {{fs, rs}, {0, rs}, {-fs, rs}, {fs, 0}, {-fs, 0}, {fs, -rs}, {0, -rs}, {-fs, -rs}};
        std::memcpy(order, steps, sizeof order);
    }

    int best = -1;
    uint8_t bestRoute[64];
    for (const auto& step : order) {
        const int mf = fromFile + step[0], mr = fromRank + step[1];
        if (!IsOnBoard(mf, mr))
            continue;
        if (best != -1 && KingDistance(mf, mr, toFile, toRank) >= best)
            continue;
        const uint8_t m = Square(mf, mr);
        const int8_t rating = ratings[m];
        if (rating == 0)
            continue;
        if (rating == -1) {
            bool pawnAbove = false;
            for (int pf : {mf - 1, mf + 1})
                pawnAbove = pawnAbove || (IsOnBoard(pf, mr + 1) && Square(pf, mr + 1) != s
                                          && p.m_board[Square(pf, mr + 1)] == BP);
            if (pawnAbove)
                continue;
        }
        uint8_t trial[64];
        trial[0] = s;
        const int8_t length = FindKingPath(p, mf, mr, toFile, toRank, ratings, trial, 1,
                                           best == -1 ? NONE : static_cast<uint8_t>(best));
        if (length >= 0 && (best == -1 || length < best)) {
            best = length;
            std::memcpy(bestRoute, trial, static_cast<size_t>(length));
        }
    }
    if (best == -1)
        return -1;
    std::memcpy(route, bestRoute, static_cast<size_t>(best));
    if (best <= 2 || p.m_pSearchContext == nullptr)
        return static_cast<int8_t>(best);

    // A second square after which Black has no checking move, when there is a choice.
    const uint8_t onStart = p.m_board[s];
    if (onStart != EMPTY && onStart != WK)
        return static_cast<int8_t>(best);
    const uint8_t kingSquare = p.WhiteKingSquare();
    const bool moved = onStart == EMPTY;
    if (moved) {
        p.m_board[kingSquare] = EMPTY;
        p.m_board[s] = WK;
        p.m_byWhiteKingFile = static_cast<int8_t>(fromFile);
        p.m_byWhiteKingRank = static_cast<int8_t>(fromRank);
    }
    TSquareList seconds{};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = fromFile + df, r = fromRank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && ratings[Square(f, r)] > 0
                && KingDistance(f, r, FileOf(route[2]), RankOf(route[2])) == 1)
                seconds.AddUnique(Square(f, r));
        }
    uint8_t chosen = NONE;
    if (seconds.m_byCount >= 2) {
        for (int i = 0; i < seconds.m_byCount && chosen == NONE; ++i) {
            TChessboard* base = &p;
            if (!p.IsWhiteToMove()) {
                if (IsBlackInCheck(p))
                    break;
                TChessboard& passed = CopyToChildSlot(p);
                if (!passed.MakeNullMoveAtBlackKing())
                    break;
                base = &passed;
            }
            TChessboard& after = CopyToChildSlot(*base);
            TMove step = MakeMove(s, seconds.m_bySquares[i], 0);
            if (after.MakeWhiteMove(&step) != 0 && !HasBlackCheckingMove(after))
                chosen = seconds.m_bySquares[i];
        }
    }
    if (moved) {
        p.m_board[s] = EMPTY;
        p.m_board[kingSquare] = WK;
        p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(kingSquare));
        p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(kingSquare));
    }
    if (chosen != NONE)
        route[1] = chosen;
    return static_cast<int8_t>(best);
}

bool ListMarkedBlackPawnsOpenBelow(const TChessboard& p, int count, const uint8_t* squares, const int8_t* ratings,
                                   TSquareList& out)
{
    auto isOpenBelow = [&](uint8_t square) {
        for (int r = RankOf(square) - 1; r >= 0; --r) {
            const uint8_t code = p.m_board[Square(FileOf(square), r)];
            if (code == BP)
                continue;
            return code == EMPTY || code == WK;
        }
        return false;
    };
    auto consider = [&](uint8_t square) {
        if (ratings[square] != 0 && p.m_board[square] == BP && isOpenBelow(square) && out.m_byCount < 23)
            out.AddUnique(square);
    };
    for (int i = 0; i < count; ++i) {
        const uint8_t a = squares[i];
        if (a >= 64)
            continue;
        consider(a);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df != 0 || dr != 0) && IsOnBoard(FileOf(a) + df, RankOf(a) + dr))
                    consider(Square(FileOf(a) + df, RankOf(a) + dr));
    }
    return out.m_byCount > 0;
}

uint8_t FindKingWalkStep(const TChessboard& p, int length, uint8_t from, const TPositionAnalysisRecord& record,
                         const TSquareList64& visited, uint8_t excluded, uint8_t* firstStep)
{
    if (CommandForThread(p) >= CMD_STOP || length < 1 || from >= 64)
        return NONE;
    const int8_t* ratings = record.m_chRatings;
    const int8_t* distances = record.m_chRouteResults;
    const int sf = FileOf(from), sr = RankOf(from);
    auto usable = [&](int f, int r) { return IsOnBoard(f, r) && ratings[Square(f, r)] > 0; };

    if (length > 1) {
        TSquareList64 walked = visited;
        walked.AddUnique(from);
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = sf + df, r = sr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                    continue;
                const uint8_t m = Square(f, r);
                const bool pawnCapture = p.m_board[from] == BP && dr == -1 && df != 0 && ratings[m] == -1;
                if ((ratings[m] <= 0 && !pawnCapture) || visited.Contains(m))
                    continue;
                const uint8_t end = FindKingWalkStep(p, length - 1, m, record, walked, excluded, nullptr);
                if (end != NONE) {
                    if (firstStep != nullptr)
                        *firstStep = m;
                    return end;
                }
            }
        }
        return NONE;
    }

    // The last step: to a neighbour t that forms a triangle with the start and a companion square o.
    uint8_t best = NONE;
    int bestDistance = NONE;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            const int tf = sf + i, tr = sr + j;
            if ((i == 0 && j == 0) || !usable(tf, tr) || Square(tf, tr) == excluded)
                continue;
            const uint8_t t = Square(tf, tr);
            int of = -1, orank = -1;
            if (j == 0) {
                if (sr > 0 && usable(sf, sr - 1))
                    of = sf, orank = sr - 1;
                else if (sr > 0 && usable(tf, sr - 1))
                    of = tf, orank = sr - 1;
                else if (sr < 7 && usable(sf, sr + 1))
                    of = sf, orank = sr + 1;
                else if (sr < 7 && usable(tf, sr + 1))
                    of = tf, orank = sr + 1;
            } else if (i == 0) {
                if (sf > 0 && usable(sf - 1, sr))
                    of = sf - 1, orank = sr;
                else if (sf > 0 && usable(sf - 1, tr))
                    of = sf - 1, orank = tr;
                else if (sf < 7 && usable(sf + 1, sr))
                    of = sf + 1, orank = sr;
                else if (sf < 7 && usable(sf + 1, tr))
                    of = sf + 1, orank = tr;
            } else {
                if (usable(sf, tr))
                    of = sf, orank = tr;
                else if (usable(tf, sr))
                    of = tf, orank = sr;
            }
            if (of < 0)
                continue;
            const uint8_t o = Square(of, orank);
            uint8_t candidate;
            if (i != 0 && j != 0)
                candidate = o;
            else if (((of + orank) & 1) == ((sf + sr) & 1))
                candidate = t;
            else
                candidate = (distances[o] < distances[t] && o != excluded) ? o : t;
            const int8_t distance = distances[candidate];
            if (distance != -1 && distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    if (firstStep != nullptr && best != NONE)
        *firstStep = best;
    return best;
}
