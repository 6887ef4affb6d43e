// Small geometric and bookkeeping tests of the node candidate filter: destinations crossed by Black line pieces,
// Black line pieces behind a square, the first White bishop and Black officer, a route over a line and a diagonal,
// entombed White pieces, the single-White-piece problems and whether Black wins the piece that has just moved.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

bool MovesAlong(uint8_t code, int fs, int rs)
{
    const bool diagonal = fs != 0 && rs != 0;
    return diagonal ? (code & KIND_BISHOP) != 0 : (code & KIND_ROOK) != 0;
}

bool IsEmptyBetween(const uint8_t* board, int f1, int r1, int f2, int r2)
{
    return IsPathEmpty(board, f1, r1, f2, r2);
}

} // namespace

bool IsDestinationCrossAttackedByBlackLines(const TChessboard& position, TMove move)
{
    const uint8_t b = move.to;
    if (b > 63 || (position.m_board[b] & BLACK) != 0)
        return false;
    const int bf = FileOf(b), br = RankOf(b);
    uint8_t records[8];
    int n = 0;
    for (int fs = -1; fs <= 1; ++fs) {
        for (int rs = -1; rs <= 1; ++rs) {
            if (fs == 0 && rs == 0)
                continue;
            const int first = FirstPieceOnRay(position.m_board, bf, br, fs, rs);
            if (first < 0)
                continue;
            const uint8_t code = position.m_board[first];
            if ((code & BLACK) == 0 || code == BK || code == BP || code == BN || !MovesAlong(code, fs, rs))
                continue;
            if (IsOnBoard(bf - fs, br - rs))
                records[n++] = Square(bf - fs, br - rs);
        }
    }
    if (n >= 3)
        return true;
    if (n < 2)
        return false;
    const int cf = FileOf(records[0]), cr = RankOf(records[0]), df = FileOf(records[1]), dr = RankOf(records[1]);
    if ((cf == df && df == bf) || (cr == dr && dr == br))
        return false;
    if (!AreDiagonal(cf, cr, df, dr))
        return true;
    if (!AreDiagonal(cf, cr, bf, br))
        return true;
    return !AreDiagonal(df, dr, bf, br);
}

bool IsBlackLinePieceBehindSquare(const uint8_t* board, TMove move, uint8_t square)
{
    const uint8_t t = move.to;
    if (square == t || t > 63 || square > 63)
        return false;
    const int sf = FileOf(square), sr = RankOf(square), tf = FileOf(t), tr = RankOf(t);
    if (!AreAligned(sf, sr, tf, tr) || !IsEmptyBetween(board, sf, sr, tf, tr))
        return false;
    const int fs = Sign(sf - tf), rs = Sign(sr - tr);
    const int first = FirstPieceOnRay(board, sf, sr, fs, rs);
    if (first < 0)
        return false;
    const uint8_t code = board[first];
    return (code & BLACK) != 0 && code != BK && code != BP && code != BN && MovesAlong(code, fs, rs);
}

uint8_t FindWhiteBishopSquare(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_BISHOPS] == 0)
        return 255;
    if (position.m_bPieceSquaresValid == 1)
        return position.m_byWhiteBishopSquares[0];
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WB)
            return static_cast<uint8_t>(sq);
    return 255;
}

uint8_t FindFirstBlackOfficer(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    const uint8_t code = c[PC_BLACK_BISHOPS] != 0 ? BB : c[PC_BLACK_KNIGHTS] != 0 ? BN : c[PC_BLACK_ROOKS] != 0 ? BR : BQ;
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == code)
            return static_cast<uint8_t>(sq);
    return 255;
}

