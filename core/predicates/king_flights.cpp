// The White king's flights with the king left on its square, the first White diagonal piece on a ray, and whether
// a White piece stands near enough to the Black king to help mate it.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// The neighbours in the house order: (-1,-1), (-1,0), (-1,+1), (0,+1), (+1,+1), (+1,0), (+1,-1), (0,-1).
constexpr int FlightFile[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int FlightRank[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

template <bool StopAtFirst>
uint8_t CountWhiteKingFlights(const TChessboard& p)
{
    uint8_t count = 0;
    for (int i = 0; i < 8; ++i) {
        const int f = p.m_byWhiteKingFile + FlightFile[i], r = p.m_byWhiteKingRank + FlightRank[i];
        if (!IsOnBoard(f, r) || (p.m_board[Square(f, r)] & WHITE) != 0 || p.IsSquareAttackedByBlack(f, r))
            continue;
        ++count;
        if constexpr (StopAtFirst)
            return count;
    }
    return count;
}

// A walk from the piece one step at a time: true once a square reached is near enough, false at the first
// occupied square before that (or at the edge).
template <typename Near>
bool WalkTowardsKing(const TChessboard& p, int f, int r, int df, int dr, Near&& isNear)
{
    for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
        if (isNear(f, r))
            return true;
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    }
    return false;
}

} // namespace

uint8_t CountWhiteKingFlightSquaresKingOnBoard(const TChessboard& position)
{
    return CountWhiteKingFlights<false>(position);
}

bool HasWhiteKingFlightSquareKingOnBoard(const TChessboard& position) { return CountWhiteKingFlights<true>(position) != 0; }

uint8_t FindWhiteBishopOrQueenOnRay(const TChessboard& position, int file, int rank, int fileStep, int rankStep)
{
    if ((fileStep == 0 && rankStep == 0) || !IsOnBoard(file, rank))
        return 255;
    const int s = FirstPieceOnRay(position.m_board, file, rank, fileStep, rankStep);
    return s >= 0 && (position.m_board[s] & (WHITE | KIND_BISHOP)) == (WHITE | KIND_BISHOP) ? static_cast<uint8_t>(s)
                                                                                            : 255;
}

bool IsWhitePieceCloseToBlackKing(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    const TChessboard& p = position;
    const uint8_t code = p.m_board[Square(file, rank)];
    if ((code & WHITE) == 0)
        return false;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int df = std::abs(file - kf), dr = std::abs(rank - kr);
    if (code == WP)
        return kr >= rank && kr - rank <= 2 && df <= 2;
    if (code == WN)
        return std::max(df, dr) <= 3 && df + dr <= 5;
    if ((code & KIND_ROOK) != 0) {
        if (df <= 1 && dr <= 1)
            return true;
        if (df <= 1 && WalkTowardsKing(p, file, rank, 0, Sign(kr - rank),
                                       [&](int, int r) { return std::abs(r - kr) <= 1; }))
            return true;
        if (dr <= 1 && df > 1 && WalkTowardsKing(p, file, rank, Sign(kf - file), 0,
                                                 [&](int f, int) { return std::abs(f - kf) <= 1; }))
            return true;
        if (code == WR)
            return false;
    }
    if ((code & KIND_BISHOP) == 0)
        return false;
    if (df == 0)
        return dr <= 2;
    if (dr == 0)
        return df <= 2;
    if (std::abs(df - dr) > 2)
        return false;
    if (std::max(df, dr) < 3)
        return true;
    return WalkTowardsKing(p, file, rank, Sign(kf - file), Sign(kr - rank),
                           [&](int f, int r) { return std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1; });
}
