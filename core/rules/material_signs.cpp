// The material signs that the make-move rules and the endgame verdicts read: bishop colours, pawn files, pawns near
// the Black king, whether a White pawn can still capture or promote in time, and the drawn king-and-pawn and
// wrong-bishop endings. The heuristics read them too; they live here because make-move runs them.
#include <algorithm>
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"

using namespace board_lines;

namespace {

// The White line piece on `square` moves along the line from it to the target (straight or diagonal).
bool MovesAlong(uint8_t code, bool diagonal)
{
    return (code & WHITE) && (code & (diagonal ? KIND_BISHOP : KIND_ROOK)) && (code & KIND_MASK) != KIND_PAWN &&
           (code & KIND_MASK) != KIND_KNIGHT && (code & KIND_MASK) != KIND_KING;
}

// The first square from a1 on that holds the code, or 64.
int FirstSquareWith(const uint8_t* board, uint8_t code)
{
    int s = 0;
    while (s < 64 && board[s] != code)
        ++s;
    return s;
}

} // namespace

// The 5 x 5 square around the Black king is the king box of reach 1.
uint8_t TChessboard::CountBlackPawnsNearBlackKing() const { return CountBlackPawnsInKingBox(1); }

bool TChessboard::CanWhitePawnCaptureAny() const
{
    if (m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    for (int sq = 8; sq < 56; ++sq) {
        if (m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        for (int df : {-1, 1}) {
            if (!IsOnBoard(f + df, r + 1))
                continue;
            const uint8_t target = m_board[Square(f + df, r + 1)];
            if ((target & BLACK) && target != BK)
                return true;
        }
    }
    // En passant: the last move was a Black pawn's double step to the 5th rank beside a White pawn.
    const TMove& last = m_lastMove;
    if (m_pParent != nullptr && last.to < 64 && RankOf(last.to) == 4 && last.from == last.to + 16 &&
        m_board[last.to] == BP) {
        const int f = FileOf(last.to);
        for (int df : {-1, 1})
            if (IsOnBoard(f + df, 4) && m_board[Square(f + df, 4)] == WP)
                return true;
    }
    return false;
}

bool TChessboard::NoWhitePawnCanPromoteInTime() const
{
    const int p = m_wPliesLeft, e = (p + 1) / 2;
    const int kf = m_byBlackKingFile, h = m_byBlackKingRank;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != WP)
            continue;
        const int d = RankOf(static_cast<uint8_t>(sq)), f = FileOf(static_cast<uint8_t>(sq));
        int dd = d;
        if (d == 1) {
            if (p > 8)
                return false;
            dd = 1;
        } else if (e >= 7 - d) {
            return false;
        }
        if (std::abs(kf - f) > e + 1)
            continue;
        int l = std::abs(h - dd) - 1;
        if (d == 1 && std::abs(h - dd) != 1)
            --l;
        if (d < h) {
            if (e >= l)
                return false;
        } else if (p == 1 || e >= dd - h + 3) {
            return false;
        }
    }
    return true;
}

bool TChessboard::WhiteHasBishopsOnBothColours() const
{
    if (m_byPieceCount[PC_WHITE_BISHOPS] <= 1)
        return false;
    if (m_bPieceSquaresValid)
        return SquareColour(m_byWhiteBishopSquares[0]) != SquareColour(m_byWhiteBishopSquares[1]);
    int colour = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != WB)
            continue;
        if (colour < 0)
            colour = SquareColour(sq);
        else if (SquareColour(sq) != colour)
            return true;
    }
    return false;
}

bool TChessboard::WhiteBishopsOnSameColour() const
{
    if (m_byPieceCount[PC_WHITE_BISHOPS] < 2)
        return false;
    int first = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != WB)
            continue;
        if (first < 0)
            first = sq;
        else
            return SquareColour(first) == SquareColour(sq);
    }
    return false;
}

