// Small services of the position predicates that the make-move rules and the heuristic position tests use.

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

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

namespace {

// The moves of the White piece on `from` that end on `square`, appended at moves + count; the new count.
uint8_t AddPieceMovesToSquare(const TChessboard& p, uint8_t from, uint8_t square, TMove* moves, uint8_t count)
{
    TMove pieceMoves[32];
    const uint8_t n = p.GenerateWhitePieceMoves(from, pieceMoves);
    for (uint8_t i = 0; i < n; ++i)
        if (pieceMoves[i].to == square)
            moves[count++] = pieceMoves[i];
    return count;
}

} // namespace

uint8_t TChessboard::GenerateWhiteMovesToSquare(TMove* moves, uint8_t square) const
{
    uint8_t count = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (m_board[sq] & WHITE)
            count = AddPieceMovesToSquare(*this, static_cast<uint8_t>(sq), square, moves, count);
    return count;
}

uint8_t TChessboard::GenerateWhiteMovesToSquareByPieceList(TMove* moves, uint8_t square) const
{
    if (!m_bPieceSquaresValid)
        return GenerateWhiteMovesToSquare(moves, square);
    uint8_t count = 0;
    auto addListed = [&](const uint8_t* squares, int listed, uint8_t code) {
        for (int i = 0; i < listed && i < 2; ++i)
            if (squares[i] < 64 && m_board[squares[i]] == code)
                count = AddPieceMovesToSquare(*this, squares[i], square, moves, count);
    };
    addListed(&m_byWhiteQueenSquare, m_byPieceCount[PC_WHITE_QUEENS] != 0 ? 1 : 0, WQ);
    addListed(m_byWhiteRookSquares, m_byPieceCount[PC_WHITE_ROOKS], WR);
    addListed(m_byWhiteBishopSquares, m_byPieceCount[PC_WHITE_BISHOPS], WB);
    addListed(m_byWhiteKnightSquares, m_byPieceCount[PC_WHITE_KNIGHTS], WN);
    // Pawns can reach the square only from the squares below it (pushes, the double step, captures).
    const int tf = FileOf(square), tr = RankOf(square);
    for (int df : {-1, 0, 1})
        for (int dr : {1, 2}) {
            if ((dr == 2 && (df != 0 || tr != 3)) || !IsOnBoard(tf + df, tr - dr))
                continue;
            const uint8_t from = Square(tf + df, tr - dr);
            if (m_board[from] == WP)
                count = AddPieceMovesToSquare(*this, from, square, moves, count);
        }
    if (board_lines::KingDistance(m_byWhiteKingFile, m_byWhiteKingRank, tf, tr) <= 2)
        count = AddPieceMovesToSquare(*this, WhiteKingSquare(), square, moves, count);
    return count;
}
