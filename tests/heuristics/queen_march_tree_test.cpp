// The queen's lines of a White king march recorded as a move tree.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "heuristics/queen_march_tree.h"

TEST(QueenMarchTree, EndsOfTheSearch)
{
    // A White node standing on the target board succeeds at once, whatever the budget.
    TTestRoot atTarget("7k/8/8/8/8/8/8/K7 w - - 0 1", {1, 1});
    TMoveTree tree;
    EXPECT_TRUE(BuildQueenMarchTree(*atTarget, 1, tree, atTarget->m_board, 0, 0));
    EXPECT_TRUE(tree.empty());
    // A Black node with no budget fails; one without a legal move is answered.
    TTestRoot black("k7/8/1QK5/8/8/8/8/8 b - - 0 1", {4, 5});
    const TChessboard other = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE(BuildQueenMarchTree(*black, 0, tree, other.m_board, 0, 0));
    EXPECT_TRUE(BuildQueenMarchTree(*black, 2, tree, other.m_board, 0, 0));
    EXPECT_TRUE(tree.empty());
}

TEST(QueenMarchTree, QueenWinsOrFails)
{
    const TChessboard other = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    // Qxd5 takes the undefended Black queen.
    TTestRoot capture("7k/8/8/3q4/8/8/8/K2Q4 w - - 0 1", {3, 3});
    TMoveTree tree;
    EXPECT_TRUE(BuildQueenMarchTree(*capture, 3, tree, other.m_board, 0, 0));
    // Defended by the pawn it is no win; nothing else reaches the target: no node is left behind.
    TTestRoot defended("7k/8/4p3/3q4/8/8/8/K2Q4 w - - 0 1", {3, 3});
    const TChessboard before = *defended;
    EXPECT_FALSE(BuildQueenMarchTree(*defended, 3, tree, other.m_board, 0, 0));
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(0, std::memcmp(&before, &*defended, sizeof(TChessboard)));
    // Without a White queen nothing is tried.
    TTestRoot noQueen("7k/8/8/8/8/8/8/K2R4 w - - 0 1", {3, 3});
    EXPECT_FALSE(BuildQueenMarchTree(*noQueen, 3, tree, other.m_board, 0, 0));
}

TEST(QueenMarchTree, ProofTreeToTheTarget)
{
    // A queen move after which Black has no move (Qc8 mates, Qc7 stalemates: both end the line) is recorded alone.
    TTestRoot root("k7/8/K7/8/8/8/8/2Q5 w - - 0 1", {3, 3});
    TMoveTree tree;
    const TChessboard other = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    ASSERT_TRUE(BuildQueenMarchTree(*root, 3, tree, other.m_board, 0, 0));
    ASSERT_EQ(1u, tree.size());
    EXPECT_TRUE(tree[0].m_children.empty());
}
