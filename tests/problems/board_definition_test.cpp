#include <gtest/gtest.h>

#include "core/texts/text_utils.h"
#include "problems/board_definition.h"
#include "problems/sort_indications.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

TEST(BoardDefinitionTest, TextOfTheStartPositionReadsBackIntoTheSameProblem)
{
    std::string error;
    auto source = ParseEntry("1 #3\n//#TAGS\n//#sea snake\n//!VARIANTS\n//!{Main variant} Qd1-d8[mate] Ka8-a7\n"
                             "//@SortIndications: 1.Qd1-d8; Kb1\n{ D: Zadanie próbne\nFEN: k7/8/8/8/8/8/8/K2Q4 }",
                             error);
    ASSERT_NE(source, nullptr) << error;
    const std::wstring text = ProblemToText(*source->m_pRoot);
    EXPECT_EQ(text, L"#3\n//#TAGS\n//#sea snake\n//!VARIANTS\n//!{Main variant} Qd1-d8[mate] Ka8-a7\n"
                    L"//!ENDVARIANTS\n//@SortIndications: Kb1; 1.Qd1-d8\n"
                    L"{  Description: Zadanie próbne\n  FEN: k7/8/8/8/8/8/8/K2Q4\n}");

    TChessProblem target;
    const std::wstring description = ParseChessboardDefinition(*target.m_pRoot, WideToUtf8(text));
    EXPECT_EQ(description, L"Zadanie próbne");
    EXPECT_EQ(target.m_pRoot->GetFEN(true), "k7/8/8/8/8/8/8/K2Q4");
    EXPECT_EQ(target.m_nStipulationPlies, 5);
    EXPECT_EQ(target.m_setTags, source->m_setTags);
    ASSERT_EQ(target.m_mapVariants.size(), 1u);
    EXPECT_EQ(target.m_mapVariants.begin()->second.m_moves[0].m_comment, L"mate");
    EXPECT_EQ(SortIndicationsToText(target.m_FileSortIndications), "Kb1; 1.Qd1-d8");
}

TEST(BoardDefinitionTest, HeaderAwayFromTheStartPosition)
{
    std::string error;
    auto game = ParseEntry("1 { D: Moremover\nFEN: 4k3/8/8/8/8/8/8/4K3 MOVES: Ke1-e2 Ke8-e7 Ke2-e3 }", error);
    ASSERT_NE(game, nullptr) << error;
    const TChessboard& third = *game->m_pDisplayed;
    const TChessboard& second = *third.m_pParent;
    EXPECT_NE(ProblemToText(second).find(L"{  Description: After 1 move(s): Moremover\n"), std::wstring::npos);
    EXPECT_NE(ProblemToText(third).find(L"{  Description: After 2* move(s): Moremover\n"), std::wstring::npos);
    game->m_wsDescription = L"Book: After 1* move(s): Moremover";
    EXPECT_NE(ProblemToText(second).find(L"{  Description: After 2* move(s): Moremover\n"), std::wstring::npos);
    game->m_wsDescription = std::wstring(600, L'x');
    const std::wstring text = ProblemToText(*game->m_pRoot);
    EXPECT_NE(text.find(L"Description: " + std::wstring(512, L'x') + L"\n"), std::wstring::npos);
}

TEST(BoardDefinitionTest, FailuresLeaveThePositionAndProblemAsTheyWere)
{
    TChessProblem problem;
    TChessboard& root = *problem.m_pRoot;
    std::string error;
    ParseChessboardDefinition(root, "#2 { FEN: 8/8/8/8/8/8/8/K1k5 }");
    EXPECT_EQ(root.m_board[Square(0, 0)], WK);
    EXPECT_EQ(root.m_board[Square(2, 0)], BK);
    problem.m_setTags = {L"kept"};
    const TChessboard before = root;

    struct TCase {
        const char* m_pText;
        const char* m_pMessage;
    };
    const TCase cases[] = {
        {"2 { FEN: 8/8/8/8/8/8/8/K1k5 }", "Invalid chessboard definition"},
        {"#2 { W: Ke1 B: }", "Alphanumeric identifier expected. Found: }"},
        {"#2 { W: Ke1, Ke2 B: ke8 }", "no king"}, // two White kings: the validation's exception
        {"#2 //#TAGS\n//#new\n{ FEN: 8/8/8/8/8/8/8/K1k9 }", "Improper FEN code"},
        {"#2 { FEN: 8/8/8/8/8/8/8/K1k5", "Unexpected end of file."},
        {"#0 { FEN: 8/8/8/8/8/8/8/K1k5 }", "Invalid stipulation: #0 (the number of moves must be from 1 to 300)"},
        {"#2 { D: x }", "Invalid data"},
    };
    for (const TCase& c : cases) {
        std::string message = "no error";
        try {
            ParseChessboardDefinition(root, c.m_pText);
        } catch (const std::wstring& text) {
            message = WideToUtf8(text);
        } catch (const std::string& text) {
            message = text;
        } catch (const ChessException&) {
            message = "no king";
        }
        EXPECT_EQ(message, c.m_pMessage) << c.m_pText;
        EXPECT_EQ(std::memcmp(&root, &before, sizeof root), 0) << c.m_pText;
        EXPECT_EQ(problem.m_setTags, (std::set<std::wstring>{L"kept"})) << c.m_pText;
    }
}

TEST(BoardDefinitionTest, FenAndIdTexts)
{
    EXPECT_TRUE(IsValidFEN("8/8/8/8/8/8/8/K1k5 w - - 0 1"));
    EXPECT_FALSE(IsValidFEN("8/8/8/8/8/8/8/K1k4"));
    uint8_t board[64];
    EXPECT_FALSE(BoardFromIdText(board, "not an id!"));
}
