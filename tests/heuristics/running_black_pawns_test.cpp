// The running test of a Black pawn.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "heuristics/running_black_pawns.h"

namespace {

TEST(RunningBlackPawn, Table)
{
    const struct {
        const char* what;
        const char* fen;
        TPlies plies;
        const char* pawn;
        uint8_t expected;
        uint8_t marked;
    } cases[] = {
        {"a Black pawn in front", "7k/8/8/4p3/4p3/8/8/K7 b - - 0 1", BLACK_TO_MOVE, "e5", 0, 0},
        {"nothing in the way", "7k/8/8/4p3/8/8/8/K7 b - - 0 1", BLACK_TO_MOVE, "e5", 1, 0},
        {"the White king takes it undefended", "7k/8/8/5K2/4p3/8/8/8 w - - 0 1", WHITE_TO_MOVE, "e4", 254, 0},
        {"the king next to its path stops it first", "7k/8/8/8/4p3/3K4/8/8 w - - 0 1", WHITE_TO_MOVE, "e4", 0, 0},
        {"it takes onto the 1st rank undefended", "7k/8/8/8/8/8/4p3/3N3K b - - 0 1", BLACK_TO_MOVE, "e2", 1, 0},
        {"the rook covers the capture and the path", "7k/8/8/8/8/8/4p3/3N2RK b - - 0 1", BLACK_TO_MOVE, "e2", 0, 0},
        {"a lone undefended knight in the way is marked", "7k/8/8/4p3/8/8/4N3/7K b - - 0 1", BLACK_TO_MOVE, "e5",
         0, 1},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, c.plies);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        const uint8_t pawn = Sq(c.pawn);
        uint8_t marked = 0;
        EXPECT_EQ(c.expected, TestRunningBlackPawn(*root, FileOf(pawn), RankOf(pawn), &marked)) << c.what;
        EXPECT_EQ(c.marked, marked) << c.what;
        EXPECT_EQ(c.expected, TestRunningBlackPawn(*root, FileOf(pawn), RankOf(pawn), nullptr)) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

TEST(RunningBlackPawn, FirstWhiteAttacker)
{
    const struct {
        const char* fen;
        const char* target;
        int expected; // the square written, -1: none
    } cases[] = {
        {"7k/8/8/8/8/3P1P2/8/K7 w - - 0 1", "e4", Sq("d3")},          // the lower-left pawn first
        {"7k/8/8/8/8/5N2/8/K5B1 w - - 0 1", "e5", Sq("f3")},          // a knight before a bishop
        {"7k/8/8/8/8/8/8/K3R3 w - - 0 1", "e5", Sq("e1")},
        {"7k/8/8/8/8/8/8/K3R3 w - - 0 1", "d5", -1},
        {"4r2k/8/8/8/4N3/8/8/4K3 w - - 0 1", "d6", Sq("e4") + 64},   // the pinned knight carries the mark
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, WHITE_TO_MOVE);
        uint8_t out = 0;
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(c.expected >= 0, FindWhiteAttackerOfSquare(*root, FileOf(t), RankOf(t), out)) << c.fen;
        if (c.expected >= 0) {
            EXPECT_EQ(c.expected, out) << c.fen;
        }
    }
}

} // namespace
