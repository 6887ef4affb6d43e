// The White king's opposition test and White's mate in four after a Black pass.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "search/opposition_tests.h"

namespace {

TEST(OppositionTests, KingStepsOntoTheOppositionSquare)
{
    // The White king steps from c6 to b6, facing the Black king on b8; every reply then allows Rh8 mate.
    TTestRoot root("1k6/8/2K5/8/8/8/8/7R w - - 0 1", TPlies{9, 9});
    const TChessboard before = *root;
    EXPECT_TRUE(CanWhiteKingTakeOpposition(*root));
    EXPECT_EQ(0, std::memcmp(&*root, &before, sizeof(TChessboard)));
    // The kings too far apart: false at once.
    TTestRoot far("k7/8/8/8/8/8/8/6KR w - - 0 1", TPlies{9, 9});
    EXPECT_FALSE(CanWhiteKingTakeOpposition(*far));
}

TEST(OppositionTests, MateInFourAfterBlackPass)
{
    TTestRoot mate("k7/8/1K6/8/8/8/8/7R b - - 0 1", TPlies{8, 9});
    EXPECT_TRUE(HasWhiteMateInFourAfterBlackPass(*mate));
    TTestRoot none("k7/8/8/8/8/8/8/6K1 b - - 0 1", TPlies{8, 9});
    EXPECT_FALSE(HasWhiteMateInFourAfterBlackPass(*none));
}

} // namespace
