// Line, pin and knight tests: whether a line can be opened, which Black piece a White line piece pins, pinned Black
// pieces along a rank, orthogonal steps of a Black piece, free diagonals, whether the last move attacks a Black
// queen, and whether every White knight holds its square next to the Black king's reach.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// A square is held by the knight on n: the only White piece aimed at it (pinned pieces and pieces behind another
// attacker included) is that knight.
bool IsHeldByKnight(const TChessboard& p, int file, int rank, uint8_t n)
{
    if (!IsOnBoard(file, rank))
        return false;
    uint8_t entries[40];
    const uint8_t count = p.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, entries);
    return count == 1 && (entries[0] & 63) == n;
}

bool DoesKnightPass(const TChessboard& p, uint8_t n)
{
    const int nf = FileOf(n), nr = RankOf(n);
    const int df = p.m_byBlackKingFile - nf, dr = p.m_byBlackKingRank - nr;
    const int sf = Sign(df), sr = Sign(dr), adf = std::abs(df), adr = std::abs(dr);
    if (std::max(adf, adr) > 3 || (adf == 3 && adr == 3))
        return false;
    if (df == 0) {
        const int tr = nr + 2 * sr;
        if (tr < 0 || tr > 7)
            return false;
        if (nf > 0 && IsHeldByKnight(p, nf - 1, tr, n))
            return true;
        return nf < 7 && IsHeldByKnight(p, nf + 1, tr, n);
    }
    if (dr == 0) {
        const int tf = nf + 2 * sf;
        if (tf < 0 || tf > 7)
            return false;
        if (nr > 0 && IsHeldByKnight(p, tf, nr - 1, n))
            return true;
        return nr < 7 && IsHeldByKnight(p, tf, nr + 1, n);
    }
    if (std::max(adf, adr) == 3)
        return adf == 3 ? IsHeldByKnight(p, nf + 2 * sf, nr + sr, n) : IsHeldByKnight(p, nf + sf, nr + 2 * sr, n);
    return IsHeldByKnight(p, nf + sf, nr + 2 * sr, n) || IsHeldByKnight(p, nf + 2 * sf, nr + sr, n);
}

// The White pawn on (f, r), an obstacle on the line (df, dr), has a move off the line that its pin allows.
bool CanWhitePawnLeaveLine(const TChessboard& p, int f, int r, int df, int dr)
{
    if (r >= 7)
        return false;
    const auto allowed = [&](int tf, int tr) { return p.PassesWhitePinRule(f, r, tf, tr); };
    const bool onFile = df == 0, onRank = dr == 0;
    if (!onFile && p.m_board[Square(f, r + 1)] == EMPTY && allowed(f, r + 1))
        return true;
    for (int cf = f - 1; cf <= f + 1; cf += 2) {
        if (cf < 0 || cf > 7 || (p.m_board[Square(cf, r + 1)] & BLACK) == 0 || p.m_board[Square(cf, r + 1)] == BK)
            continue;
        const int mf = cf - f; // the capture's direction (mf, +1)
        if (!onFile && !onRank && ((mf == df && 1 == dr) || (mf == -df && -1 == dr)))
            continue; // a capture along the diagonal itself does not leave it
        if (allowed(cf, r + 1))
            return true;
    }
    return false;
}

template <int FileStep, int RankStep>
bool IsDiagonalFree(const uint8_t* board, int file, int rank, int count)
{
    if (count <= 0)
        return false;
    for (int i = 1; i <= count; ++i) {
        const int f = file + i * FileStep, r = rank + i * RankStep;
        if (!IsOnBoard(f, r) || board[Square(f, r)] != EMPTY)
            return false;
    }
    return true;
}

} // namespace

bool AreWhiteKnightsNearBlackKing(const TChessboard& position)
{
    // Every White knight on the board is judged (not only the two tracked squares, which miss promoted knights).
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WN && !DoesKnightPass(position, static_cast<uint8_t>(sq)))
            return false;
    return true;
}

uint8_t FindPinnedBlackPieceOnRank(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return 0;
    const int f = FileOf(square), r = RankOf(square);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (f == kf || r == kr)
        return 0;
    const int step = Sign(kf - f);
    for (int x = f + step; x >= 0 && x <= 7; x += step) {
        const uint8_t code = position.m_board[Square(x, r)];
        if (code == EMPTY)
            continue;
        if ((code & WHITE) != 0 || code == BK || !AreAligned(x, r, kf, kr))
            return 0;
        const bool kingOnEdge = (position.m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
        const bool alongEdge = ((x == 0 || x == 7) && x == kf) || ((r == 0 || r == 7) && r == kr);
        if ((x == 0 || x == 7 || r == 0 || r == 7) && (!kingOnEdge || !alongEdge))
            return 0;
        return position.IsPinnedToBlackKing(x, r) ? Square(x, r) : 0;
    }
    return 0;
}

bool CanLineBeOpened(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    if (!IsOnBoard(fromFile, fromRank) || !IsOnBoard(toFile, toRank) || !AreAligned(fromFile, fromRank, toFile, toRank)
        || (fromFile == toFile && fromRank == toRank))
        return false;
    const int df = Sign(toFile - fromFile), dr = Sign(toRank - fromRank);
    bool obstacle = false;
    for (int f = fromFile + df, r = fromRank + dr; f != toFile || r != toRank; f += df, r += dr) {
        const uint8_t code = position.m_board[Square(f, r)];
        if (code == EMPTY)
            continue;
        if (obstacle)
            return false;
        obstacle = true;
        if ((code & BLACK) != 0) {
            uint8_t entries[40];
            if (position.IsSquareAttackedByBlackIgnoringKing(f, r)
                || (IsBlackKingNextTo(position, f, r) && position.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries) == 0))
                return false;
        } else if (code == WP) {
            if (!CanWhitePawnLeaveLine(position, f, r, df, dr))
                return false;
        } else if (code != WK && position.IsWhitePiecePinned(f, r)) {
            return false;
        }
    }
    return true;
}

