// The search's move lists of one side hold every move of the position, the pass included, or refuse a position
// whose count the list's count byte cannot hold.
#include <gtest/gtest.h>

#include "common/test_position.h"
#include "search/search_support.h"

namespace {

TEST(MoveListsTest, ListsHoldEveryMoveUpToTheCountByte)
{
    // Boards crowded beyond any game, 242 to 258 moves for the side to move.
    const struct {
        const char* placement;
        char side;
        uint8_t restriction; // Black only: a pass follows the moves
        int expected;        // -1: more than the count byte holds
    } cases[] = {
        {"kbQQQQQQ/bbQ4Q/QQQ4Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQ2K", 'w', 0, 250},
        {"kbQQQQQQ/bbQ4Q/QQQ4Q/Q6Q/Q6Q/Q6Q/Q5QQ/QQQQQ2K", 'w', 0, 252},
        {"KBqqqqqq/BBq4q/qqq4q/q6q/q6q/q6q/q6q/qqqqq2k", 'b', 0, 250},
        {"KBqqqqqq/BBq4q/qqq4q/q6q/q6q/q6q/q6q/qqqqq2k", 'b', 2, 251},
        {"kbQQQQQQ/bbQ4Q/QQQ4Q/Q6Q/Q6Q/Q6Q/Q5QQ/QQQQQQ1K", 'w', 0, -1},
        {"KBqqqqqq/BBq4q/qqq4q/q6q/q6q/q6q/q5qq/qqqqqq1k", 'b', 0, -1},
    };
    for (const auto& c : cases) {
        TChessboard position = MakePositionFromPlacement(c.placement, c.side);
        position.m_byRestrictionMode = c.restriction;
        const bool white = c.side == 'w';
        TMove all[TChessboard::MAX_GENERATED_MOVES];
        const int generated = position.GenerateAllMovesOf(white, all);
        TMove list[MOVE_BUFFER_SIZE];
        if (c.expected < 0) {
            ASSERT_GT(generated, MAX_MOVE_LIST_COUNT) << c.placement;
            EXPECT_THROW(white ? GenerateWhiteMoveList(position, list) : GenerateBlackReplyList(position, list),
                         ChessException)
                << c.placement;
            continue;
        }
        const int count = white ? GenerateWhiteMoveList(position, list) : GenerateBlackReplyList(position, list);
        ASSERT_EQ(count, c.expected) << c.placement;
        ASSERT_EQ(generated + (c.restriction != 0 ? 1 : 0), count) << c.placement;
        for (int i = 0; i < generated; ++i)
            EXPECT_TRUE(IsSameMove(list[i], all[i])) << c.placement << " move " << i;
        if (c.restriction != 0) {
            EXPECT_TRUE(IsSameMove(list[count - 1], BlackPassMove(position))) << c.placement;
        }
    }
}

} // namespace