bool CanReachSquareViaLineAndDiagonal(const TChessboard& position, uint8_t from, uint8_t to)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int sf = FileOf(from), sr = RankOf(from), bf = FileOf(to), br = RankOf(to);
    const uint8_t* board = position.m_board;
    const auto diagonalClear = [&](int xf, int xr) {
        return AreDiagonal(xf, xr, bf, br) && IsEmptyBetween(board, xf, xr, bf, br);
    };
    if (sf == kf) {
        for (int i = 0; i < 8; ++i) {
            if (std::abs(i - kf) != std::abs(sr - kr) || std::abs(i - bf) != std::abs(br - sr) || i == sf)
                continue;
            if (board[Square(i, sr)] == EMPTY && IsEmptyBetween(board, sf, sr, i, sr) && diagonalClear(i, sr))
                return true;
        }
        return false;
    }
    if (sr == kr) {
        for (int i = 0; i < 8; ++i) {
            if (std::abs(i - kr) != std::abs(sf - kf) || std::abs(i - br) != std::abs(bf - sf) || i == sr)
                continue;
            if (board[Square(sf, i)] == EMPTY && IsEmptyBetween(board, sf, sr, sf, i) && diagonalClear(sf, i))
                return true;
        }
    }
    return false;
}

uint8_t ListEntombedWhitePieces(const TChessboard& position, uint8_t* out)
{
    uint8_t count = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code == WB || code == WR || code == WQ || code == WN) && IsWhitePieceEntombed(position, static_cast<uint8_t>(sq))) {
            if (out != nullptr)
                out[count] = static_cast<uint8_t>(sq);
            ++count;
        }
    }
    return count;
}

uint8_t MarkSingleWhitePieceProblem(const TChessboard& position)
{
    const uint32_t excluded = SH_DONTLETFIGUREUNBLOCK | SH_SINGLEQUEENMATE | SH_REDUCTIONTOGLOBREGPOS;
    if ((position.m_dwSpecialHeuristics & excluded) != 0)
        return 0;
    const uint8_t* c = position.m_byPieceCount;
    const int pieces = c[PC_WHITE_KNIGHTS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] + c[PC_WHITE_PAWNS];
    // Not yet complete: the problem object keeps no single-White-piece flag yet (and the predicates cannot reach
    // it); the answer is returned for the caller to record.
    return pieces == 1 ? 1 : 0;
}

bool CanBlackWinLastMovedPiece(const TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    const TChessboard* parent = position.m_pParent;
    if (t > 63)
        return false;
    if (parent != nullptr && parent->m_board[t] != EMPTY && t != position.m_lastMove.from)
        return false;
    const int tf = FileOf(t), tr = RankOf(t);
    if (position.m_board[t] == WP && tr == 3 && position.m_lastMove.from == t - 16
        && position.m_byPieceCount[PC_BLACK_PAWNS] != 0) {
        const uint8_t passed = static_cast<uint8_t>(t - 8);
        for (int df : {-1, 1}) {
            const int ef = tf + df;
            if (ef < 0 || ef > 7 || position.m_board[Square(ef, 3)] != BP
                || !IsBlackMovePinFree(position, Square(ef, 3), passed))
                continue;
            const bool flanked = tf > 0 && tf < 7 && position.m_board[t - 1] == BP && position.m_board[t + 1] == BP;
            if (!position.CanWhitePawnCaptureOn(tf, 2)
                && (!position.IsSquareAttackedByWhite(tf, 2) || flanked))
                return true;
        }
    }
    if (!IsBlackKingNextTo(position, tf, tr) && !position.IsSquareAttackedByBlackIgnoringKing(tf, tr))
        return false;
    uint8_t defender;
    const bool defended = position.FindLegalWhiteAttacker(tf, tr, &defender);
    uint8_t attackers[40];
    const uint8_t n = position.CollectLegalBlackAttackersWithKingXRay(tf, tr, attackers);
    if (defended) {
        if (IsWhiteKingNextTo(position, tf, tr) || n < 2)
            return false;
        int cheapest = 100;
        for (int i = 0; i < n; ++i)
            if ((attackers[i] & 0x80) == 0)
                cheapest = std::min(cheapest, MaterialValue(position.m_board[attackers[i] & 63]));
        return MaterialValue(position.m_board[defender & 63]) >= cheapest;
    }
    if (IsWhiteKingNextTo(position, tf, tr))
        return n >= 2;
    return true;
}
