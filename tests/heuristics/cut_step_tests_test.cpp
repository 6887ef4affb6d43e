// The cut test's small exact tests on table positions.
#include <gtest/gtest.h>

#include "../core/generation_fixtures.h"
#include "common/test_position.h"
#include "heuristics/cut_step_tests.h"

namespace {

TEST(CutStepTests, BlackReplyShortage)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"mated", "R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", 1},
        {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
        {"one king step", "7k/8/5K2/8/8/8/8/6R1 b - - 0 1", 1},
        {"two pawn moves, the king boxed on the edge", "k1K5/p7/8/8/8/8/8/8 b - - 0 1", 2},
        {"many moves", "k7/8/8/8/8/8/8/7K b - - 0 1", 0},
    };
    for (const auto& c : cases) {
        TChessboard p = PositionFromFen(c.fen, {4, 5});
        EXPECT_EQ(c.expected, ClassifyBlackReplyShortage(p)) << c.what;
    }
}

TEST(CutStepTests, PieceFromBlackPawn)
{
    const TChessboard root = PositionFromFen("k7/8/8/8/8/8/2p5/7K b - - 0 1", {6, 6});
    const TChessboard promoted = PlayText(root, "c2c1q");
    const TChessboard white = PlayText(promoted, "h1h2");
    const TChessboard moved = PlayText(white, "c1c5");
    EXPECT_TRUE(IsPieceFromBlackPawn(moved, Sq("c5")));
    EXPECT_TRUE(IsPieceFromBlackPawn(promoted, Sq("c1")));
    EXPECT_FALSE(IsPieceFromBlackPawn(moved, Sq("a8")));
    EXPECT_FALSE(IsPieceFromBlackPawn(root, Sq("c2"))); // at the root the line is not followed
}

TEST(CutStepTests, EighthRankSquare)
{
    EXPECT_TRUE(IsEighthRankSquareSafeForWhite(PositionFromFen("7k/8/8/8/8/8/8/4K3 w - - 0 1"), 4));
    EXPECT_FALSE(IsEighthRankSquareSafeForWhite(PositionFromFen("3r3k/8/8/8/8/8/8/4K3 w - - 0 1"), 4));
    EXPECT_TRUE(IsEighthRankSquareSafeForWhite(PositionFromFen("3r3k/8/8/8/8/8/8/3RK3 w - - 0 1"), 4));
    // A rook with a queen behind it: two guards.
    EXPECT_FALSE(IsEighthRankSquareSafeForWhite(PositionFromFen("2qr3k/8/8/8/8/8/8/3RK3 w - - 0 1"), 4));
}

TEST(CutStepTests, BlackInterpositions)
{
    // A check along the first rank: the c2 pawn steps onto c1 with its four promotions.
    const TChessboard p = PositionFromFen("8/8/8/8/8/8/2p5/R3k2K b - - 0 1", {4, 5});
    TMove moves[7 * 17];
    const int n = GenerateBlackInterpositions(p, Sq("a1"), Sq("e1"), moves);
    ASSERT_EQ(4, n);
    const uint8_t kinds[] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Sq("c1"), moves[i].to);
        EXPECT_EQ(kinds[i], moves[i].PromotionKind());
    }
}

} // namespace
