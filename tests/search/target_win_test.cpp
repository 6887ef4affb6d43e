// The target win search of the queen-against-rook ending: its Black node, the ordering of White's moves, the
// iterative driver and the small win tests; and the queen-check limit test's cases settled without its search.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "register/temporary_register.h"
#include "search/queen_check_limit.h"
#include "search/target_win.h"

namespace {

TEST(TargetWinSearch, BlackNodeAndDriver)
{
    TTestRoot mate("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_TRUE(SearchTargetWinBlackReplies(*mate, 2));
    TTestRoot stalemate("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(SearchTargetWinBlackReplies(*stalemate, 2));

    // The rook hangs to the queen at once: a win at depth 1; a queen that Black would take back wins nothing.
    TTestRoot hanging("r3k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    TMove out{};
    EXPECT_EQ(FindTargetWinIteratively(*hanging, out, 3), 1);
    TTestRoot noQueen("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(FindTargetWinIteratively(*noQueen, out, 3), 0);

    // A stop command for all threads ends every White node.
    TChessProblem problem;
    problem.m_byCommand.store(CMD_STOP);
    hanging->m_pProblem = &problem;
    EXPECT_EQ(FindTargetWinIteratively(*hanging, out, 3), 0);
}

TEST(TargetWinSearch, WhiteMoveOrdering)
{
    // Qh7-b7 mates (-128 first); Qh7xc2 takes the rook and the queen stays safe (-64); an illegal move last.
    TTestRoot root("k7/7Q/1K6/8/8/8/2r5/8 w - - 0 1");
    TMove moves[3] = {MakeMove(Sq("h7"), Sq("c2")), MakeMove(Sq("b6"), Sq("a7")), MakeMove(Sq("h7"), Sq("b7"))};
    for (TMove& m : moves)
        m.extra = 0;
    const TChessboard before = *root;
    EXPECT_EQ(OrderWhiteMovesForTargetWin(*root, moves, 3), 2);
    EXPECT_EQ(0, std::memcmp(&*root, &before, sizeof(TChessboard)));
    EXPECT_EQ(moves[0].to, Sq("b7"));
    EXPECT_EQ(moves[0].extra, -128);
    EXPECT_EQ(moves[1].to, Sq("c2"));
    EXPECT_EQ(moves[1].extra, -64);
    EXPECT_EQ(moves[2].extra, 127) << "the White king cannot step next to the Black king";
}

TEST(TargetWinSearch, PawnPushesOntoTheTarget)
{
    TTestRoot root("k7/8/1p6/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(CanBlackPawnPushToAttackSquare(*root, Sq("a4")));
    EXPECT_TRUE(CanBlackPawnPushToAttackSquare(*root, Sq("c4")));
    EXPECT_FALSE(CanBlackPawnPushToAttackSquare(*root, Sq("d4")));
    EXPECT_FALSE(CanBlackPawnPushToAttackSquare(*root, Sq("a6"))) << "above the 5th rank";
}

TEST(QueenCheckLimit, SettledWithoutTheSearch)
{
    // No Black queen: off. Black's material far below White's with two officers: off.
    TTestRoot noQueen("7k/6pp/8/8/8/8/8/K5R1 w - - 0 1");
    EXPECT_FALSE(ShouldKeepBlackQueenCheckLimit(*noQueen));
    TTestRoot outgunned("2q3nk/6pp/8/8/8/8/8/KQQQ2R1 w - - 0 1");
    EXPECT_FALSE(ShouldKeepBlackQueenCheckLimit(*outgunned));
    // With 16 plies or fewer, or a Black king with two flights, the limit stays without a search.
    TTestRoot shallow("2q4k/6pp/8/8/8/8/8/K5R1 w - - 0 1", {15, 15});
    EXPECT_TRUE(ShouldKeepBlackQueenCheckLimit(*shallow));
    TTestRoot free("2q5/8/6k1/8/8/8/8/K5R1 w - - 0 1");
    EXPECT_TRUE(ShouldKeepBlackQueenCheckLimit(*free));
    // A shut-in king but no White piece within two squares of it: the limit stays.
    TTestRoot alone("q6k/6pp/8/8/8/8/P3R3/K3R3 w - - 0 1");
    EXPECT_TRUE(ShouldKeepBlackQueenCheckLimit(*alone));
}

TEST(QueenCheckLimit, PrivateSearchFindsTheBackRankMate)
{
    // Re8+ Qxe8 Rxe8 mates: the private search finds it, so the limit goes off; the search wrote into a register
    // of its own and the problem's register is back in place, untouched. The knight near the Black king keeps the
    // test from answering before the search (with no White piece near the king the limit stays at once).
    TChessProblem problem;
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(1024, true);
    problem.m_pTemporaryRegister = &reg;
    TTestRoot root("q6k/6pp/5N2/8/8/8/P3R3/K3R3 w - - 0 1");
    root->m_pProblem = &problem;
    const TChessboard before = *root;
    EXPECT_FALSE(ShouldKeepBlackQueenCheckLimit(*root));
    EXPECT_EQ(problem.m_pTemporaryRegister, &reg);
    EXPECT_EQ(reg.GetTableCount(), 0u);
    EXPECT_EQ(0, std::memcmp(&*root, &before, sizeof(TChessboard)));
}

} // namespace
