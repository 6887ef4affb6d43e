#include <gtest/gtest.h>

#include "core/rules/special_heuristics.h"
#include "common/test_position.h"

namespace {

// Copy-make with the mate tests' maker onto a local child (no search context needed for these cases).
struct TTry {
    TChessboard child;
    TMove move;
    bool made;

    TTry(const TChessboard& parent, const char* from, const char* to, uint8_t kind = 0, int8_t extra = 5)
    {
        child = parent;
        child.m_pParent = const_cast<TChessboard*>(&parent);
        move = MakeMove(Sq(from), Sq(to), kind);
        move.extra = extra;
        made = child.MakeWhiteMoveForMateTest(&move);
    }
};

TEST(MateTestMoveMaker, KingCannotStepAlongTheCheckingLine)
{
    TChessboard position = MakePosition({{"e4", WK}, {"a4", BR}, {"h8", BK}});
    EXPECT_FALSE(TTry(position, "e4", "f4").made); // attacked through the king's old square
    EXPECT_TRUE(TTry(position, "e4", "e3").made);
}

TEST(MateTestMoveMaker, SquareColourModesRefuseTheDoubleStep)
{
    TChessboard position = MakePosition({{"e1", WK}, {"e2", WP}, {"h8", BK}});
    position.m_byRestrictionMode = 1; // light squares: odd file + rank
    EXPECT_FALSE(TTry(position, "e2", "e4").made); // e4 is light, but a double step
    EXPECT_FALSE(TTry(position, "e2", "e3").made); // e3 is dark
    position.m_byRestrictionMode = 2;
    EXPECT_TRUE(TTry(position, "e2", "e3").made);
}

TEST(MateTestMoveMaker, BareBlackKingAgainstHopelessMaterial)
{
    TChessboard lone = MakePosition({{"g1", WK}, {"c4", WB}, {"h8", BK}, {"f7", BP}});
    EXPECT_FALSE(TTry(lone, "c4", "f7").made);
    TChessboard withPawn = MakePosition({{"g1", WK}, {"c4", WB}, {"a2", WP}, {"h8", BK}, {"f7", BP}});
    TTry capture(withPawn, "c4", "f7");
    ASSERT_TRUE(capture.made);
    EXPECT_NE(capture.child.m_shSetupFlags & SETUP_BLACK_BARE_KING, 0);
    EXPECT_EQ(capture.child.m_byPieceCount[PC_BLACK_PAWNS], 0);
}

TEST(MateTestMoveMaker, CheckersAndTheFourthByte)
{
    // e7-e8=R checks along the rank and uncovers the c5 bishop: double check.
    TChessboard promotion = MakePosition({{"a1", WK}, {"e7", WP}, {"c5", WB}, {"f8", BK}});
    TTry rook(promotion, "e7", "e8", KIND_ROOK);
    ASSERT_TRUE(rook.made);
    EXPECT_EQ(rook.child.m_chBlackKingChecker, DOUBLE_CHECK);
    EXPECT_EQ(rook.child.m_board[Sq("e8")], WR);
    EXPECT_EQ(rook.move.extra, 0);
    EXPECT_EQ(rook.child.m_wPliesLeft, promotion.m_wPliesLeft - 1);

    // En passant through two vacated squares of the rank: a single check by the a5 rook.
    TChessboard root = MakePosition({{"a1", WK}, {"a5", WR}, {"b5", WP}, {"c7", BP}, {"h5", BK}}, 2);
    TChessboard afterDoubleStep = root;
    afterDoubleStep.m_pParent = &root;
    TMove doubleStep = MakeMove(Sq("c7"), Sq("c5"));
    ASSERT_EQ(afterDoubleStep.MakeBlackMoveForReplay(&doubleStep, false), 1);
    TTry enPassant(afterDoubleStep, "b5", "c6");
    ASSERT_TRUE(enPassant.made);
    EXPECT_EQ(enPassant.move.extra, 1);
    EXPECT_EQ(enPassant.child.m_lastMove.extra, 1);
    EXPECT_EQ(enPassant.child.m_chBlackKingChecker, static_cast<int8_t>(Sq("a5")));
    EXPECT_EQ(enPassant.child.m_board[Sq("c5")], EMPTY);
}

} // namespace
