// The forcing material-gain searches and their static measures.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "heuristics/material_gain_searches.h"

namespace {

TEST(MaterialGainSearches, OfficerStrippingAndRealGain)
{
    {
        // Rxa8+ wins the last officer; with a knight left over nothing is enough.
        TTestRoot alone("r6k/8/8/8/8/8/8/R6K w - - 0 1", {1, 1});
        EXPECT_TRUE(CanWhiteWinRemainingBlackOfficers(*alone, 1, 1, 0));
        TTestRoot knight("r6k/8/8/8/8/8/8/R5nK w - - 0 1", {1, 1});
        EXPECT_FALSE(CanWhiteWinRemainingBlackOfficers(*knight, 1, 1, 0));
        EXPECT_FALSE(CanWhiteWinRemainingBlackOfficers(*knight, 1, -20, 0));
    }
    {
        // Taking a pawn is a gain, but never the first gain of the edge-limited search.
        TTestRoot root("7k/8/8/8/8/8/p7/R6K w - - 0 1", {1, 1});
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_FALSE(CanWhiteForceMaterialGainAtEdge(*root, 1, 1, 0, -1));
        EXPECT_TRUE(CanWhiteForceMaterialGain(*root, 1, 1, 0, -1));
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));
    }
}

TEST(MaterialGainSearches, BlackPromotionValues)
{
    {
        TTestRoot root("7k/8/8/8/8/8/p7/7K b - - 0 1", BLACK_TO_MOVE);
        const TPromotionValue v = BlackPromotionMoveValue(*root, 0, 1, 0, 0);
        EXPECT_EQ(1, v.m_byFlag);
        EXPECT_EQ(8, v.m_nValue);
        EXPECT_EQ(8, BlackPromotionThreatValue(*root));
    }
    {
        // The rook retakes on a1 with nothing to take back: no gain; taking the rook on b1 instead wins 8 + 5.
        TTestRoot root("7k/8/8/8/8/8/p7/1R5K b - - 0 1", BLACK_TO_MOVE);
        const TPromotionValue v = BlackPromotionMoveValue(*root, 0, 1, 0, 0);
        EXPECT_EQ(0, v.m_byFlag);
        EXPECT_EQ(13, BlackPromotionThreatValue(*root));
    }
}

TEST(MaterialGainSearches, CounterThreat)
{
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/r3Q2K w - - 0 1", 9},   // the rook takes the queen
        {"7k/8/8/8/8/8/8/r3Q1RK w - - 0 1", 9},  // defended, still taken: the value counts
        {"7k/6Q1/8/8/8/8/8/7K b - - 0 1", 9},    // the king takes the checking queen
        {"7k/6Q1/5B2/8/8/8/8/7K b - - 0 1", 0},  // not when it is defended
        {"7k/8/8/8/8/8/8/3Q3K w - - 0 1", 0},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, c.fen[std::strlen(c.fen) - 9] == 'b' ? BLACK_TO_MOVE : WHITE_TO_MOVE);
        EXPECT_EQ(c.expected, BlackCounterThreatValue(*root)) << c.fen;
    }
}

} // namespace
