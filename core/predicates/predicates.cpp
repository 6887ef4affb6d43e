// Small services of the position predicates that the make-move rules and the heuristic position tests use.

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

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

uint8_t GenerateWhiteMovesToSquare(const TChessboard& position, TMove* moves, uint8_t square)
{
    uint8_t count = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] & WHITE)
            count = AddPieceMovesToSquare(position, static_cast<uint8_t>(sq), square, moves, count);
    return count;
}

uint8_t GenerateWhiteMovesToSquareByPieceList(const TChessboard& position, TMove* moves, uint8_t square)
{
    if (!position.m_bPieceSquaresValid)
        return GenerateWhiteMovesToSquare(position, moves, square);
    uint8_t count = 0;
    auto addListed = [&](const uint8_t* squares, int listed, uint8_t code) {
        for (int i = 0; i < listed && i < 2; ++i)
            if (squares[i] < 64 && position.m_board[squares[i]] == code)
                count = AddPieceMovesToSquare(position, squares[i], square, moves, count);
    };
    addListed(&position.m_byWhiteQueenSquare, position.m_byPieceCount[PC_WHITE_QUEENS] != 0 ? 1 : 0, WQ);
    addListed(position.m_byWhiteRookSquares, position.m_byPieceCount[PC_WHITE_ROOKS], WR);
    addListed(position.m_byWhiteBishopSquares, position.m_byPieceCount[PC_WHITE_BISHOPS], WB);
    addListed(position.m_byWhiteKnightSquares, position.m_byPieceCount[PC_WHITE_KNIGHTS], WN);
    // Pawns can reach the square only from the squares below it (pushes, the double step, captures).
    const int tf = FileOf(square), tr = RankOf(square);
    for (int df : {-1, 0, 1})
        for (int dr : {1, 2}) {
            if ((dr == 2 && (df != 0 || tr != 3)) || !IsOnBoard(tf + df, tr - dr))
                continue;
            const uint8_t from = Square(tf + df, tr - dr);
            if (position.m_board[from] == WP)
                count = AddPieceMovesToSquare(position, from, square, moves, count);
        }
    if (board_lines::KingDistance(position.m_byWhiteKingFile, position.m_byWhiteKingRank, tf, tr) <= 2)
        count = AddPieceMovesToSquare(position, position.WhiteKingSquare(), square, moves, count);
    return count;
}
