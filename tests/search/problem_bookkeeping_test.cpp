// Preferred queen moves of the zugzwang-triangle heuristic and the stored-position moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "common/test_position.h"
#include "search/problem_bookkeeping.h"

namespace {

TZugzwangTriangle Triangle(const char* m, const char* t1, const char* t2, const char* q)
{
    TZugzwangTriangle record;
    std::memset(&record, 0, sizeof(record));
    record.m_byQueenSquares[0] = Sq(m);
    record.m_byQueenSquares[1] = Sq(t1);
    record.m_byQueenSquares[2] = Sq(t2);
    record.m_byQueenSquares[3] = Sq(q);
    return record;
}

TEST(PreferredQueenMoves, TwoQueensSwitchTheHeuristicOff)
{
    TTestRoot root("7K/8/8/4k3/3r4/2Q5/8/6Q1 w - - 0 1", {9});
    root->m_dwSpecialHeuristics = SH_ZUGZWANGTRIANGLES | SH_KEEPKINGONTHEEDGE;
    TMove out[2];
    EXPECT_EQ(GetPreferredQueenMoves(*root, out, Triangle("a1", "e1", "a5", "c3")), 0);
    EXPECT_EQ(root->m_dwSpecialHeuristics, static_cast<uint32_t>(SH_KEEPKINGONTHEEDGE));
}

TEST(PreferredQueenMoves, OffTheBaseSquareTheQueenGoesBackOrToTheMirror)
{
    const TZugzwangTriangle record = Triangle("a1", "e1", "a5", "c3");
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
    } cases[] = {
        {"7K/8/8/4k3/3r4/8/8/Q7 w - - 0 1", "a1", "c3"},
        {"7K/8/8/4k3/3r4/8/8/4Q3 w - - 0 1", "e1", "a1"},
    };
    for (const Case& c : cases) {
        TTestRoot root(c.fen, {9});
        TMove out[2];
        ASSERT_EQ(GetPreferredQueenMoves(*root, out, record), 1) << c.fen;
        EXPECT_TRUE(IsSameMove(out[0], MakeMove(Sq(c.from), Sq(c.to)))) << c.fen;
    }
    // The listed move comes to the front; the moves before it shift back.
    TTestRoot root("7K/8/8/4k3/3r4/8/8/Q7 w - - 0 1", {9});
    TMove moves[3] = {MakeMove(Sq("a1"), Sq("b1")), MakeMove(Sq("a1"), Sq("b2")), MakeMove(Sq("a1"), Sq("c3"))};
    MoveListedMovesToFront(*root, 3, moves, record);
    EXPECT_TRUE(IsSameMove(moves[0], MakeMove(Sq("a1"), Sq("c3"))));
    EXPECT_TRUE(IsSameMove(moves[1], MakeMove(Sq("a1"), Sq("b1"))));
    EXPECT_TRUE(IsSameMove(moves[2], MakeMove(Sq("a1"), Sq("b2"))));
}

TEST(StoredPositionMoves, NoneWithThirteenPliesOrFewer)
{
    TTestRoot root("7K/8/8/4k3/3r4/8/8/Q7 w - - 0 1", {13});
    TMove out[8];
    EXPECT_EQ(GetMovesTowardStoredPositions(*root, out), 0);
}

} // namespace
