// Pawn-race tests: pawns that promote unstopped, Black pawns freed by a White king move, pawns in front of a
// White pawn, and the Black king escorting its pawn. They look at the board and at attacks only.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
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

bool IsWhitePawnPromotable(const TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    if (KingDistance(position.m_byBlackKingFile, position.m_byBlackKingRank, f, r) <= 2
        && position.m_byBlackKingRank > 4)
        return false;
    if (!HasOfficers(position.m_byPieceCount, 1))
        return true;
    // Every Black attacker counts here, pinned ones included.
    return !position.IsSquareAttackedByBlackIgnoringKing(f, 7) && !position.IsSquareAttackedByBlackIgnoringKing(f, 6);
}

bool HasPromotableWhitePawn(const TChessboard& position)
{
    for (uint8_t sq = 48; sq < 64; ++sq)
        if (position.m_board[sq] == WP && IsWhitePawnPromotable(position, sq))
            return true;
    return false;
}

bool IsBlackPawnPromotable(const TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    if (KingDistance(position.m_byWhiteKingFile, position.m_byWhiteKingRank, f, r) <= 2
        && position.m_byWhiteKingRank < 3)
        return false;
    if (!HasOfficers(position.m_byPieceCount, 0))
        return true;
    // Only legal captures count: a pinned White piece does not stop the pawn.
    uint8_t attacker;
    return !position.FindLegalWhiteAttacker(f, 0, &attacker) && !position.FindLegalWhiteAttacker(f, 1, &attacker);
}

uint8_t FindPromotableBlackPawn(const TChessboard& position)
{
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        if (sq >= 16)
            return 255;
        if (IsBlackPawnPromotable(position, sq))
            return sq;
    }
    return 255;
}

bool CanBlackPawnRunWithWhiteKingOn(TChessboard& position, uint8_t square)
{
    const uint8_t king = position.WhiteKingSquare();
    for (uint8_t sq = 8; sq < 24; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        const uint8_t next = sq - 8;
        const bool secondStep = sq >= 16;
        const uint8_t promotion = secondStep ? sq - 16 : next;
        if ((position.m_board[next] != EMPTY && position.m_board[next] != WK) ||
            (secondStep && position.m_board[promotion] != EMPTY && position.m_board[promotion] != WK))
            continue;
        if (square == king || !position.IsSquareAttackedByWhite(FileOf(next), RankOf(next)))
            continue; // the king moves nowhere, or it does not hold the pawn now
        // The king on `square` for the test (whatever stood there), then put back.
        const uint8_t onSquare = position.m_board[square];
        const int8_t kingFile = position.m_byWhiteKingFile, kingRank = position.m_byWhiteKingRank;
        position.m_board[king] = EMPTY;
        position.m_board[square] = WK;
        position.m_byWhiteKingFile = static_cast<int8_t>(FileOf(square));
        position.m_byWhiteKingRank = static_cast<int8_t>(RankOf(square));
        bool runs = !position.IsSquareAttackedByWhite(FileOf(next), RankOf(next));
        if (runs && secondStep)
            runs = !position.IsSquareAttackedByWhite(FileOf(promotion), RankOf(promotion)) &&
                   !CanWhiteMoveToAttackSquare(position, FileOf(promotion), RankOf(promotion));
        position.m_board[square] = onSquare;
        position.m_board[king] = WK;
        position.m_byWhiteKingFile = kingFile;
        position.m_byWhiteKingRank = kingRank;
        if (runs)
            return true;
    }
    return false;
}

uint8_t CountBlackPawnsAhead(const TChessboard& position, int file, int rank)
{
    uint8_t count = 0;
    for (int i = rank + 1; i <= 6; ++i) {
        if (position.m_board[Square(file, i)] == BP)
            ++count;
        if (i < rank + 2)
            continue; // a pawn diagonally in front on the next rank does not meet it
        if (file > 0 && position.m_board[Square(file - 1, i)] == BP)
            ++count;
        if (file < 7 && position.m_board[Square(file + 1, i)] == BP)
            ++count;
    }
    return count;
}

bool HasBlackPawnAhead(const TChessboard& position, int file, int rank)
{
    for (int i = rank + 1; i <= 6; ++i)
        for (int f = file - 1; f <= file + 1; ++f)
            if (f >= 0 && f < 8 && position.m_board[Square(f, i)] == BP)
                return true;
    return false;
}

bool IsBlackKingEscortingPawn(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (kr >= 4)
        return false;
    for (uint8_t sq = 0; sq < 24; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        const int f = FileOf(sq), r = RankOf(sq);
        const int distance = KingDistance(kf, kr, f, r);
        if (distance == 1)
            return true;
        if (r == 1 && distance == 2
            && (position.IsSquareAttackedByBlack(f, r) || !position.IsSquareAttackedByWhite(f, r)))
            return true;
    }
    return false;
}
