// Piece counters after a promotion, and the light-material test of the promotions.
#include <cstdlib>

#include "core/rules/chessboard.h"

void TChessboard::CountWhitePromotion(const TMove& move)
{
    uint8_t kind = move.PromotionKind();
    int index = PieceCountIndex(WHITE | kind);
    if (index < 0)
        return;
    --m_byPieceCount[PC_WHITE_PAWNS];
    uint8_t old = m_byPieceCount[index]++;
    if (!m_bPieceSquaresValid)
        return;
    switch (kind) {
    case KIND_QUEEN:
        if (old == 0)
            m_byWhiteQueenSquare = move.to;
        else
            m_bPieceSquaresValid = 0;
        break;
    case KIND_ROOK:
    case KIND_KNIGHT: {
        uint8_t* squares = kind == KIND_ROOK ? m_byWhiteRookSquares : m_byWhiteKnightSquares;
        if (old < 2)
            squares[old] = move.to;
        else
            m_bPieceSquaresValid = 0;
        break;
    }
    case KIND_BISHOP:
        // The bishop entries hold at most two bishops, and two only on squares of different colours.
        if (old == 0 || (old == 1 && SquareColour(m_byWhiteBishopSquares[0]) != SquareColour(move.to)))
            m_byWhiteBishopSquares[old] = move.to;
        else
            m_bPieceSquaresValid = 0;
        break;
    default:
        break;
    }
}

void TChessboard::CountBlackPromotion(const TMove& move)
{
    int index = PieceCountIndex(BLACK | move.PromotionKind());
    if (index < 0)
        return;
    --m_byPieceCount[PC_BLACK_PAWNS];
    ++m_byPieceCount[index];
}

bool TChessboard::IsBlackKingUnhemmedAgainstLightMaterial() const
{
    if (m_byPieceCount[PC_WHITE_ROOKS] != 0 || m_byPieceCount[PC_WHITE_QUEENS] != 0 ||
        m_byPieceCount[PC_WHITE_BISHOPS] + m_byPieceCount[PC_WHITE_KNIGHTS] > 1 || m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    int kingFile = m_byBlackKingFile, kingRank = m_byBlackKingRank;
    if (kingFile < 0 || kingRank < 0)
        return false;
    int neighbours = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            int f = kingFile + df, r = kingRank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && (m_board[Square(f, r)] & BLACK))
                ++neighbours;
        }
    bool corner = (kingFile == 0 || kingFile == 7) && (kingRank == 0 || kingRank == 7);
    if (corner)
        return neighbours == 0;
    return neighbours <= 1;
}
