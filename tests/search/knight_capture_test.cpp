// The knight-capture mate search: the mate-in-one shortcut, found mates confirmed by the brute-force oracle, the
// knight rule's retake test, Black nodes without replies, a stop, and the register probe and record.
#include <gtest/gtest.h>

#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "common/test_position.h"
#include "register/register_combined_map.h"
#include "register/temporary_register.h"
#include "search/knight_capture.h"
#include "search/mate_oracle.h"

namespace {

constexpr TMove SENTINEL{63, 63, 0, 0};

TEST(KnightCaptureSearch, MateInOneShortcutLeavesTheOutMove)
{
    struct Case {
        const char* what;
        const char* fen;
        int plies;
        uint16_t depth;
    } cases[] = {
        {"depth 1", "k7/8/1K6/8/8/8/8/7R w - - 0 1", 1, 1},
        {"kings two apart on the a-file, king on the edge", "8/8/8/8/8/K7/7R/k7 w - - 0 1", 3, 3},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {c.plies});
        TMove out = SENTINEL;
        EXPECT_EQ(SearchMateNodeCaptureKnight(*root, c.depth, out), 1) << c.what;
        EXPECT_TRUE(IsSameMove(out, SENTINEL)) << c.what;
    }
}

TEST(KnightCaptureSearch, FoundMateIsConfirmedByTheOracle)
{
    // White king c3 is two squares from a1 diagonally: no shortcut, the search writes the move (Qb2 mates).
    struct Case {
        const char* fen;
        int plies;
        uint16_t depth;
    } cases[] = {
        {"8/1Q6/8/8/8/2K5/8/k7 w - - 0 1", 3, 3},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 3, 3},
        {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 5, 5},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {c.plies});
        TMove out = SENTINEL;
        ASSERT_EQ(SearchMateNodeCaptureKnight(*root, c.depth, out), 1) << c.fen;
        ASSERT_FALSE(IsSameMove(out, SENTINEL)) << c.fen;
        TChessboard* slot = ChildSlot(*root);
        *slot = *root;
        slot->m_pParent = &*root;
        TMove move = out;
        ASSERT_NE(slot->MakeWhiteMoveForReplay(&move), 0) << c.fen;
        EXPECT_TRUE(mate_oracle::BlackLosesWithin(*slot, (c.depth - 1) / 2)) << c.fen;
    }
}

TEST(KnightCaptureSearch, NoMateWithinTheDepth)
{
    TTestRoot root("k7/8/8/8/8/8/8/K6R w - - 0 1", {3});
    ASSERT_FALSE(mate_oracle::WhiteMatesIn(*root, 2));
    TMove out = SENTINEL;
    EXPECT_EQ(SearchMateNodeCaptureKnight(*root, 3, out), 0);
    EXPECT_TRUE(IsSameMove(out, SENTINEL));
}

TEST(KnightCaptureSearch, StopMakesTheNodeLeaveWithoutAMate)
{
    TChessProblem problem;
    TTestRoot root("8/1Q6/8/8/8/2K5/8/k7 w - - 0 1", {3});
    root->m_pProblem = &problem;
    problem.PostStopToAll();
    TMove out = SENTINEL;
    EXPECT_EQ(SearchMateNodeCaptureKnight(*root, 3, out), 0);
    EXPECT_TRUE(IsSameMove(out, SENTINEL));
}

TEST(KnightCaptureSearch, BlackNodeWithoutReplies)
{
    TTestRoot mated("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", {2});
    EXPECT_TRUE(SearchRepliesCaptureKnight(*mated, 2));
    TTestRoot stalemate("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", {2});
    EXPECT_FALSE(SearchRepliesCaptureKnight(*stalemate, 2));
}

