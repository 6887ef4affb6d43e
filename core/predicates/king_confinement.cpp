// The Black king's second ring, a corner king cut off by a White rook or queen, the White officers near the Black
// king, and White's quiet threats of mate in one.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Black, to move, can take the White piece on q: with Black in check by another piece only the king can, from a
// neighbouring square that White does not cover once the king has left it; otherwise the king onto an uncovered
// square, an unpinned Black piece, or a Black pawn en passant after White's double step onto q.
bool CanBlackTakeOn(const TChessboard& p, uint8_t q)
{
    const int qf = FileOf(q), qr = RankOf(q);
    const uint8_t king = p.BlackKingSquare();
    const bool nextToKing = KingDistance(qf, qr, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1;
    if (p.m_chBlackKingChecker >= 0 && p.m_chBlackKingChecker != q)
        return nextToKing && !p.IsAttackedByWhiteWithSquareEmptied(qf, qr, king);
    if (nextToKing && !p.IsSquareAttackedByWhite(qf, qr))
        return true;
    uint8_t attacker;
    if (p.FindLegalBlackAttacker(qf, qr, &attacker))
        return true;
    if (p.IsWhiteToMove() || p.m_board[q] != WP || qr != 3 || p.m_lastMove.to != q || p.m_lastMove.from != q - 16)
        return false;
    for (int bf = qf - 1; bf <= qf + 1; bf += 2)
        if (bf >= 0 && bf < 8 && p.m_board[Square(bf, qr)] == BP
            && !p.DoesBlackMoveExposeKing(MakeMove(Square(bf, qr), static_cast<uint8_t>(q - 8))))
            return true;
    return false;
}

// The heavy piece on `square` cuts the Black king off: next to it on its file or rank (unless Black, to move, can
// take it), or on a neighbouring file (rank) that is open from the piece up to the rank (file) beyond the king and
// (with takeTestAtEnd) Black cannot take it.
template <bool TakeTestAtEnd>
bool CutsOffBlackKing(const TChessboard& p, uint8_t square)
{
    const int x = FileOf(square), y = RankOf(square);
    const int kx = p.m_byBlackKingFile, ky = p.m_byBlackKingRank;
    if (KingDistance(x, y, kx, ky) == 1) {
        if (!p.IsWhiteToMove() && CanBlackTakeOn(p, square))
            return false;
        if (x == kx || y == ky)
            return true;
    }
    // Along the line (fixed, moving) from `from` in steps towards the king's coordinate `k`.
    const auto walk = [&](bool alongFile, int from, int k) {
        const int s = k > from ? 1 : (k < from ? -1 : 0);
        if (s == 0)
            return false;
        const int beyond = (k + s >= 0 && k + s < 8) ? k + s : k;
        for (int c = from + s; c >= 0 && c < 8; c += s) {
            const uint8_t sq = alongFile ? Square(x, c) : Square(c, y);
            if (c == beyond && (!TakeTestAtEnd || !CanBlackTakeOn(p, square)))
                return true;
            if (p.m_board[sq] != EMPTY)
                return false;
        }
        return false;
    };
    if (std::abs(x - kx) == 1 && walk(true, y, ky))
        return true;
    return std::abs(y - ky) == 1 && walk(false, x, kx);
}

// The White rooks (the first two tracked ones when the tracked squares are valid, else every rook from square 0
// up), then the White queens (the tracked one, or every queen).
int ListWhiteHeavyPieces(const TChessboard& position, uint8_t* pieces)
{
    int n = 0;
    const bool tracked = position.m_bPieceSquaresValid != 0;
    if (tracked) {
        const int rooks = std::min<int>(position.m_byPieceCount[PC_WHITE_ROOKS], 2);
        for (int i = 0; i < rooks; ++i)
            pieces[n++] = position.m_byWhiteRookSquares[i];
    } else {
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (position.m_board[sq] == WR)
                pieces[n++] = sq;
    }
    if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0) {
        if (tracked) {
            pieces[n++] = position.m_byWhiteQueenSquare;
        } else {
            for (uint8_t sq = 0; sq < 64; ++sq)
                if (position.m_board[sq] == WQ)
                    pieces[n++] = sq;
        }
    }
    return n;
}

} // namespace

uint8_t CountBlackKingSecondRingSquares(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    int count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            if (std::abs(df) != 2 && std::abs(dr) != 2)
                continue;
            const int f = kf + df, r = kr + dr;
            if (IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) == 0
                && !position.IsSquareAttackedByWhite(f, r) && count < 255)
                ++count;
        }
    return static_cast<uint8_t>(count);
}

uint8_t CountWhitePiecesWithinFourOfBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    int count = 0;
    for (int f = std::max(0, kf - 4); f <= std::min(7, kf + 4); ++f)
        for (int r = std::max(0, kr - 4); r <= std::min(7, kr + 4); ++r) {
            const uint8_t code = position.m_board[Square(f, r)];
            if ((code & WHITE) != 0 && code != WP)
                ++count;
        }
    return static_cast<uint8_t>(count);
}

bool IsBlackKingCutOffByWhiteHeavyPiece(const TChessboard& position)
{
    uint8_t pieces[66];
    const int n = ListWhiteHeavyPieces(position, pieces);
    for (int i = 0; i < n; ++i)
        if (pieces[i] < 64 && CutsOffBlackKing<true>(position, pieces[i]))
            return true;
    return false;
}

bool DoesWhiteRookCutOffBlackKing(const TChessboard& position)
{
    uint8_t pieces[66];
    const int n = ListWhiteHeavyPieces(position, pieces);
    for (int i = 0; i < n; ++i)
        if (pieces[i] < 64 && position.m_board[pieces[i]] == WR && CutsOffBlackKing<false>(position, pieces[i]))
            return true;
    return false;
}

