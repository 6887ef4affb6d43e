// Small geometric helpers of the predicates: betweenness, open paths, rays, common neighbours.
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

using namespace board_lines;

bool IsSquareBetween(uint8_t square, uint8_t end1, uint8_t end2)
{
    if (square > 63 || end1 > 63 || end2 > 63)
        return false;
    int f1 = FileOf(end1), r1 = RankOf(end1), f2 = FileOf(end2), r2 = RankOf(end2);
    int f = FileOf(square), r = RankOf(square);
    if (!AreAligned(f1, r1, f2, r2) || !AreAligned(f1, r1, f, r) || square == end2)
        return false;
    // On the segment: same direction from end1 as end2 and nearer to end1.
    if (Sign(f - f1) != Sign(f2 - f1) || Sign(r - r1) != Sign(r2 - r1))
        return false;
    return KingDistance(f1, r1, f, r) < KingDistance(f1, r1, f2, r2);
}

bool IsLineOrKnightPathClear(const TChessboard& position, int emptyFile, int emptyRank, int fromFile, int fromRank,
                             int toFile, int toRank)
{
    int df = std::abs(fromFile - toFile), dr = std::abs(fromRank - toRank);
    if (df * dr == 2)
        return true;
    if (!AreAligned(fromFile, fromRank, toFile, toRank))
        return false;
    int emptied = IsOnBoard(emptyFile, emptyRank) ? emptyFile + 8 * emptyRank : -1;
    return IsPathEmpty(position.m_board, fromFile, fromRank, toFile, toRank, emptied);
}

uint8_t ListCommonNeighbourSquares(uint8_t square1, uint8_t square2, TSquareList& out)
{
    out.Clear();
    if (square1 > 63 || square2 > 63)
        return 0;
    int f1 = FileOf(square1), r1 = RankOf(square1), f2 = FileOf(square2), r2 = RankOf(square2);
    for (int r = r1 - 1; r <= r1 + 1; ++r)
        for (int f = f1 - 1; f <= f1 + 1; ++f)
            if (IsOnBoard(f, r) && KingDistance(f, r, f1, r1) == 1 && KingDistance(f, r, f2, r2) == 1)
                out.AddUnique(Square(f, r));
    return out.m_byCount;
}

bool TChessboard::IsWhiteRookOrQueenOnRay(int file, int rank, int fileStep, int rankStep) const
{
    if (fileStep == 0 && rankStep == 0)
        return false;
    int sq = FirstPieceOnRay(m_board, file, rank, fileStep, rankStep);
    return sq >= 0 && (m_board[sq] & 0x48) == 0x48;
}

bool TChessboard::IsWhiteBishopOrQueenOnRay(int file, int rank, int fileStep, int rankStep) const
{
    if (fileStep == 0 && rankStep == 0)
        return false;
    int sq = FirstPieceOnRay(m_board, file, rank, fileStep, rankStep);
    return sq >= 0 && (m_board[sq] & 0x44) == 0x44;
}

bool TChessboard::AreWhitePawnsOnOneRookFile() const
{
    bool onA = false, onH = false;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != WP)
            continue;
        int f = FileOf(static_cast<uint8_t>(sq));
        if (f == 0)
            onA = true;
        else if (f == 7)
            onH = true;
        else
            return false;
    }
    return !(onA && onH);
}

bool TChessboard::CanWhitePawnCaptureOn(int file, int rank) const
{
    if (!IsOnBoard(file, rank) || rank < 2)
        return false;
    const int kf = m_byWhiteKingFile, kr = m_byWhiteKingRank;
    for (int pf = file - 1; pf <= file + 1; pf += 2) {
        const int pr = rank - 1;
        if (pf < 0 || pf > 7 || m_board[pf + 8 * pr] != WP)
            continue;
        // A capture along the pawn's line to its own king never leaves the pin line.
        bool pinned = AreAligned(pf, pr, kf, kr) && (pf - file) * (pr - kr) != (pr - rank) * (pf - kf)
                      && IsPinnedToWhiteKing(pf, pr);
        if (!pinned)
            return true;
    }
    return false;
}
