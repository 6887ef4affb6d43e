// The ray tables against plain file-and-rank geometry: directions, relations and walks for every pair of squares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/rules/board_lines.h"
#include "core/rules/ray_tables.h"

namespace {

using namespace ray_tables;

TEST(RayTablesTest, DirectionsAndRelationsOfEveryPair)
{
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = b % 8 - a % 8, dr = b / 8 - a / 8;
            const bool aligned = board_lines::AreAligned(a % 8, a / 8, b % 8, b / 8);
            const int d = DirectionBetween(a, b);
            ASSERT_EQ(d >= 0, aligned) << a << " " << b;
            if (aligned) {
                EXPECT_EQ(DirectionFile[d], board_lines::Sign(df)) << a << " " << b;
                EXPECT_EQ(DirectionRank[d], board_lines::Sign(dr)) << a << " " << b;
                EXPECT_EQ(DirectionStep[d], DirectionFile[d] + 8 * DirectionRank[d]);
                EXPECT_EQ(IsStraightDirection(d), df == 0 || dr == 0);
                EXPECT_EQ(DirectionBetween(b, a), OppositeDirection(d));
            }
            const uint8_t rel = RayTables.m_byRelation[a][b];
            EXPECT_EQ((rel & REL_STRAIGHT) != 0, aligned && (df == 0 || dr == 0));
            EXPECT_EQ((rel & REL_DIAGONAL) != 0, aligned && df != 0 && dr != 0);
            EXPECT_EQ((rel & REL_KNIGHT) != 0, std::abs(df * dr) == 2);
            EXPECT_EQ((rel & REL_WHITE_PAWN) != 0, std::abs(df) == 1 && dr == 1);
            EXPECT_EQ((rel & REL_BLACK_PAWN) != 0, std::abs(df) == 1 && dr == -1);
        }
}

// Walks on random boards give what the square-by-square walks of board_lines give.
TEST(RayTablesTest, WalksAgreeWithSquareBySquareWalks)
{
    std::mt19937 random(12345);
    for (int trial = 0; trial < 200; ++trial) {
        uint8_t board[64];
        for (uint8_t& square : board)
            square = random() % 4 == 0 ? 0x42 : 0;
        for (int a = 0; a < 64; ++a)
            for (int d = 0; d < 8; ++d) {
                const int expected =
                    board_lines::FirstPieceOnRay(board, a % 8, a / 8, DirectionFile[d], DirectionRank[d]);
                ASSERT_EQ(FirstOccupied(board, a, d), expected) << a << " direction " << d;
            }
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b) {
                const int d = DirectionBetween(a, b);
                if (d < 0)
                    continue;
                ASSERT_EQ(IsBetweenEmpty(board, a, b, d), board_lines::IsPathEmpty(board, a % 8, a / 8, b % 8, b / 8))
                    << a << " " << b;
            }
    }
}

} // namespace
