// The small board tests and counters with which the reply ordering scores Black's replies, and the line mobility
// counters that the node filter reads for White's rook, bishop and queen candidates.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr int SCORE_CUT = 127;

// Walks from (file, rank) by (fs, rs) and counts the squares within king distance 1 of the target met on the way,
// each once (seen marks them); stops after the first occupied square.
void WalkCounting(const uint8_t* board, int file, int rank, int fs, int rs, int tf, int tr, uint64_t& seen)
{
    if (fs == 0 && rs == 0) {
        if (KingDistance(file, rank, tf, tr) <= 1)
            seen |= uint64_t{1} << Square(file, rank);
        return;
    }
    for (int f = file + fs, r = rank + rs; IsOnBoard(f, r); f += fs, r += rs) {
        if (KingDistance(f, r, tf, tr) <= 1)
            seen |= uint64_t{1} << Square(f, r);
        if (board[Square(f, r)] != EMPTY)
            return;
    }
}

template <bool White, bool Rook>
uint8_t CountLineMoves(const TChessboard& p, uint8_t square)
{
    static constexpr int ROOK_DIRECTIONS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int BISHOP_DIRECTIONS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const auto& directions = Rook ? ROOK_DIRECTIONS : BISHOP_DIRECTIONS;
    const uint8_t enemy = White ? BLACK : WHITE;
    uint8_t count = 0;
    for (const auto& d : directions) {
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t there = p.m_board[Square(f, r)];
            if (there == EMPTY) {
                ++count;
                continue;
            }
            if ((there & enemy) != 0)
                ++count;
            break;
        }
    }
    return count;
}

} // namespace

void PreferRookMovesBesideWhiteKing(const TChessboard& position, TMove* replies, int count)
{
    if (count <= 0)
        return;
    static constexpr int DECREMENTS[3] = {18, 9, 5};
    const uint8_t rookSquare = replies[0].from;
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    bool lowered = false;
    const auto lower = [&](int by, auto&& lands) {
        for (int i = 0; i < count; ++i) {
            TMove& m = replies[i];
            if (m.from != rookSquare || m.extra == SCORE_CUT || !lands(FileOf(m.to), RankOf(m.to)))
                continue;
            m.extra = static_cast<int8_t>(std::max(-128, m.extra - by));
            lowered = true;
        }
    };
    for (int d = 0; d < 3; ++d) {
        if (wf == d || wf == 7 - d)
            lower(DECREMENTS[d], [&](int f, int r) { return r == wr && std::abs(f - wf) == 1; });
        if (wr == d || wr == 7 - d)
            lower(DECREMENTS[d], [&](int f, int r) { return f == wf && std::abs(r - wr) == 1; });
    }
    if (!lowered)
        lower(4, [&](int f, int r) { return (f == wf || r == wr) && KingDistance(f, r, wf, wr) == 1; });
    if (lowered)
        std::stable_sort(replies, replies + count,
                         [](const TMove& a, const TMove& b) { return CompareMoveScores(a, b) < 0; });
}

bool AreRepliesFromOneSquare(const TChessboard& position, const TMove* replies, int count)
{
    if (count <= 0 || replies[0].extra == SCORE_CUT || position.m_board[replies[0].from] == BP)
        return false;
    for (int i = 1; i < count && replies[i].extra != SCORE_CUT; ++i)
        if (replies[i].from != replies[0].from)
            return false;
    return true;
}

bool AttacksUnprotectedWhiteMinorOnLines(const TChessboard& position, uint8_t square)
{
    static constexpr int DIRECTIONS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : DIRECTIONS) {
        const int first = FirstPieceOnRay(position.m_board, FileOf(square), RankOf(square), d[0], d[1]);
        if (first < 0)
            continue;
        const uint8_t code = position.m_board[first];
        if ((code == WB || code == WN) && !position.IsSquareAttackedByWhite(first & 7, first >> 3))
            return true;
    }
    return false;
}

uint8_t CountLineSquaresNextTo(const TChessboard& position, uint8_t target, uint8_t pieceSquare)
{
    const uint8_t code = position.m_board[pieceSquare];
    const int tf = FileOf(target), tr = RankOf(target), pf = FileOf(pieceSquare), pr = RankOf(pieceSquare);
    const int dx = tf - pf, dy = tr - pr;
    uint64_t seen = 0;
    if ((code & KIND_ROOK) != 0) {
        if (std::abs(dx) <= 1)
            WalkCounting(position.m_board, pf, pr, 0, Sign(dy), tf, tr, seen);
        if (std::abs(dy) <= 1)
            WalkCounting(position.m_board, pf, pr, Sign(dx), 0, tf, tr, seen);
    }
    if ((code & KIND_BISHOP) != 0 && std::abs(std::abs(dx) - std::abs(dy)) <= 2) {
        // The diagonal heading toward the target; from the target's file (rank) both diagonals toward its rank (file).
        if (dx != 0 && dy != 0) {
            WalkCounting(position.m_board, pf, pr, Sign(dx), Sign(dy), tf, tr, seen);
        } else if (dx == 0 && dy != 0) {
            WalkCounting(position.m_board, pf, pr, 1, Sign(dy), tf, tr, seen);
            WalkCounting(position.m_board, pf, pr, -1, Sign(dy), tf, tr, seen);
        } else if (dy == 0 && dx != 0) {
            WalkCounting(position.m_board, pf, pr, Sign(dx), 1, tf, tr, seen);
            WalkCounting(position.m_board, pf, pr, Sign(dx), -1, tf, tr, seen);
        }
    }
    uint8_t count = 0;
    for (; seen != 0; seen &= seen - 1)
        ++count;
    return count;
}

