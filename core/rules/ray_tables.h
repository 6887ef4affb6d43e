// Ray tables of the make-move routines and the move generators, computed at compile time: the direction from one
// square to another, the number of squares to the edge along each direction, and walks along a ray.
#pragma once

#include <cstdint>

namespace ray_tables {

// The eight directions, diagonals first and then straight lines, each followed by its opposite, as square steps
// and as file and rank steps: up-right, down-left, up-left, down-right, up, down, right, left.
inline constexpr int DirectionStep[8] = {9, -9, 7, -7, 8, -8, 1, -1};
inline constexpr int DirectionFile[8] = {1, -1, -1, 1, 0, 0, 1, -1};
inline constexpr int DirectionRank[8] = {1, -1, 1, -1, 1, -1, 0, 0};
constexpr int FIRST_STRAIGHT = 4; // directions 0-3 are diagonals, 4-7 straight lines
constexpr int8_t NO_DIRECTION = -1;

constexpr bool IsStraightDirection(int direction) { return direction >= FIRST_STRAIGHT; }
constexpr int OppositeDirection(int direction) { return direction ^ 1; }

// Bits of TRayTables::m_byRelation: how a piece on one square may attack another on an empty board.
constexpr uint8_t REL_STRAIGHT = 1;    // same rank or file
constexpr uint8_t REL_DIAGONAL = 2;    // same diagonal
constexpr uint8_t REL_KNIGHT = 4;      // a knight's jump apart
constexpr uint8_t REL_WHITE_PAWN = 8;  // a White pawn on the first square takes on the second
constexpr uint8_t REL_BLACK_PAWN = 16; // a Black pawn on the first square takes on the second

struct TRayTables {
    // m_chDirection[a][b]: the direction from a to b when they share a line, NO_DIRECTION otherwise (and for a = b).
    int8_t m_chDirection[64][64];
    // m_byRelation[a][b]: REL_ bits of the pair (0 for a = b).
    uint8_t m_byRelation[64][64];
    // m_byLength[s][d]: the squares from s to the board's edge in direction d.
    uint8_t m_byLength[64][8];
};

constexpr TRayTables BuildRayTables()
{
    TRayTables table{};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            table.m_chDirection[a][b] = NO_DIRECTION;
    for (int s = 0; s < 64; ++s)
        for (int d = 0; d < 8; ++d) {
            int n = 0;
            for (int f = s % 8 + DirectionFile[d], r = s / 8 + DirectionRank[d]; f >= 0 && f < 8 && r >= 0 && r < 8;
                 f += DirectionFile[d], r += DirectionRank[d]) {
                table.m_chDirection[s][f + 8 * r] = static_cast<int8_t>(d);
                ++n;
            }
            table.m_byLength[s][d] = static_cast<uint8_t>(n);
        }
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = b % 8 - a % 8, dr = b / 8 - a / 8;
            const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
            uint8_t bits = 0;
            if (a != b && (df == 0 || dr == 0))
                bits |= REL_STRAIGHT;
            if (df != 0 && adf == adr)
                bits |= REL_DIAGONAL;
            if (adf * adr == 2)
                bits |= REL_KNIGHT;
            if (adf == 1 && dr == 1)
                bits |= REL_WHITE_PAWN;
            if (adf == 1 && dr == -1)
                bits |= REL_BLACK_PAWN;
            table.m_byRelation[a][b] = bits;
        }
    return table;
}

inline constexpr TRayTables RayTables = BuildRayTables();

inline int DirectionBetween(int from, int to) { return RayTables.m_chDirection[from][to]; }

// The first occupied square walking from `from` (exclusive) in direction d, or -1 at the edge.
inline int FirstOccupied(const uint8_t* board, int from, int direction)
{
    const int step = DirectionStep[direction];
    int square = from;
    for (int n = RayTables.m_byLength[from][direction]; n > 0; --n) {
        square += step;
        if (board[square] != 0)
            return square;
    }
    return -1;
}

// Every square strictly between `from` and `to`, which lie in direction d of each other, is empty.
inline bool IsBetweenEmpty(const uint8_t* board, int from, int to, int direction)
{
    const int step = DirectionStep[direction];
    for (int square = from + step; square != to; square += step)
        if (board[square] != 0)
            return false;
    return true;
}

} // namespace ray_tables