TEST(KnightCaptureSearch, RetakeOfTheCapturedKnight)
{
    // Positions right after White took a Black knight on e5 (Black to move).
    struct Case {
        const char* what;
        TPieceList pieces;
        bool unanswered;
    } cases[] = {
        // The rook on e1 defends e5, so only the pawn's retake decides.
        {"pawn d6 pinned on the d-file cannot take back",
         {{"a1", WK}, {"d1", WR}, {"e1", WR}, {"e5", WN}, {"d8", BK}, {"d6", BP}}, true},
        {"pawn d6 pinned on the diagonal through e5 takes back",
         {{"a1", WK}, {"e1", WR}, {"e5", WB}, {"c7", BK}, {"d6", BP}}, false},
        {"free pawn d6 takes back", {{"a1", WK}, {"e1", WR}, {"e5", WN}, {"h8", BK}, {"d6", BP}}, false},
        {"pinned pawn still attacks an undefended e5", {{"a1", WK}, {"d1", WR}, {"e5", WN}, {"d8", BK}, {"d6", BP}},
         false},
        {"attacked by a Black rook, not defended", {{"a1", WK}, {"e5", WN}, {"h8", BK}, {"e8", BR}}, false},
        {"attacked by a Black rook, defended", {{"a1", WK}, {"e1", WR}, {"e5", WN}, {"h8", BK}, {"e8", BR}}, true},
    };
    for (const Case& c : cases) {
        const TChessboard after = MakePosition(c.pieces, 2);
        EXPECT_EQ(IsUnansweredKnightCapture(after, Sq("e5")), c.unanswered) << c.what;
    }
}

TEST(KnightCaptureSearch, FailedPrecalculatedReadIsNoMate)
{
    EXPECT_EQ(InterpretPrecalculatedMateValue(-1, 9), 254);
    EXPECT_EQ(InterpretPrecalculatedMateValue(0, 9), 0);
    EXPECT_EQ(InterpretPrecalculatedMateValue(9, 9), 1);
    EXPECT_EQ(InterpretPrecalculatedMateValue(11, 9), 0);
}

// A deep problem with a real register: results are recorded from 10 plies at the root on, and probed below it.
class KnightCaptureRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_register.SetBucketCount(1024, true);
        m_problem.m_pTemporaryRegister = &m_register;
    }
    TAggregatedTemporaryChessboardRegister m_register;
    TChessProblem m_problem;
};

TEST_F(KnightCaptureRegisterTest, RecordsOnlyOnDeepProblems)
{
    {
        TTestRoot shallow("8/1Q6/8/8/8/2K5/8/k7 w - - 0 1", {3, 9});
        shallow->m_pProblem = &m_problem;
        TMove out = SENTINEL;
        EXPECT_EQ(SearchMateNodeCaptureKnight(*shallow, 3, out), 1);
        EXPECT_EQ(m_register.GetTableCount(), 0u);
    }
    TTestRoot deep("8/1Q6/8/8/8/2K5/8/k7 w - - 0 1", {3, 11});
    deep->m_pProblem = &m_problem;
    TMove out = SENTINEL;
    EXPECT_EQ(SearchMateNodeCaptureKnight(*deep, 3, out), 1);
    EXPECT_EQ(m_register.GetTableCount(), 1u);
    // The recorded mate answers the next probe at once (no move written).
    TMove again = SENTINEL;
    EXPECT_EQ(SearchMateNodeCaptureKnight(*deep, 3, again), 1);
    EXPECT_TRUE(IsSameMove(again, SENTINEL));
}

TEST_F(KnightCaptureRegisterTest, MarkerBishopIsTakenOffAfterTheProbe)
{
    TTestRoot deep("8/1Q6/8/8/8/2K5/8/k7 w - - 0 1", {3, 11});
    deep->m_pProblem = &m_problem;
    deep->m_byRestrictionMode = 1; // marker on b1, d1, ... (a1 side: odd squares)
    const TChessboard before = *deep;
    TMove out = SENTINEL;
    SearchMateNodeCaptureKnight(*deep, 3, out);
    EXPECT_EQ(std::memcmp(deep->m_board, before.m_board, 64), 0);
}

} // namespace