bool CanBlackKnightReachNearWhiteKing(const TChessboard& position, uint8_t square)
{
    const int sf = FileOf(square), sr = RankOf(square);
    const int manhattan = std::abs(sf - position.m_byWhiteKingFile) + std::abs(sr - position.m_byWhiteKingRank);
    if (manhattan % 2 != 0 || manhattan > 6 || (position.m_board[square] & KIND_MASK) == KIND_KNIGHT)
        return false;
    static constexpr int JUMPS[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    // The knight would jump to the square and check from there: the jumps are listed from the square itself (from
    // the knight's own square, at an odd distance from the White king, none could ever be listed).
    TMove checks[8];
    if (ListKnightJumpsToWhiteKingChecks(position, square, checks) == 0)
        return false;
    for (const auto& j : JUMPS) {
        const int nf = sf + j[0], nr = sr + j[1];
        if (IsOnBoard(nf, nr) && position.m_board[Square(nf, nr)] == BN && !position.IsSquareAttackedByWhite(nf, nr))
            return true;
    }
    return false;
}

uint8_t ScoreSquareForBlackKing(const TChessboard& position, int file, int rank)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (rank > kr)
        return static_cast<uint8_t>(12 * (rank - kr));
    if (file == kf)
        return rank == kr ? 255 : 0;
    const int df = std::abs(kf - file);
    if (kr >= 6 && df == 1)
        return 0;
    return static_cast<uint8_t>(df + std::max(df, std::abs(7 - kr)));
}

bool HasPawnOrWhiteKingInFileZone(const TChessboard& position, int file, int rank)
{
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = 0; r < rank; ++r) {
            if (!IsOnBoard(f, r))
                continue;
            const uint8_t code = position.m_board[Square(f, r)];
            if (code == WK || code == WP || code == BP)
                return true;
        }
    return false;
}

uint8_t CountLowSquaresNearBlackKing(const TChessboard& position, const TSquareList& list)
{
    uint8_t count = 0;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t s = list.m_bySquares[i];
        if (s > 16 || s < 8)
            continue;
        const uint8_t below = static_cast<uint8_t>(s - 8);
        if (KingDistance(FileOf(below), RankOf(below), position.m_byBlackKingFile, position.m_byBlackKingRank) <= 2)
            ++count;
    }
    return count;
}

bool IsWhiteKingNeighbourUnattackedByWhite(const TChessboard& position)
{
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    for (int f = wf - 1; f <= wf + 1; ++f)
        for (int r = wr - 1; r <= wr + 1; ++r)
            if ((f != wf || r != wr) && IsOnBoard(f, r) && !position.IsSquareAttackedByWhite(f, r))
                return true;
    return false;
}

uint8_t FindWhiteQueenOrRook(const TChessboard& position)
{
    const uint8_t* counts = position.m_byPieceCount;
    if (position.m_bPieceSquaresValid == 1) {
        if (counts[PC_WHITE_QUEENS] != 0)
            return position.m_byWhiteQueenSquare;
        if (counts[PC_WHITE_ROOKS] != 0)
            return position.m_byWhiteRookSquares[0];
        return 255;
    }
    for (uint8_t code : {WQ, WR}) {
        if (counts[PieceCountIndex(code)] == 0)
            continue;
        for (int sq = 0; sq < 64; ++sq)
            if (position.m_board[sq] == code)
                return static_cast<uint8_t>(sq);
    }
    return 255;
}

bool CanBlackCaptureLoneHeavyPiece(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] + position.m_byPieceCount[PC_WHITE_ROOKS] != 1)
        return false;
    const uint8_t s = FindWhiteQueenOrRook(position);
    if (s > 63)
        return false;
    const int f = FileOf(s), r = RankOf(s);
    const int8_t checker = position.m_chBlackKingChecker;
    if (checker >= 0 && checker != s)
        return IsBlackKingNextTo(position, f, r)
               && !position.IsAttackedByWhiteWithSquareEmptied(f, r, position.BlackKingSquare());
    return DoesBlackDefendSquare(position, f, r);
}

uint8_t FindWhitePieceOnDiagonals(const TChessboard& position, uint8_t square)
{
    static constexpr int DIRECTIONS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : DIRECTIONS)
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; IsOnBoard(f, r); f += d[0], r += d[1])
            if ((position.m_board[Square(f, r)] & WHITE) != 0)
                return Square(f, r);
    return 255;
}

uint8_t CountBlackBishopMoves(const TChessboard& position, uint8_t square) { return CountLineMoves<false, false>(position, square); }
uint8_t CountBlackRookMoves(const TChessboard& position, uint8_t square) { return CountLineMoves<false, true>(position, square); }
uint8_t CountWhiteBishopMoves(const TChessboard& position, uint8_t square) { return CountLineMoves<true, false>(position, square); }
uint8_t CountWhiteRookMoves(const TChessboard& position, uint8_t square) { return CountLineMoves<true, true>(position, square); }
