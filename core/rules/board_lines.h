// Small inline line helpers shared by the attack, pin and attacker routines.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace board_lines {

constexpr int Sign(int x) { return (x > 0) - (x < 0); }

// The two squares are different and share a file, a rank or a diagonal.
constexpr bool AreAligned(int file1, int rank1, int file2, int rank2)
{
    int df = file1 - file2, dr = rank1 - rank2;
    if (df == 0 && dr == 0)
        return false;
    return df == 0 || dr == 0 || df == dr || df == -dr;
}

constexpr bool AreDiagonal(int file1, int rank1, int file2, int rank2)
{
    int df = file1 - file2, dr = rank1 - rank2;
    return df != 0 && (df == dr || df == -dr);
}

constexpr bool AreStraight(int file1, int rank1, int file2, int rank2)
{
    return (file1 == file2) != (rank1 == rank2);
}

constexpr int KingDistance(int file1, int rank1, int file2, int rank2)
{
    int df = std::abs(file1 - file2), dr = std::abs(rank1 - rank2);
    return df > dr ? df : dr;
}
// The same between two squares (file + 8 x rank).
constexpr int KingDistance(uint8_t square1, uint8_t square2)
{
    return KingDistance(square1 & 7, square1 >> 3, square2 & 7, square2 >> 3);
}

// Every square strictly between two aligned squares is empty; the square `emptied` (or -1) counts as empty.
inline bool IsPathEmpty(const uint8_t* board, int file1, int rank1, int file2, int rank2, int emptied = -1)
{
    int step = Sign(file2 - file1) + 8 * Sign(rank2 - rank1);
    int to = file2 + 8 * rank2;
    for (int sq = file1 + 8 * rank1 + step; sq != to; sq += step)
        if (board[sq] != 0 && sq != emptied)
            return false;
    return true;
}

// The first non-empty square walking from (file, rank) exclusive in direction (df, dr), or -1 at the edge.
inline int FirstPieceOnRay(const uint8_t* board, int file, int rank, int df, int dr, int emptied = -1)
{
    for (file += df, rank += dr; file >= 0 && file < 8 && rank >= 0 && rank < 8; file += df, rank += dr) {
        int sq = file + 8 * rank;
        if (board[sq] != 0 && sq != emptied)
            return sq;
    }
    return -1;
}

} // namespace board_lines
