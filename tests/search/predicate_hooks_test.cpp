// The position predicates reach the searches' short mate tests and safe-check test through the hook table; the
// searches install them.
#include <gtest/gtest.h>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_hooks.h"
#include "search/predicate_hooks.h"

namespace {

// The queen a1 has many safe quiet moves but no safe check (Qxg7+ is retaken): the searches' safe-check test says
// it cannot move in the sense of the cut tests; without a stack the simple move test still stands in. With a free
// check along the 8th rank it can.
TEST(PredicateHooks, QueenMoveAsksTheSafeCheckTest)
{
    InstallPredicateHooks();
    TTestRoot trapped("6rk/6pp/8/8/8/8/8/Q1K5 w - - 0 1");
    EXPECT_FALSE(CanWhiteQueenMove(*trapped));
    EXPECT_TRUE(CanWhiteQueenMove(PositionFromFen("6rk/6pp/8/8/8/8/8/Q1K5 w - - 0 1")));
    TTestRoot free("7k/6pp/8/8/8/8/8/Q1K5 w - - 0 1");
    EXPECT_TRUE(CanWhiteQueenMove(*free)); // Qa8+
}

// The relocation test with the White king in check from the moved piece, which White can take, asks the mate in
// three: the rook h2 put on c2 checks the king c1, which takes it; queen and rook then mate the king a8 in time.
TEST(PredicateHooks, RelocationCheckAsksMateInThree)
{
    InstallPredicateHooks();
    TTestRoot root("k7/8/4Q3/8/8/8/7r/2K4R w - - 0 1", TPlies{5, 5});
    EXPECT_TRUE(HasShortMateAfterRelocatingPiece(*root, 7, 1, 2, 1));
    const TSearchHooks saved = SearchHooks;
    SearchHooks.m_pfnHasWhiteMateInThree = nullptr;
    EXPECT_FALSE(HasShortMateAfterRelocatingPiece(*root, 7, 1, 2, 1));
    SearchHooks = saved;
}

} // namespace
