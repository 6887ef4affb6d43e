// Counts and tests about the squares and pieces around the Black king, and the short-range contacts between
// pieces that the figure choice of SH_DONTLETFIGUREUNBLOCK and the candidate builders ask.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// The knight jumps in the order of the knight-jump table.
constexpr int JUMP_TABLE[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};

// Walks from (file, rank) by (fs, rs): true at the first square within the reach test, false at the first occupied
// square before that or at the edge.
template <typename Near>
bool WalkReaches(const uint8_t* board, int file, int rank, int fs, int rs, Near&& nearKing)
{
    for (int f = file + fs, r = rank + rs; IsOnBoard(f, r); f += fs, r += rs) {
        if (nearKing(f, r))
            return true;
        if (board[Square(f, r)] != EMPTY)
            return false;
    }
    return false;
}

} // namespace

uint8_t CountBlackPiecesNearBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    uint8_t count = 0;
    for (int f = kf - 2; f <= kf + 2; ++f)
        for (int r = kr - 2; r <= kr + 2; ++r)
            if (IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) != 0 && (f != kf || r != kr))
                ++count;
    return count;
}

uint8_t CountWhitePawnsNearBlackKingWide(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int lowRank = kr - 3 > 1 ? kr - 3 : 1, highRank = kr + 1 < 6 ? kr + 1 : 6;
    uint8_t count = 0;
    for (int f = kf - 3; f <= kf + 3; ++f)
        for (int r = lowRank; r <= highRank; ++r)
            if (IsOnBoard(f, r) && position.m_board[Square(f, r)] == WP)
                ++count;
    return count;
}

uint8_t CountBlackKingSecondRingFlights(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const uint8_t king = position.BlackKingSquare();
    uint8_t count = 0;
    const auto visit = [&](int f, int r) {
        if (IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) == 0
            && !position.IsAttackedByWhiteWithSquareEmptied(f, r, king))
            ++count;
    };
    for (int df = -2; df <= 2; ++df) {
        visit(kf + df, kr + 2);
        visit(kf + df, kr - 2);
    }
    for (int dr = -1; dr <= 1; ++dr) {
        visit(kf + 2, kr + dr);
        visit(kf - 2, kr + dr);
    }
    return count;
}

bool IsBlackPieceCloseToBlackKing(const TChessboard& position, int file, int rank)
{
    const uint8_t code = position.m_board[Square(file, rank)];
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int df = std::abs(file - kf), dr = std::abs(rank - kr);
    if (code == BN)
        return (df > dr ? df : dr) <= 3 && (df <= 2 || dr <= 2);
    if (code != BR && code != BQ && code != BB)
        return false;
    if ((code & KIND_ROOK) != 0) {
        if (df <= 1 && dr <= 1)
            return true;
        if (df <= 1 && dr > 1) {
            if (WalkReaches(position.m_board, file, rank, 0, kr > rank ? 1 : -1,
                            [&](int, int r) { return std::abs(r - kr) <= 1; }))
                return true;
        } else if (df > 1 && dr <= 1) {
            if (WalkReaches(position.m_board, file, rank, kf > file ? 1 : -1, 0,
                            [&](int f, int) { return std::abs(f - kf) <= 1; }))
                return true;
        }
        if (code == BR)
            return false;
    }
    if (file == kf)
        return dr <= 2;
    if (rank == kr)
        return df <= 2;
    return WalkReaches(position.m_board, file, rank, kf > file ? 1 : -1, kr > rank ? 1 : -1,
                       [&](int f, int r) { return KingDistance(f, r, kf, kr) <= 1; });
}

uint8_t ListKnightJumpsToWhiteKingChecks(const TChessboard& position, uint8_t square, TMove* out)
{
    const int sf = FileOf(square), sr = RankOf(square);
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    const int manhattan = std::abs(sf - wf) + std::abs(sr - wr);
    if (manhattan % 2 != 0 || manhattan > 6)
        return 0;
    static constexpr int ORDER[8][2] = {{-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    uint8_t count = 0;
    for (const auto& j : ORDER) {
        const int tf = sf + j[0], tr = sr + j[1];
        if (!IsOnBoard(tf, tr) || (position.m_board[Square(tf, tr)] & BLACK) != 0)
            continue;
        if (std::abs(tf - wf) * std::abs(tr - wr) == 2)
            out[count++] = MakeMove(square, Square(tf, tr));
    }
    return count;
}

bool IsNearListedPieceOfNoLessValue(const TChessboard& position, uint8_t square, const uint8_t* listed)
{
    const int value = MaterialValue(position.m_board[square]);
    const int af = FileOf(square), ar = RankOf(square);
    for (int i = 0; i < 64; ++i) {
        if (i == square || listed[i] == 0)
            continue;
        const uint8_t code = position.m_board[i];
        const uint8_t kind = code & KIND_MASK;
        if (code == EMPTY || kind == KIND_PAWN || MaterialValue(code) < value)
            continue;
        const int df = std::abs(FileOf(static_cast<uint8_t>(i)) - af), dr = std::abs(RankOf(static_cast<uint8_t>(i)) - ar);
        bool touches = false;
        switch (kind) {
        case KIND_KING:
        case KIND_QUEEN: touches = df <= 1 && dr <= 1; break;
        case KIND_BISHOP: touches = df == 1 && dr == 1; break;
        case KIND_ROOK: touches = df + dr == 1; break;
        case KIND_KNIGHT: touches = df * dr == 2; break;
        default: break;
        }
        if (touches)
            return true;
    }
    return false;
}

bool IsBlackKnightWithoutSafeJump(const TChessboard& position, int file, int rank)
{
    const uint8_t from = Square(file, rank);
    for (const auto& j : JUMP_TABLE) {
        const int tf = file + j[0], tr = rank + j[1];
        if (!IsOnBoard(tf, tr))
            continue;
        const uint8_t there = position.m_board[Square(tf, tr)];
        if (there == BK)
            return false;
        if ((there & BLACK) == 0 && IsBlackPieceSafeOnSquare(position, from, Square(tf, tr)))
            return false;
    }
    return true;
}