uint8_t FindBlackPiecePinnedBy(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return 0;
    const int sf = FileOf(square), sr = RankOf(square);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const bool straight = AreStraight(sf, sr, kf, kr);
    if (!straight && !AreDiagonal(sf, sr, kf, kr))
        return 0;
    const uint8_t kind = straight ? KIND_ROOK : KIND_BISHOP;
    if ((position.m_board[square] & (WHITE | kind)) != (WHITE | kind))
        return 0;
    const int first = FirstPieceOnRay(position.m_board, sf, sr, Sign(kf - sf), Sign(kr - sr));
    if (first < 0 || first == position.BlackKingSquare())
        return 0;
    const uint8_t code = position.m_board[first];
    if ((code & BLACK) == 0 || code == BP || (code & kind) != 0)
        return 0;
    return IsPathEmpty(position.m_board, FileOf(static_cast<uint8_t>(first)), RankOf(static_cast<uint8_t>(first)), kf, kr)
               ? static_cast<uint8_t>(first)
               : 0;
}

bool IsBlackPiecePinnedBy(const TChessboard& position, uint8_t square)
{
    return FindBlackPiecePinnedBy(position, square) != 0;
}

namespace {

// One step in one of four directions (orthogonal or diagonal) onto a square without a Black piece that the pin
// rule allows: the piece shares no line with the Black king, the step runs parallel to that line, or the piece is
// not pinned.
template <bool Diagonal>
bool CanBlackPieceStep(const TChessboard& position, int file, int rank)
{
    static constexpr int StepFile[4] = {-1, Diagonal ? -1 : 1, Diagonal ? 1 : 0, Diagonal ? 1 : 0};
    static constexpr int StepRank[4] = {Diagonal ? -1 : 0, Diagonal ? 1 : 0, -1, 1};
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int i = 0; i < 4; ++i) {
        const int f = file + StepFile[i], r = rank + StepRank[i];
        if (!IsOnBoard(f, r) || (position.m_board[Square(f, r)] & BLACK) != 0)
            continue;
        const bool parallel = (file - kf) * StepRank[i] == (rank - kr) * StepFile[i];
        if (!AreAligned(file, rank, kf, kr) || parallel || !position.IsPinnedToBlackKing(file, rank))
            return true;
    }
    return false;
}

} // namespace

bool CanBlackPieceStepOrthogonally(const TChessboard& position, int file, int rank)
{
    return CanBlackPieceStep<false>(position, file, rank);
}

bool CanBlackPieceStepDiagonally(const TChessboard& position, int file, int rank)
{
    return CanBlackPieceStep<true>(position, file, rank);
}

bool IsDiagonalFreeUpRight(const uint8_t* board, int file, int rank, int count)
{
    return IsDiagonalFree<1, 1>(board, file, rank, count);
}
bool IsDiagonalFreeDownRight(const uint8_t* board, int file, int rank, int count)
{
    return IsDiagonalFree<1, -1>(board, file, rank, count);
}
bool IsDiagonalFreeUpLeft(const uint8_t* board, int file, int rank, int count)
{
    return IsDiagonalFree<-1, 1>(board, file, rank, count);
}
bool IsDiagonalFreeDownLeft(const uint8_t* board, int file, int rank, int count)
{
    return IsDiagonalFree<-1, -1>(board, file, rank, count);
}

bool DoesLastMoveAttackBlackQueen(const TChessboard& position)
{
    const uint8_t from = position.m_lastMove.from, to = position.m_lastMove.to;
    if (from > 63 || to > 63)
        return false;
    const int ff = FileOf(from), fr = RankOf(from);
    for (int q = 0; q < 64; ++q) {
        if (position.m_board[q] != BQ)
            continue;
        if (position.DoesPieceAttackSquare(static_cast<uint8_t>(q), to))
            return true;
        const int qf = FileOf(static_cast<uint8_t>(q)), qr = RankOf(static_cast<uint8_t>(q));
        if (!AreAligned(qf, qr, ff, fr) || (qf == ff && qr == fr) || !IsPathEmpty(position.m_board, qf, qr, ff, fr))
            continue;
        const int df = Sign(ff - qf), dr = Sign(fr - qr);
        const int beyond = FirstPieceOnRay(position.m_board, ff, fr, df, dr);
        const uint8_t need = WHITE | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
        if (beyond >= 0 && (position.m_board[beyond] & need) == need)
            return true;
    }
    return false;
}
