// The promotion-in-sight test on table positions; the record is unchanged after each.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "heuristics/promotion_in_sight.h"

namespace {

TEST(PromotionInSight, Table)
{
    const struct {
        const char* what;
        const char* fen;
        TPlies plies;
        bool expected;
    } cases[] = {
        {"Black stalemated: no reply at all", "7k/5Q2/6K1/8/8/8/P7/8 b - - 0 1", {4, 5}, false},
        {"in check from a8, b7xa8 with no retake", "r7/1P6/8/7k/8/8/8/K7 w - - 0 1", {3, 3}, true},
        {"the push square covered by a knight", "8/1P1n4/8/7k/8/8/8/K7 w - - 0 1", {3, 3}, false},
        {"the capture-promotion of the same pawn", "2b5/1P1n4/8/7k/8/8/8/K7 w - - 0 1", {3, 3}, true},
        {"a pawn pinned by a bishop takes the pinner", "b7/1P6/2K5/8/8/8/8/7k w - - 0 1", {3, 3}, true},
        {"the pinned pawn may not push", "2K5/1P6/b7/8/8/8/8/7k w - - 0 1", {3, 3}, false},
        {"Black to move: every reply lets the pawn through", "7k/1P6/8/8/8/8/8/K7 b - - 0 1", {4, 5}, true},
        {"Black to move: the king catches the pawn", "1k6/8/1P6/8/8/8/8/K7 b - - 0 1", {4, 5}, false},
        {"no White pawn", "7k/8/8/8/8/8/8/K7 b - - 0 1", {4, 5}, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, c.plies);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_EQ(c.expected, IsPromotionInSight(*root)) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

} // namespace
