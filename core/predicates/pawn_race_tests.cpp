// Pawn-race tests: pawns that promote unstopped, Black pawns freed by a White king move, pawns in front of a
// White pawn, and the Black king escorting its pawn. They look at the board and at attacks only.
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

using board_lines::KingDistance;

namespace {

bool HasOfficers(const uint8_t* count, int side)
{
    return count[PC_WHITE_QUEENS + side] + count[PC_WHITE_ROOKS + side] + count[PC_WHITE_BISHOPS + side] +
               count[PC_WHITE_KNIGHTS + side] !=
           0;
}

} // namespace

bool TChessboard::IsWhitePawnPromotable(uint8_t square) const
{
    const int f = FileOf(square), r = RankOf(square);
    if (KingDistance(m_byBlackKingFile, m_byBlackKingRank, f, r) <= 2 && m_byBlackKingRank > 4)
        return false;
    if (!HasOfficers(m_byPieceCount, 1))
        return true;
    // Every Black attacker counts here, pinned ones included.
    return !IsSquareAttackedByBlackIgnoringKing(f, 7) && !IsSquareAttackedByBlackIgnoringKing(f, 6);
}

bool TChessboard::HasPromotableWhitePawn() const
{
    for (uint8_t sq = 48; sq < 64; ++sq)
        if (m_board[sq] == WP && IsWhitePawnPromotable(sq))
            return true;
    return false;
}

bool TChessboard::IsBlackPawnPromotable(uint8_t square) const
{
    const int f = FileOf(square), r = RankOf(square);
    if (KingDistance(m_byWhiteKingFile, m_byWhiteKingRank, f, r) <= 2 && m_byWhiteKingRank < 3)
        return false;
    if (!HasOfficers(m_byPieceCount, 0))
        return true;
    // Only legal captures count: a pinned White piece does not stop the pawn.
    uint8_t attacker;
    return !FindLegalWhiteAttacker(f, 0, &attacker) && !FindLegalWhiteAttacker(f, 1, &attacker);
}

uint8_t TChessboard::FindPromotableBlackPawn() const
{
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != BP)
            continue;
        if (sq >= 16)
            return 255;
        if (IsBlackPawnPromotable(sq))
            return sq;
    }
    return 255;
}

bool TChessboard::CanBlackPawnRunWithWhiteKingOn(uint8_t square)
{
    const uint8_t king = WhiteKingSquare();
    for (uint8_t sq = 8; sq < 24; ++sq) {
        if (m_board[sq] != BP)
            continue;
        const uint8_t next = sq - 8;
        const bool secondStep = sq >= 16;
        const uint8_t promotion = secondStep ? sq - 16 : next;
        if ((m_board[next] != EMPTY && m_board[next] != WK) ||
            (secondStep && m_board[promotion] != EMPTY && m_board[promotion] != WK))
            continue;
        if (square == king || !IsSquareAttackedByWhite(FileOf(next), RankOf(next)))
            continue; // the king moves nowhere, or it does not hold the pawn now
        // The king on `square` for the test (whatever stood there), then put back.
        const uint8_t onSquare = m_board[square];
        const int8_t kingFile = m_byWhiteKingFile, kingRank = m_byWhiteKingRank;
        m_board[king] = EMPTY;
        m_board[square] = WK;
        m_byWhiteKingFile = static_cast<int8_t>(FileOf(square));
        m_byWhiteKingRank = static_cast<int8_t>(RankOf(square));
        bool runs = !IsSquareAttackedByWhite(FileOf(next), RankOf(next));
        if (runs && secondStep)
            runs = !IsSquareAttackedByWhite(FileOf(promotion), RankOf(promotion)) &&
                   !CanWhiteMoveToAttackSquare(FileOf(promotion), RankOf(promotion));
        m_board[square] = onSquare;
        m_board[king] = WK;
        m_byWhiteKingFile = kingFile;
        m_byWhiteKingRank = kingRank;
        if (runs)
            return true;
    }
    return false;
}

uint8_t TChessboard::CountBlackPawnsAhead(int file, int rank) const
{
    uint8_t count = 0;
    for (int i = rank + 1; i <= 6; ++i) {
        if (m_board[Square(file, i)] == BP)
            ++count;
        if (i < rank + 2)
            continue; // a pawn diagonally in front on the next rank does not meet it
        if (file > 0 && m_board[Square(file - 1, i)] == BP)
            ++count;
        if (file < 7 && m_board[Square(file + 1, i)] == BP)
            ++count;
    }
    return count;
}

bool TChessboard::HasBlackPawnAhead(int file, int rank) const
{
    for (int i = rank + 1; i <= 6; ++i)
        for (int f = file - 1; f <= file + 1; ++f)
            if (f >= 0 && f < 8 && m_board[Square(f, i)] == BP)
                return true;
    return false;
}

bool TChessboard::IsBlackKingEscortingPawn() const
{
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    if (kr >= 4)
        return false;
    for (uint8_t sq = 0; sq < 24; ++sq) {
        if (m_board[sq] != BP)
            continue;
        const int f = FileOf(sq), r = RankOf(sq);
        const int distance = KingDistance(kf, kr, f, r);
        if (distance == 1)
            return true;
        if (r == 1 && distance == 2 && (IsSquareAttackedByBlack(f, r) || !IsSquareAttackedByWhite(f, r)))
            return true;
    }
    return false;
}
