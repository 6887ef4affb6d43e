#include <gtest/gtest.h>

#include <cstring>

#include "problems/board_definition.h"
#include "problems/problem_editing.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

namespace {

std::unique_ptr<TChessProblem> Problem(const std::string& text)
{
    std::string error;
    auto problem = ParseEntry(text, error);
    EXPECT_NE(problem, nullptr) << error;
    return problem;
}

} // namespace

TEST(ProblemEditingTest, TransformationsRepeatedUntilTheyRestoreTheBoard)
{
    auto problem = Problem("1 #2 { D: Study\nFEN: r3k2r/1p6/8/2N5/8/8/P6P/R3K2Q }");
    uint8_t original[64];
    std::memcpy(original, problem->m_pRoot->m_board, 64);

    RotateBoard(*problem);
    EXPECT_EQ(problem->m_pRoot->m_board[Square(0, 7)], WR); // a1 went to a8
    EXPECT_EQ(problem->m_wsDescription, L"Rotated 90°: Study");
    RotateBoard(*problem);
    EXPECT_EQ(problem->m_wsDescription, L"Rotated 180°: Study");
    RotateBoard(*problem);
    EXPECT_EQ(problem->m_wsDescription, L"Rotated 270°: Study");
    RotateBoard(*problem);
    EXPECT_EQ(problem->m_wsDescription, L"Study");
    EXPECT_EQ(std::memcmp(problem->m_pRoot->m_board, original, 64), 0);

    SwapColours(*problem);
    EXPECT_EQ(problem->m_pRoot->m_board[Square(0, 7)], BR);
    SwapColours(*problem);
    EXPECT_EQ(std::memcmp(problem->m_pRoot->m_board, original, 64), 0);
    EXPECT_EQ(problem->m_wsDescription, L"B&Wh.swapped: B&Wh.swapped: Study");
    EXPECT_EQ(problem->m_pRoot->WhiteKingSquare(), Square(4, 0)); // the derived fields follow

    auto centre = Problem("1 #2 { FEN: 8/3k4/8/3N4/8/3K4/8/8 }");
    std::memcpy(original, centre->m_pRoot->m_board, 64);
    for (const auto& [there, back] : {std::pair{1, -1}, std::pair{-1, 1}, std::pair{8, -8}, std::pair{-8, 8}}) {
        ShiftBoard(*centre, there);
        ShiftBoard(*centre, back);
        EXPECT_EQ(std::memcmp(centre->m_pRoot->m_board, original, 64), 0) << there;
    }
    ShiftBoard(*problem, 1);
    EXPECT_EQ(problem->m_pRoot->GetFEN(true), "1r3k2/2p5/8/3N4/8/8/1P6/1R3K2");
    ShiftBoard(*problem, -8);
    EXPECT_EQ(problem->m_pRoot->GetFEN(true), "8/1r3k2/2p5/8/3N4/8/8/1P6");

    RotateBoard(*problem);
    problem->m_wsDescription = L"Rotated 45°: Study";
    RotateBoard(*problem);
    EXPECT_EQ(problem->m_wsDescription, L"Rotated 90°: Rotated 45°: Study");
}

TEST(ProblemEditingTest, VariantViewsAlongTheDisplayedLine)
{
    auto game = Problem("1 //!VARIANTS\n//!{V} e2-e4 e7-e5\n//!{W} e2-e4 c7-c5\n//!{Main variant} e2-e4 e7-e5 Ng1-f3\n"
                        "{ FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR MOVES: e2-e4 }");
    const TChessboard& afterE4 = *game->m_pDisplayed;

    TVariantBranchMap leaving, reached;
    TVariantContinuationMap next;
    GetVariantContinuations(*game, afterE4, leaving, reached, next);
    EXPECT_TRUE(leaving.empty());
    EXPECT_EQ(next, (TVariantContinuationMap{{"c7-c5", {L"W"}}, {"e7-e5", {L"Main variant", L"V"}}}));

    // One move further along e5: W leaves the line after e4.
    TMoveList none;
    const TVariant* best = nullptr;
    EXPECT_EQ(FindBestMatchingVariant(*game, afterE4, none, best), 1);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->m_name, L"Main variant"); // the first of the three in name order
    EXPECT_EQ(MatchMainVariant(*game, afterE4, none), 1);
    TMoveList more; // records are taken from the last to the first: e5, then Nf3
    more.Add(MakeMove(Square(6, 0), Square(5, 2)));
    more.Add(MakeMove(Square(4, 6), Square(4, 4)));
    EXPECT_EQ(MatchMainVariant(*game, afterE4, more), 3);
    EXPECT_FALSE(IsDisplayedAtMainVariantEnd(*game));

    auto longer = Problem("1 //!VARIANTS\n//!{V} e2-e4 e7-e5\n//!{W} e2-e4 c7-c5\n"
                          "{ FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR MOVES: e2-e4 e7-e5 }");
    const TChessboard& afterE5 = *longer->m_pDisplayed;
    GetVariantContinuations(*longer, afterE5, leaving, reached, next);
    const TChessboard* position = afterE5.m_pParent; // after e4
    EXPECT_EQ(reached.at(position), (std::set<std::wstring>{L"V", L"W"}));
    EXPECT_EQ(leaving.at(position), (std::set<std::wstring>{L"W"}));
    EXPECT_TRUE(next.empty());
}

TEST(ProblemEditingTest, AnalysedPositionTextAndSamePosition)
{
    uint8_t board[64] = {};
    board[Square(0, 0)] = WK;
    board[Square(2, 0)] = BK;
    const std::wstring text = ProblemTextOfAnalysedPosition(board, 3, 4, L"Study");
    EXPECT_EQ(text, L"#3\n{  Description: After 2* move(s): Study\n  FEN: 8/8/8/8/8/8/8/K1k5\n}");

    TProblemCollection collection;
    for (const auto& [id, entry] : {std::pair{1u, "1 #2 { D: one\nFEN: k7/8/8/8/8/8/8/K7 }"},
                                    std::pair{2u, "2 #3 { D: two\nFEN: 7k/8/8/8/8/8/8/K7 }"},
                                    std::pair{3u, "3 #4 { D: three\nFEN: k7/8/8/8/8/8/8/K7 }"}})
        collection.m_mapProblems[id] = Problem(entry);
    EXPECT_EQ(FindSamePositionText(collection, 3), L"1. #2 one");
    EXPECT_EQ(FindSamePositionText(collection, 2), L"");
}
