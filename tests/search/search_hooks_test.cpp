// The core's hook table is filled by the searches at start-up, so the make-move routines' endgame verdicts reach
// the real mate tests.
#include <gtest/gtest.h>

#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "common/test_position.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"

namespace {

// Black's capture on a3 leaves White king and two knights against king and queen, the Black king on the edge.
uint8_t PlayQueenCapture(const char* whiteKing)
{
    TTestRoot root(MakePosition({{whiteKing, WK}, {"f6", WN}, {"e5", WN}, {"a3", WP}, {"h8", BK}, {"b4", BQ}}, 8));
    TChessboard* child = ChildSlot(*root);
    *child = *root;
    child->m_pParent = &*root;
    TMove capture = MakeMove(Sq("b4"), Sq("a3"));
    return child->MakeBlackMove(&capture, false);
}

// Black's rook takes the bishop a7 next to its king a8: White king and two knights against king and rook.
uint8_t PlayRookCapture(const char* whiteKing, TChessboard* copyOut)
{
    TTestRoot root(MakePosition({{whiteKing, WK}, {"d5", WN}, {"g1", WN}, {"a7", WB}, {"a8", BK}, {"a1", BR}}, 8));
    TChessboard* child = ChildSlot(*root);
    *child = *root;
    child->m_pParent = &*root;
    TMove capture = MakeMove(Sq("a1"), Sq("a7"));
    const uint8_t result = child->MakeBlackMove(&capture, false);
    if (copyOut != nullptr && result == 1)
        *copyOut = *child;
    return result;
}

TEST(SearchHooks, InstalledAtStartUp)
{
    EXPECT_EQ(SearchHooks.m_pfnHasWhiteMateInOne, &HasWhiteMateInOne);
    EXPECT_EQ(SearchHooks.m_pfnHasWhiteMateInTwo, &HasWhiteMateInTwo);
    EXPECT_EQ(SearchHooks.m_pfnAllBlackRepliesAllowMateInOne, &AllBlackRepliesAllowMateInOne);
    InstallSearchHooks(); // harmless again
    EXPECT_EQ(SearchHooks.m_pfnHasWhiteMateInOne, &HasWhiteMateInOne);
}

TEST(SearchHooks, TwoKnightsAgainstAQueenNeedAMateInOne)
{
    EXPECT_EQ(PlayQueenCapture("f7"), 1);   // Ng6 mates (f7 covers g7 and g8, the knight f6 covers h7)
    EXPECT_EQ(PlayQueenCapture("d7"), 255); // no mate in one: White can no longer mate
}

TEST(SearchHooks, TwoKnightsAgainstARookNeedAMateInTwo)
{
    TChessboard made;
    EXPECT_EQ(PlayRookCapture("c8", &made), 1); // Nb6 mates: the rook a7 blocks its own king
    EXPECT_NE(made.m_wStateFlags & SF_MINOR_ENDING, 0);
    EXPECT_EQ(PlayRookCapture("h1", nullptr), 255);
}

} // namespace
