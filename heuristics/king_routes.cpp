// The White king's heuristics over king routes.
#include "heuristics/king_routes.h"

#include <algorithm>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "search/quicker_mate.h"
#include "search/search_skeleton.h"

namespace {

using board_lines::KingDistance;

constexpr uint8_t NONE = 255;

bool IsOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return code != EMPTY && kind != KIND_KING && kind != KIND_PAWN;
}

// Takes the piece off a copy of the position (board, counter; the tracked White squares given up).
void Lift(TChessboard& q, uint8_t square)
{
    const int index = PieceCountIndex(q.m_board[square]);
    if (index >= 0 && q.m_byPieceCount[index] > 0)
        --q.m_byPieceCount[index];
    q.m_board[square] = EMPTY;
    q.m_bPieceSquaresValid = 0;
}

template <bool WithRoute>
uint8_t RateDistanceToPawns(const TChessboard& position, const TSquareList& squares, uint8_t* route)
{
    TChessboard q = position;
    if (WhiteOfficers(q) == 1)
        for (uint8_t s = 0; s < 64; ++s)
            if ((q.m_board[s] & WHITE) != 0 && IsOfficer(q.m_board[s])) {
                Lift(q, s);
                break;
            }
    if (BlackOfficers(q) != 0 || WhiteOfficers(q) > 1)
        return 0;
    const uint8_t king = q.BlackKingSquare();
    int measured = 0, total = 0, longest = 0;
    for (int i = 0; i < squares.m_byCount; ++i) {
        const uint8_t s = squares.m_bySquares[i];
        if (s > 63 || q.m_board[s] != BP)
            continue;
        const int8_t length = FindBlackKingRoute(q, king, s, WithRoute ? route : nullptr);
        if (length < 0)
            return 1;
        ++measured;
        total += length;
        longest = std::max<int>(longest, length);
    }
    if (measured == 0)
        return 1;
    const int average = total / measured;
    return average > 5 || (average > 4 && longest > 7) ? 255 : 0;
}

// Bishop moves over empty squares from `start`, until `goal` (which may hold a piece) is reached: the count.
uint8_t BishopMovesBetween(const TChessboard& p, uint8_t start, uint8_t goal)
{
    int8_t distance[64];
    std::memset(distance, -1, sizeof distance);
    uint8_t queue[64];
    int head = 0, tail = 0;
    distance[start] = 0;
    queue[tail++] = start;
    while (head < tail) {
        const uint8_t s = queue[head++];
        if (s == goal)
            return static_cast<uint8_t>(distance[s]);
        for (const auto& d : {std::pair{1, 1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{-1, -1}})
            for (int f = FileOf(s) + d.first, r = RankOf(s) + d.second; IsOnBoard(f, r); f += d.first, r += d.second) {
                const uint8_t n = static_cast<uint8_t>(Square(f, r));
                if (n != goal && p.m_board[n] != EMPTY)
                    break;
                if (distance[n] < 0) {
                    distance[n] = static_cast<int8_t>(distance[s] + 1);
                    queue[tail++] = n;
                }
                if (n == goal)
                    break;
            }
    }
    return NONE;
}

} // namespace

bool HasWhiteKingMoveForcingQuickMate(TChessboard& position)
{
    // The parameters word stays as it was while SH_SEASNAKE is off for the test.
    TSpecialHeuristicsGuard guard(position);
    position.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_SEASNAKE);
    TMove moves[10];
    const uint8_t count = position.GenerateWhiteKingMoves(position.m_byWhiteKingFile, position.m_byWhiteKingRank, moves);
    for (int i = 0; i < count; ++i)
        if (moves[i].to >= 8 && DoesWhiteMoveForceQuickMate(position, moves[i]))
            return true;
    return false;
}

uint8_t RateBlackKingDistanceToPawns(const TChessboard& position, const TSquareList& squares)
{
    return RateDistanceToPawns<false>(position, squares, nullptr);
}

uint8_t RateBlackKingDistanceToPawnsWithRoute(const TChessboard& position, const TSquareList& squares, uint8_t* route)
{
    return RateDistanceToPawns<true>(position, squares, route);
}

uint8_t RateBlackKingDistanceAfterKingStep(const TChessboard& position, const TSquareList& squares, const TMove& step)
{
    const uint8_t from = step.from, to = step.to;
    if (from > 63 || to > 63 ||
        KingDistance(position.m_byWhiteKingFile, position.m_byWhiteKingRank, FileOf(to), RankOf(to)) != 2)
        return 0;
    TSquareList common{};
    ListCommonNeighbourSquares(position.WhiteKingSquare(), to, common);
    for (int i = 0; i < common.m_byCount; ++i) {
        const uint8_t c = common.m_bySquares[i];
        if (position.IsSquareAttackedByBlack(FileOf(c), RankOf(c)))
            continue;
        TChessboard q = position;
        q.m_board[q.BlackKingSquare()] = EMPTY;
        q.m_board[from] = BK;
        q.m_byBlackKingFile = static_cast<int8_t>(FileOf(from));
        q.m_byBlackKingRank = static_cast<int8_t>(RankOf(from));
        if (q.m_board[c] != EMPTY)
            Lift(q, c);
        q.m_board[q.WhiteKingSquare()] = EMPTY;
        q.m_board[c] = WK;
        q.m_byWhiteKingFile = static_cast<int8_t>(FileOf(c));
        q.m_byWhiteKingRank = static_cast<int8_t>(RankOf(c));
        if (RateBlackKingDistanceToPawns(q, squares) != 0)
            return 1;
    }
    return 0;
}

uint8_t GetBishopDistanceFromBlackKingZone(const TChessboard& position, uint8_t bishopSquare, uint8_t queenSquare)
{
    if (bishopSquare > 63)
        return NONE;
    TChessboard q = position;
    if (queenSquare < 64 && q.m_board[queenSquare] == WQ)
        Lift(q, queenSquare);
    const int colour = (FileOf(bishopSquare) + RankOf(bishopSquare)) & 1;
    uint8_t best = NONE;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = q.m_byBlackKingFile + df, r = q.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || ((f + r) & 1) != colour)
                continue;
            const uint8_t s = static_cast<uint8_t>(Square(f, r));
            if ((q.m_board[s] & BLACK) != 0)
                continue;
            best = std::min(best, BishopMovesBetween(q, s, bishopSquare));
        }
    return best;
}

bool FindWhiteKingRouteToSquare(TChessboard& position, uint8_t from, uint8_t to, uint8_t* route,
                                const TSquareList64* excluded)
{
    if (from > 63 || to > 63)
        return false;
    // The attack cache of the route search: 255 not yet tested, 0 safe, else refused; excluded squares are
    // entered as refused before the search.
    uint8_t attacks[64];
    std::memset(attacks, NONE, sizeof attacks);
    if (excluded != nullptr)
        for (int i = 0; i < excluded->m_byCount; ++i)
            if (excluded->m_bySquares[i] < 64)
                attacks[excluded->m_bySquares[i]] = 1;
    int8_t memo[64];
    std::memset(memo, -1, sizeof memo);
    uint8_t path[64];
    std::memset(path, NONE, sizeof path);
    path[0] = from;
    if (!FindWhiteKingRoute(position, 1, path, from, to, attacks, memo))
        return false;
    if (route != nullptr)
        std::memcpy(route, path, sizeof path);
    return true;
}
