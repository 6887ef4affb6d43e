#include <gtest/gtest.h>

#include "core/rules/move.h"
#include "core/rules/search_context.h"

TEST(MoveList, UniqueFlagComparesFromToAndPromotionKind)
{
    TMoveList list;
    list.m_bUnique = true;
    list.Add(MakeMove(52, 60, KIND_QUEEN));
    list.Add(MakeMove(52, 60, KIND_KNIGHT));
    list.Add(MakeMove(52, 60, KIND_QUEEN));
    TMove marked = MakeMove(52, 60, KIND_QUEEN | MOVE_MARK_CUT_TEST);
    marked.extra = 5;
    list.Add(marked);
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_THROW(list.At(2), std::out_of_range);
}

TEST(SquareList, SameSetAndUnion)
{
    TSquareList a{}, b{}, c{};
    a.AddUnique(0);
    a.AddUnique(9);
    b.AddUnique(9);
    b.AddUnique(0);
    EXPECT_TRUE(TSquareList::SameSet(a, b));
    c.AddUnique(0);
    EXPECT_FALSE(TSquareList::SameSet(c, a));
    TSquareList empty{};
    TSquareList::Union(empty, b);
    ASSERT_EQ(empty.m_byCount, 2);
    EXPECT_EQ(empty.m_bySquares[0], 9);
    EXPECT_EQ(empty.m_bySquares[1], 0);
}
