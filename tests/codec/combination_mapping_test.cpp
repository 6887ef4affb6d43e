#include <gtest/gtest.h>

#include <vector>

#include "codec/combination_mapping.h"

namespace {

TEST(CombinationMapping, KnownIndexes)
{
    struct Case {
        bool pawns;
        uint32_t k;
        std::vector<uint8_t> squares;
        uint64_t index;
    };
    const Case cases[] = {
        {false, 2, {0, 1}, 0},
        {false, 2, {0, 63}, 62},
        {false, 2, {62, 63}, 2015},
        {true, 2, {8, 9}, 0},
        {true, 2, {54, 55}, 1127},
        {false, 5, {0, 1, 2, 3, 4}, 0},
        {false, 5, {0, 1, 2, 3, 5}, 1},
        {false, 5, {59, 60, 61, 62, 63}, 7624511},
        {false, 5, {12, 27, 36, 45, 63}, 5213468},
        {true, 5, {8, 9, 10, 11, 12}, 0},
        {true, 5, {51, 52, 53, 54, 55}, 1712303},
        {true, 4, {8, 20, 33, 55}, 9438},
        {false, 3, {10, 20, 30}, 17301},
    };
    for (const Case& c : cases) {
        const auto mapping = CreateCombinationMapping(c.pawns, c.k);
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->GetIndex(c.squares.data()), c.index) << c.k << (c.pawns ? " pawns" : "");
        const uint8_t* set = mapping->GetSet(c.index);
        for (uint32_t i = 0; i < c.k; ++i)
            EXPECT_EQ(set[i] + (c.pawns ? 8 : 0), c.squares[i]);
    }
}

TEST(CombinationMapping, EveryIndexRoundTrips)
{
    const uint64_t counts[2][6] = {{0, 0, 2016, 41664, 635376, 7624512}, {0, 0, 1128, 17296, 194580, 1712304}};
    for (bool pawns : {false, true}) {
        for (uint32_t k = 2; k <= 5; ++k) {
            const auto mapping = CreateCombinationMapping(pawns, k);
            ASSERT_EQ(mapping->GetCount(), counts[pawns][k]);
            EXPECT_EQ(mapping->SetSize(), k);
            EXPECT_EQ(mapping->SetTable(), mapping->GetSet(0));
            EXPECT_EQ(mapping->GetSet(mapping->GetCount()), nullptr);
            uint8_t squares[5];
            for (uint64_t i = 0; i < mapping->GetCount(); ++i) {
                const uint8_t* set = mapping->GetSet(i);
                for (uint32_t j = 0; j < k; ++j)
                    squares[j] = static_cast<uint8_t>(set[j] + (pawns ? 8 : 0));
                ASSERT_EQ(mapping->GetIndex(squares), i) << k << " " << pawns;
            }
        }
    }
    EXPECT_EQ(CreateCombinationMapping(false, 6), nullptr);
}

TEST(CombinationMapping, SquaresThatAreNoSetGiveTheCount)
{
    const auto pawns = CreateCombinationMapping(true, 3);
    const uint8_t cases[][3] = {{7, 9, 10}, {8, 9, 56}, {9, 9, 10}, {20, 10, 30}, {54, 55, 56}};
    for (const auto& squares : cases)
        EXPECT_EQ(pawns->GetIndex(squares), pawns->GetCount());
}

} // namespace
