// Move statistics of a level, the smallest open counter of the root's first moves and the reply-map test.
#include <gtest/gtest.h>

#include "core/problem/problem_bookkeeping.h"
#include "common/test_position.h"

namespace {

TMoveStatisticsItem Item(const char* from, const char* to, int64_t nodes, uint32_t counter, uint8_t flag)
{
    return TMoveStatisticsItem{MoveToWord(MakeMove(Sq(from), Sq(to))), nodes, counter, flag};
}

TEST(MoveStatistics, FlagsTheChosenMoveWhenNoneIsMarked)
{
    struct Case {
        const char* what;
        std::vector<TMoveStatisticsItem> items;
        const char* chosenTo; // null: nothing flagged
    } cases[] = {
        {"most nodes after the first unflagged item",
         {Item("e2", "e4", 10, 5, 1), Item("d2", "d4", 7, 2, 0), Item("g1", "f3", 20, 3, 0)}, "f3"},
        {"few nodes, a clearly larger counter elsewhere",
         {Item("e2", "e4", 5, 0, 1), Item("d2", "d4", 20, 10, 1), Item("g1", "f3", 3, 90, 1)}, "f3"},
        {"few nodes, counter not clearly larger",
         {Item("e2", "e4", 5, 0, 1), Item("d2", "d4", 20, 40, 1), Item("g1", "f3", 3, 90, 1)}, "d4"},
        {"no nodes at all", {Item("e2", "e4", 0, 0, 0), Item("d2", "d4", 0, 0, 0)}, nullptr},
    };
    for (const Case& c : cases) {
        TChessProblem problem;
        {
            MoveStatistics statistics(&problem);
            statistics.m_items = c.items;
        }
        if (c.chosenTo == nullptr) {
            EXPECT_TRUE(problem.GetKeyMoves()->empty()) << c.what;
            continue;
        }
        ASSERT_EQ(problem.GetKeyMoves()->size(), 1u) << c.what;
        EXPECT_EQ((*problem.GetKeyMoves())[0].to, Sq(c.chosenTo)) << c.what;
        EXPECT_TRUE(problem.m_vMarkedMoveFlags[0]) << c.what;
        EXPECT_EQ(problem.GetMoveNodeMap()->size(), c.items.size()) << c.what;
    }
    // A problem with a marked move keeps its figures.
    TChessProblem problem;
    problem.SetMoveFlag(MakeMove(Sq("a2"), Sq("a3")), false);
    {
        MoveStatistics statistics(&problem);
        statistics.m_items = {Item("e2", "e4", 10, 5, 0)};
    }
    EXPECT_EQ(problem.GetKeyMoves()->size(), 1u);
    EXPECT_TRUE(problem.GetMoveNodeMap()->empty());
}

TEST(MinOpenMoveCount, SmallestCounterOfTheMovesStillCounting)
{
    TRootChessboard root;
    for (const char* to : {"e4", "d4", "f3"})
        root.m_firstMoves.Add(MakeMove(Sq("a1"), Sq(to)));
    root.m_vFirstMoveStates = {0x80, 0x00, 0x80};
    root.m_vFirstMoveCounters = {5, 1, 3};
    root.m_vFirstMoveSubCounters = {1, 0, 0};
    EXPECT_EQ(MinOpenMoveCount(root), 3);
    root.m_vFirstMoveStates = {0, 0, 0};
    EXPECT_EQ(MinOpenMoveCount(root), 255);
}

TEST(ReplyMap, ListedReplyToTheParentMove)
{
    TChessProblem problem; // comes with an empty reply map
    TReplyMapEntry entry{};
    entry.m_record.m_keyMove = MakeMove(Sq("d1"), Sq("d7"));
    entry.m_record.m_byCount = 2;
    entry.m_record.m_bySquares[0] = Sq("e8");
    entry.m_record.m_bySquares[1] = Sq("f6");
    (*problem.m_pReplyMap)[entry.m_record.m_keyMove] = entry;

    TChessboard parent = MakePosition({{"a1", WK}, {"e8", BK}}, 2);
    parent.m_pProblem = &problem;
    parent.m_lastMove = MakeMove(Sq("d1"), Sq("d7"));
    TChessboard child = parent;
    child.m_pParent = &parent;
    child.m_lastMove = MakeMove(Sq("f6"), Sq("d7"));
    EXPECT_TRUE(child.IsListedReplyToParentMove());
    child.m_lastMove = MakeMove(Sq("g6"), Sq("d7"));
    EXPECT_FALSE(child.IsListedReplyToParentMove());
    parent.m_lastMove = MakeMove(Sq("d1"), Sq("d6"));
    child.m_lastMove = MakeMove(Sq("f6"), Sq("d7"));
    EXPECT_FALSE(child.IsListedReplyToParentMove());
}

} // namespace