bool HasWhiteMoveThreateningMateInOne(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    int count = 0;
    if (position.m_chWhiteKingChecker >= 0) {
        count = position.GenerateWhiteEvasions(moves);
    } else {
        for (uint8_t sq = 0; sq < 64; ++sq)
            if ((position.m_board[sq] & WHITE) != 0)
                count += position.GenerateWhitePieceMoves(sq, moves + count);
    }
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(moves[i]) != 0 && ThreatensMateInOne(slot.Child()))
            return true;
    return false;
}

uint8_t IsBlackKingImprisonedByPawnsOrBishop(const TChessboard& position)
{
    const uint8_t* board = position.m_board;
    const int f = position.m_byBlackKingFile, r = position.m_byBlackKingRank;
    // The king boxed in by pawns: a White pawn below it with the White king behind, White pawns beside it held by
    // Black pawns above them, and no Black pawn on its file that could open the box. Beside an edge file the file
    // beyond the outer pawn lies off the board and holds nothing.
    if (r >= 2 && r <= 5 && f >= 1 && f <= 6 && board[Square(f, r - 1)] == WP
        && position.WhiteKingSquare() == Square(f, r - 2) && board[Square(f - 1, r)] == WP
        && board[Square(f + 1, r)] == WP && board[Square(f - 1, r + 1)] == BP && board[Square(f + 1, r + 1)] == BP) {
        bool openFile = false;
        for (int rank = r + 1; rank <= 6; ++rank)
            openFile |= board[Square(f, rank)] == BP;
        if (!openFile)
            return 1;
    }
    // A White bishop beside the king, backed by a Black pawn on the other side, next to the White king and safe.
    int t = -1;
    if (f > 0 && board[Square(f - 1, r)] == WB && (f == 7 || board[Square(f + 1, r)] == BP))
        t = Square(f - 1, r);
    if (f < 7 && board[Square(f + 1, r)] == WB && (f == 0 || board[Square(f - 1, r)] == BP))
        t = Square(f + 1, r);
    if (r > 0 && board[Square(f, r - 1)] == WB && (r == 7 || board[Square(f, r + 1)] == BP))
        t = Square(f, r - 1);
    if (r < 7 && board[Square(f, r + 1)] == WB && (r == 0 || board[Square(f, r - 1)] == BP))
        t = Square(f, r + 1);
    if (t < 0 || KingDistance(FileOf(static_cast<uint8_t>(t)), RankOf(static_cast<uint8_t>(t)),
                              position.m_byWhiteKingFile, position.m_byWhiteKingRank) != 1)
        return 0;
    return CanBlackTakeOn(position, static_cast<uint8_t>(t)) ? 0 : 1;
}

namespace {

// The White rooks and queens that come near the Black king: on a file (rank) within one of the king's, within two
// ranks (files) of it or with the line open from the piece up to the rank (file) before the king, its squares
// tested from the `firstTested`-th beyond the piece; a queen also within two squares of the king or with an open
// diagonal to a square next to it. Any answers 1 at the first such piece; the count adds one for each piece that
// comes near along a line and one more for each queen that comes near diagonally.
template <bool Count>
uint8_t HeavyPiecesNearBlackKing(const TChessboard& position, int firstTested)
{
    if (position.m_byPieceCount[PC_WHITE_ROOKS] == 0 && position.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return 0;
    const uint8_t* board = position.m_board;
    const int f = position.m_byBlackKingFile, r = position.m_byBlackKingRank;
    // Every square from the `firstTested`-th beyond the piece up to the end square (excluded) is empty.
    const auto open = [board, firstTested](int x, int y, int df, int dr, int endX, int endY) {
        for (x += firstTested * df, y += firstTested * dr; x != endX || y != endY; x += df, y += dr)
            if (board[Square(x, y)] != EMPTY)
                return false;
        return true;
    };
    uint8_t pieces[66];
    const int n = ListWhiteHeavyPieces(position, pieces);
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        if (pieces[i] > 63)
            continue;
        const int x = FileOf(pieces[i]), y = RankOf(pieces[i]);
        bool near = false;
        if (std::abs(x - f) <= 1) {
            const int s = Sign(r - y);
            near = std::abs(r - y) < 3 || open(x, y, 0, s, x, r - s);
        }
        if (!near && std::abs(y - r) <= 1) {
            const int s = Sign(f - x);
            near = std::abs(f - x) < 3 || open(x, y, s, 0, f - s, y);
        }
        if (near) {
            if constexpr (!Count)
                return 1;
            ++count;
        }
        if (board[pieces[i]] != WQ)
            continue;
        bool diagonal = KingDistance(x, y, f, r) <= 2;
        if (!diagonal && std::abs(std::abs(f - x) - std::abs(r - y)) < 3) {
            const int df = Sign(f - x), dr = Sign(r - y);
            for (int cx = x + df, cy = y + dr; IsOnBoard(cx, cy); cx += df, cy += dr) {
                if (KingDistance(cx, cy, f, r) == 1) {
                    diagonal = true;
                    break;
                }
                if (board[Square(cx, cy)] != EMPTY)
                    break;
            }
        }
        if (diagonal) {
            if constexpr (!Count)
                return 1;
            ++count;
        }
    }
    return count;
}

} // namespace

uint8_t CanWhiteHeavyPieceApproachBlackKing(const TChessboard& position)
{
    return HeavyPiecesNearBlackKing<false>(position, 1);
}

uint8_t CountWhiteHeavyPiecesBearingOnBlackKing(const TChessboard& position)
{
    return HeavyPiecesNearBlackKing<true>(position, 2);
}