bool TChessboard::IsKingPawnEndingDrawn() const
{
    const int s = FirstSquareWith(m_board, WP);
    if (s == 64)
        return false;
    const int f = FileOf(static_cast<uint8_t>(s)), r = RankOf(static_cast<uint8_t>(s));
    const int bkf = m_byBlackKingFile, bkr = m_byBlackKingRank, wkf = m_byWhiteKingFile, wkr = m_byWhiteKingRank;
    const int bk = BlackKingSquare();
    if (f == 0 || f == 7)
        return std::abs(bkf - f) <= 1 && bkr > r;
    if (r <= 1)
        return false;
    if ((bk == s + 8 || bk == s + 16) && bkr != 7)
        return true;
    if (s >= 40)
        return false;
    if (KingDistance(bkf, bkr, f, r + 1) != 1)
        return false;
    if (wkr == r + 2 && std::abs(wkf - f) <= 1)
        return false;
    int o = f - 1;
    const int g = f + 1;
    int n = wkr - r;
    const bool near = std::abs(n - 2) < 2;
    if (bkr == r) {
        if (bkf == o)
            o = g;
        if (std::abs(wkf - o) > 1)
            return true;
    } else {
        --n;
        if (bkf != o) {
            if (std::abs(wkf - o) > 1 || (std::abs(n) > 1 && !near))
                return true;
        } else if (std::abs(wkf - g) > 1) {
            return true;
        }
    }
    return std::abs(n) > 1 && !near;
}

bool TChessboard::IsWrongBishopEndingDrawn() const
{
    const int s = FirstSquareWith(m_board, WP);
    if (s == 64)
        return false;
    const int f = FileOf(static_cast<uint8_t>(s)), r = RankOf(static_cast<uint8_t>(s));
    if (f != 0 && f != 7)
        return false;
    const int bkf = m_byBlackKingFile, bkr = m_byBlackKingRank;
    if (std::abs(bkf - f) > 1 || bkr <= r)
        return false;
    const uint8_t bishop = m_byWhiteBishopSquares[0];
    if (bishop >= 64 || SquareColour(bishop) == SquareColour(Square(f, 7)))
        return false;
    if (KingDistance(bkf, bkr, f, 7) <= 1)
        return true;
    const int tf = f == 0 ? 1 : 6, tr = 6; // b7 or g7
    return KingDistance(bkf, bkr, tf, tr) < KingDistance(m_byWhiteKingFile, m_byWhiteKingRank, tf, tr) - 1;
}

uint8_t TChessboard::LiftLoneWhiteMinorPiece(uint8_t* squareOut)
{
    int sq = 0;
    while (sq < 64 && m_board[sq] != WB && m_board[sq] != WN)
        ++sq;
    if (sq == 64)
        return 0;
    const uint8_t code = m_board[sq];
    const int f = sq & 7, r = sq >> 3, kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    if (AreAligned(kf, kr, f, r) && IsPathEmpty(m_board, kf, kr, f, r)) {
        // Lifting it must not uncover a White line piece on the Black king.
        const int behind = FirstPieceOnRay(m_board, f, r, Sign(f - kf), Sign(r - kr));
        if (behind >= 0 && MovesAlong(m_board[behind], AreDiagonal(kf, kr, f, r)))
            return 0;
    }
    m_board[sq] = EMPTY;
    const int index = code == WB ? PC_WHITE_BISHOPS : PC_WHITE_KNIGHTS;
    uint8_t* list = code == WB ? m_byWhiteBishopSquares : m_byWhiteKnightSquares;
    if (m_bPieceSquaresValid && m_byPieceCount[index] > 1 && list[0] == sq)
        list[0] = list[1];
    if (m_byPieceCount[index] > 0)
        --m_byPieceCount[index];
    *squareOut = static_cast<uint8_t>(sq);
    return code;
}

bool TChessboard::HasBlackPawnOnFile(int file) const
{
    if (m_byPieceCount[PC_BLACK_PAWNS] == 0 || file < 0 || file > 7)
        return false;
    for (int r = 1; r <= 6; ++r)
        if (m_board[Square(file, r)] == BP)
            return true;
    return false;
}

uint8_t TChessboard::CountBlackPawnsInKingBox(int reach) const
{
    if (m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return 0;
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    uint8_t count = 0;
    for (int r = std::max(0, kr - reach - 1); r <= std::min(7, kr + reach + 1); ++r)
        for (int f = std::max(0, kf - reach - 1); f <= std::min(7, kf + reach + 1); ++f)
            if (m_board[Square(f, r)] == BP)
                ++count;
    return count;
}
