// The problem search over a small collection: exact FEN, similarity levels, position ids, descriptions (plain and
// regular expressions), tags and stipulation; and the navigation among matches with its status texts.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/language_scope.h"
#include "core/rules/chessboard_id.h"
#include "platform/string_utils.h"
#include "problems/problem_file.h"
#include "ui/models/problem_search.h"

namespace {

class ProblemSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path file = std::filesystem::path(__FILE__).parent_path() / "search_fixture.cp";
        s_collection = new TProblemCollection;
        ReadProblemFile(file.wstring(), *s_collection, false);
    }
    static void TearDownTestSuite()
    {
        delete s_collection;
        s_collection = nullptr;
    }
    void SetUp() override
    {
        m_context.m_sLogDirectory = (std::filesystem::temp_directory_path() /
                                     ("oskavell_search_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
                                        .string();
        std::filesystem::create_directories(m_context.m_sLogDirectory);
    }
    void TearDown() override { std::filesystem::remove_all(m_context.m_sLogDirectory); }

    std::set<int32_t> Search(const TProblemSearchCriteria& criteria)
    {
        SearchProblems(*s_collection, criteria, m_results, m_context);
        return m_results.m_setMatches;
    }
    static TProblemSearchCriteria Text(const std::wstring& text)
    {
        TProblemSearchCriteria criteria;
        criteria.m_wsTextPattern = text;
        return criteria;
    }

    static TProblemCollection* s_collection;
    TLanguageScope m_english{1};
    TProblemSearchContext m_context;
    TProblemSearchResults m_results;
};
TProblemCollection* ProblemSearchTest::s_collection = nullptr;

TEST_F(ProblemSearchTest, OpenCriteriaMatchEveryProblem)
{
    EXPECT_EQ(Search(TProblemSearchCriteria()), (std::set<int32_t>{1, 2, 3, 5, 7}));
    EXPECT_TRUE(m_results.m_vCriteriaLines.empty());
}

TEST_F(ProblemSearchTest, ExactFenFindsEqualPlacementsOnly)
{
    // A full FEN is compared by its placement; no similarity level follows exact matches.
    EXPECT_EQ(Search(Text(L"8/Q7/8/8/8/8/8/2k1K2R w K - 0 1")), (std::set<int32_t>{1, 3}));
    EXPECT_EQ(m_results.m_bySimilarOnlyState, 0);
    TProblemSearchCriteria byCode;
    byCode.m_sFENCode = "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1";
    EXPECT_EQ(Search(byCode), (std::set<int32_t>{1, 3}));

    const std::string log = [&] {
        std::ifstream in(std::filesystem::path(m_context.m_sLogDirectory) / "SearchProblems.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(log, "1\n3\n");
}

TEST_F(ProblemSearchTest, SimilarityLevelFollowsAnEmptyExactScan)
{
    // Four pieces: level 0, then level 1. The rook on f1 is one move away from h1 and from g1.
    EXPECT_EQ(Search(Text(L"8/Q7/8/8/8/8/8/2k1KR2")), (std::set<int32_t>{1, 3, 5}));
    EXPECT_EQ(m_results.m_bySimilarOnlyState, 1);
    // Similar only: the equal placements are never matches.
    EXPECT_EQ(Search(SimilarPositionCriteria("8/Q7/8/8/8/8/8/2k1K2R")), (std::set<int32_t>{5}));
    EXPECT_EQ(m_results.m_vCriteriaLines.front(), L"Similar positions only");
}

TEST_F(ProblemSearchTest, FindSimilarPositionsCommand)
{
    TFindOutcome outcome = FindSimilarPositions(*s_collection, "8/Q7/8/8/8/8/8/2k1K2R", 1, m_results, m_context);
    EXPECT_EQ(outcome.m_target, 5);
    EXPECT_TRUE(outcome.m_vMessages.empty()); // the similar-only message waits for the next F3
    EXPECT_EQ(outcome.m_wsStatusText, L"Found similar problems: 1");
    EXPECT_EQ(FindProblem(m_results, 5, TFindDirection::Next, false).m_vMessages.front(), L"Only similar positions found");

    // No similar position: the no-match message lists the similar-only and the text lines.
    outcome = FindSimilarPositions(*s_collection, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 1, m_results, m_context);
    EXPECT_FALSE(outcome.m_target);
    ASSERT_EQ(m_results.m_vCriteriaLines.size(), 2u);
    EXPECT_EQ(m_results.m_vCriteriaLines[1],
              L"Search for problems by FEN or with description containing: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
}

TEST_F(ProblemSearchTest, PositionIdMatchesItsBoard)
{
    const TProblemCollection& collection = *s_collection;
    TChessboardId id;
    id.FromBoard(collection.m_mapProblems.at(2)->GetRoot()->m_board);
    EXPECT_EQ(Search(Text(ToWide(ToAlphanum6(id)))), (std::set<int32_t>{2}));
    // Fewer than 11 characters never unpack into 64 squares: searched as text.
    EXPECT_EQ(Search(Text(L"queen")), (std::set<int32_t>{7}));
}

TEST_F(ProblemSearchTest, DescriptionTextAndRegularExpressions)
{
    EXPECT_EQ(Search(Text(L"abc")), (std::set<int32_t>{1, 2}));
    TProblemSearchCriteria caseSensitive = Text(L"abc");
    caseSensitive.m_bCaseSensitive = true;
    EXPECT_EQ(Search(caseSensitive), (std::set<int32_t>{2}));
    EXPECT_TRUE(Search(Text(L"łÓDŹ")).empty()); // only a to z are folded

    TProblemSearchCriteria expression = Text(L"P\\d{7}");
    expression.m_bRegularExpression = true;
    EXPECT_EQ(Search(expression), (std::set<int32_t>{1}));
    const std::vector<std::wstring> lines = m_results.m_vCriteriaLines;

    TProblemSearchCriteria bad = Text(L"(");
    bad.m_bRegularExpression = true;
    EXPECT_TRUE(Search(bad).empty());
    EXPECT_TRUE(m_results.m_wsErrorText.starts_with(L"Illegal regular expression.\n\nError details:\n"));
    EXPECT_GT(m_results.m_wsErrorText.size(), std::wstring(L"Illegal regular expression.\n\nError details:\n").size());
    EXPECT_EQ(m_results.m_vCriteriaLines, lines); // the lines of the last finished search stay
}

TEST_F(ProblemSearchTest, TagsStipulationAndMaterial)
{
    TProblemSearchCriteria tags;
    tags.m_setTags = {L"castling"};
    EXPECT_EQ(Search(tags), (std::set<int32_t>{1}));

    TProblemSearchCriteria moves;
    moves.m_shMovesFrom = 3;
    moves.m_shMovesTo = 4;
    EXPECT_EQ(Search(moves), (std::set<int32_t>{2, 5}));
    EXPECT_EQ(m_results.m_vCriteriaLines.back(), L"Search by stipulation (num.of moves) : from #3 to #4");

    TProblemSearchCriteria pawns;
    pawns.m_material[MK_BLACK_PAWNS] = {1, 62};
    EXPECT_EQ(Search(pawns), (std::set<int32_t>{2}));
    TProblemSearchCriteria unsolved;
    unsolved.m_bUnsolvedOnly = true;
    EXPECT_EQ(Search(unsolved), (std::set<int32_t>{1, 2, 3, 5, 7})); // no stored solution in the database
    m_context.m_fnIsSolved = [](TChessProblem& problem) { return problem.m_nProblemId <= 3; };
    EXPECT_EQ(Search(unsolved), (std::set<int32_t>{5, 7}));
    m_context.m_fnIsSolved = nullptr;

    TProblemSearchCriteria pieces;
    pieces.m_material[MK_PIECES] = {4, 64};
    EXPECT_EQ(Search(pieces), (std::set<int32_t>{1, 2, 3, 5}));
}

TEST_F(ProblemSearchTest, StopKeepsWhatWasFoundAndHeuristicsAreRefused)
{
    std::atomic<bool> running{false};
    m_context.m_pRunning = &running;
    EXPECT_TRUE(Search(TProblemSearchCriteria()).empty());
    m_context.m_pRunning = nullptr;

    TProblemSearchCriteria heuristic;
    heuristic.m_dwHeuristic = 0x200;
    EXPECT_TRUE(Search(heuristic).empty());
    EXPECT_FALSE(m_results.m_wsErrorText.empty());
}

TEST(FindProblemTest, NavigatesAmongMatchesWithoutWrapping)
{
    TLanguageScope english(1);
    TProblemSearchResults results;
    results.m_setMatches = {3, 7, 9};
    results.m_vCriteriaLines = {L"line"};

    TFindOutcome next = FindProblem(results, 5, TFindDirection::Next, false);
    EXPECT_EQ(next.m_target, 7);
    EXPECT_EQ(next.m_wsStatusText, L"Problem 2 of 3 that match criteria");
    TFindOutcome previous = FindProblem(results, 5, TFindDirection::Previous, false);
    EXPECT_EQ(previous.m_target, 3);
    EXPECT_EQ(previous.m_wsStatusText, L"Problem 1 of 3 that match criteria");
    EXPECT_EQ(FindProblem(results, 7, TFindDirection::Next, false).m_target, 9);
    EXPECT_EQ(FindProblem(results, 7, TFindDirection::Previous, false).m_target, 3);

    TFindOutcome past = FindProblem(results, 9, TFindDirection::Next, false);
    EXPECT_FALSE(past.m_target);
    ASSERT_EQ(past.m_vMessages.size(), 1u);
    EXPECT_EQ(past.m_vMessages[0], L"No problem found that matches search criteria\n\nline\n");
    EXPECT_FALSE(FindProblem(results, 3, TFindDirection::Previous, false).m_target);

    TFindOutcome first = FindProblem(results, 9, TFindDirection::First, false);
    EXPECT_EQ(first.m_target, 3);
    EXPECT_EQ(first.m_wsStatusText,
              L"Found problems that match criteria: 3 (use F3/Shift+F3 to navigate to next/previous matching problem)");
    results.m_setMatches = {4};
    EXPECT_EQ(FindProblem(results, 9, TFindDirection::First, false).m_wsStatusText, L"Found problems that match criteria: 1");
}

TEST(FindProblemTest, SimilarOnlyMessageOnceAndErrorsEveryTime)
{
    TLanguageScope english(1);
    TProblemSearchResults results;
    results.m_setMatches = {3, 7};
    results.m_bySimilarOnlyState = 1;
    TFindOutcome first = FindProblem(results, 1, TFindDirection::First, true);
    EXPECT_TRUE(first.m_vMessages.empty());
    EXPECT_TRUE(first.m_wsStatusText.starts_with(L"Found similar problems: 2"));
    EXPECT_EQ(FindProblem(results, 3, TFindDirection::Next, false).m_vMessages,
              std::vector<std::wstring>{L"Only similar positions found"});
    EXPECT_TRUE(FindProblem(results, 7, TFindDirection::Previous, false).m_vMessages.empty());

    results.m_wsErrorText = L"error";
    for (int i = 0; i < 2; ++i) {
        TFindOutcome outcome = FindProblem(results, 3, TFindDirection::Next, false);
        EXPECT_FALSE(outcome.m_target);
        EXPECT_EQ(outcome.m_vMessages, std::vector<std::wstring>{L"error"});
    }
}

} // namespace
