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
// Black cannot take it.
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
            if (c == beyond && !CanBlackTakeOn(p, square))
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
    for (int i = 0; i < n; ++i)
        if (pieces[i] < 64 && CutsOffBlackKing(position, pieces[i]))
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
