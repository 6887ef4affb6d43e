#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/text_utils.h"
#include "heuristics/predefined_heuristics.h"
#include "heuristics/predefined_variants.h"
#include "solving/progress_reports.h"
#include "solving/solving_driver.h"
#include "heuristics/start_position_check.h"
#include "solving/thread_utilities.h"
#include "solving/threat_search.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

namespace {

// A problem whose root is the FEN's position with the plies of a mate in `moves`.
struct TFenProblem {
    TChessProblem m_problem;
    TChessboard* m_pRoot;
    TFenProblem(const char* fen, int moves)
    {
        m_pRoot = m_problem.m_pRoot;
        LoadFen(*m_pRoot, fen);
        m_pRoot->m_pProblem = &m_problem;
        m_problem.SetMateInMoves(moves);
        CheckStartPosition(*m_pRoot, m_problem.m_nStipulationPlies, 1, nullptr);
    }
};

TMove Move(const char* from, const char* to, uint8_t kind = 0)
{
    return MakeMove(Square(from[0] - 'a', from[1] - '1'), Square(to[0] - 'a', to[1] - '1'), kind);
}

} // namespace

TEST(SolvingReports, SolvingTimeTexts)
{
    const struct {
        uint64_t ms;
        const char* text;
    } cases[] = {{45, "0.045"}, {12340, "12.34"}, {75600, "75.6"}, {612300, "612"}, {2000, "2"}, {0, "0"}, {1005, "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatSolvingTime(c.ms), c.text) << c.ms;
}

TEST(SolvingReports, RegressionLineAndModeText)
{
    EXPECT_EQ(SolvingModeText(1, 8), "SnglSolution, 8thrd(s)");
    EXPECT_EQ(SolvingModeText(6, 12), "AllSolutions,12thrd(s)");
    EXPECT_EQ(SolvingModeText(3, 1), " 1thrd(s)");
    TSolvingEnvironment environment;
    TFenProblem fixture("8/Q7/8/8/8/8/8/2k1K2R w - - 0 1", 2);
    TChessProblem& problem = fixture.m_problem;
    problem.m_nProblemId = 1920;
    problem.m_nSolveMode = SM_FIRST_KEY;
    problem.m_dwFileOptions = FO_SOLUTION;
    problem.m_ExpectedKeyMoves.Add(Move("a7", "f2"));
    TMoveList found;
    found.Add(Move("a7", "f2"));
    EXPECT_EQ(RegressionResultLine(problem, found, 1234, false, 8), "[SnglSolution, 8thrd(s)] Test #1920 M0 ok (1234 msec).\n");
    // Without an expected answer and variants: the found moves in long notation, or "No solution".
    problem.m_dwFileOptions = 0;
    found.Add(Move("h1", "h8"));
    EXPECT_EQ(RegressionResultLine(problem, found, 5, true, 1), "[SnglSolution, 1thrd(s)] Prob.#1920 M1 Qa7-f2, Rh1-h8 (5 msec).\n");
    EXPECT_EQ(RegressionResultLine(problem, TMoveList(), 5, false, 1), "[SnglSolution, 1thrd(s)] Prob.#1920 M0 No solution (5 msec).\n");
}

// A failed line of any length is written whole, with its line end: here the expected answers run to several
// kilobytes.
TEST(SolvingReports, LongRegressionLineIsWrittenWhole)
{
    TSolvingEnvironment environment;
    TFenProblem fixture("8/Q7/8/8/8/8/8/2k1K2R w - - 0 1", 2);
    TChessProblem& problem = fixture.m_problem;
    problem.m_nProblemId = 7;
    problem.m_nSolveMode = SM_FIRST_KEY;
    problem.m_dwFileOptions = FO_SOLUTION;
    for (int i = 0; i < 600; ++i)
        problem.m_ExpectedKeyMoves.Add(Move("a7", "a8"));
    TMoveList found;
    found.Add(Move("a7", "f2"));
    int8_t verdict = 1;
    const std::string line = RegressionResultLine(problem, found, 1, false, 1, &verdict);
    EXPECT_EQ(verdict, 0);
    ASSERT_GT(line.size(), 4096u);
    EXPECT_EQ(line.rfind("[SnglSolution, 1thrd(s)] Test #7 M0 failed:\n\tfound:\n\n1. a7-f2\n\tshould be:\n", 0), 0u);
    EXPECT_EQ(line.substr(line.size() - 11), "600. a7-a8\n");
}

// Marks after a move: mate with its quality, check, double check, stalemate; each text from the position.
TEST(SolvingReports, MoveTextsCarryCheckAndMateMarks)
{
    TSolvingEnvironment environment;
    const struct {
        const char* fen;
        TMove move;
        const char* text;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", Move("h1", "h8"), "Rh1-h8x"},
        {"k7/8/8/8/8/8/8/K6R w - - 0 1", Move("h1", "h8"), "Rh1-h8+"},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", Move("c1", "c7"), "Qc1-c7="},
        {"k7/8/8/8/N7/8/R7/K7 w - - 0 1", Move("a4", "b6"), "Na4-b6++"},
        {"k7/p7/1K6/8/8/8/8/1R6 w - - 0 1", Move("b1", "b2"), "Rb1-b2"},
    };
    for (const auto& c : cases) {
        TFenProblem fixture(c.fen, 2);
        TMoveList moves;
        moves.Add(c.move);
        EXPECT_EQ(MovesToText(moves, nullptr, *fixture.m_pRoot), ToWide(c.text)) << c.fen;
    }
}

TEST(SolvingReports, ThreatTextAndSolutionsSoFar)
{
    TThreatMap threats;
    threats[3] = {TReplyRecord{Move("a1", "a2"), "Ra1-a2"}, TReplyRecord{Move("b1", "b2"), "Rb1-b2"}};
    std::wstring text;
    GetThreatText(text, threats, true);
    EXPECT_EQ(text, L"; threat: Ra1-a2, Rb1-b2 (#2)");
    ReportSolutionsFoundSoFar(MoveToWord(Move("a7", "f2")), L"Qa7-f2", 77, nullptr);
    ReportSolutionsFoundSoFar(MoveToWord(Move("a7", "f2")), L"Qa7-f2", 77, nullptr);
    ReportSolutionsFoundSoFar(MoveToWord(Move("h1", "h8")), L"Rh1-h8", 77, nullptr);
    EXPECT_EQ(GetSolutionsFoundSoFarText(77), L"Solutions found so far: Qa7-f2, Rh1-h8");
    ReportSolutionsFoundSoFar(0, nullptr, 77, nullptr);
    EXPECT_EQ(GetSolutionsFoundSoFarText(77), L"");
}

// The threat after the key: none when the key mates; only the shortest length; the depth cut to the plies.
TEST(ThreatSearch, ShortestThreatsAfterThePass)
{
    TSolvingEnvironment environment;
    {
        TFenProblem fixture("k7/8/1K6/8/8/8/8/7R w - - 0 1", 2);
        TThreatMap threats;
        EXPECT_EQ(FindThreats(*fixture.m_pRoot, Move("h1", "h8"), threats), 0);
        EXPECT_TRUE(threats.empty());
    }
    {
        // After 1. Kb6-a6 White threatens Ne8-c7 mate at once (and a mate in two besides).
        TFenProblem fixture("k3N3/P7/1K5p/8/8/8/8/8 w - - 0 1", 3);
        TThreatMap threats;
        EXPECT_EQ(FindThreats(*fixture.m_pRoot, Move("b6", "a6"), threats), 1);
        ASSERT_EQ(threats.size(), 1u);
        EXPECT_EQ(threats.begin()->first, 1);
        EXPECT_EQ(threats.begin()->second[0].m_text, "Ne8-c7");
    }
}

TEST(StartPositionCheck, RefusesTheSideNotToMoveInCheck)
{
    TSolvingEnvironment environment;
    TChessProblem problem;
    TChessboard& root = *problem.m_pRoot;
    LoadFen(root, "2k5/8/8/8/8/8/8/2R1K3 w - - 0 1");
    root.m_pProblem = &problem;
    try {
        CheckStartPosition(root, 3, 1, nullptr);
        FAIL();
    } catch (const ChessException& error) {
        EXPECT_STREQ(error.what(), "Black king cannot be checked in the mate task starting postition.");
    }
    CheckStartPosition(root, 4, 1, nullptr); // Black to move: accepted
    EXPECT_EQ(root.m_wPliesAtRoot, 4);
    const uint8_t expected[10] = {3, 0, 2, 0, 1, 0, 3, 2, 1, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(problem.m_abStartChecks[i], expected[i]) << i;
    uint64_t counts[2] = {9, 9};
    CountPossibleRelaxations(root, counts, true);
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 0u);
}

TEST(ThreadUtilities, NumberedListsAndMateLengths)
{
    TMoveList moves;
    EXPECT_EQ(FormatNumbered(moves, true, nullptr), "\n");
    EXPECT_EQ(FormatNumbered(moves, false, nullptr), "");
    moves.Add(Move("e2", "e4"));
    moves.Add(Move("e7", "e8", KIND_QUEEN));
    EXPECT_EQ(FormatNumbered(moves, true, nullptr), "\n1. e2-e4\n2. e7-e8Q\n");
    const struct {
        std::set<uint16_t> depths;
        uint64_t count;
    } cases[] = {{{1, 3, 9}, 1}, {{2, 3}, 1}, {{1, 3, 5, 7}, 0}, {{}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CountLongMateLengths(c.depths), c.count);
    EXPECT_EQ(WStringDiffers(L"abc", L"abc"), 0);
    EXPECT_EQ(WStringDiffers(L"abc", L"ab"), 1);
}

TEST(PredefinedHeuristics, WordsChangeMaskOptionsAndDepth)
{
    const TChessboard empty(false);
    const uint8_t* noBoard = empty.m_board;
    const struct {
        std::set<std::string> words;
        uint32_t mask;
        int16_t depth;
        uint8_t strictEdge;
        uint8_t strictSurround;
    } cases[] = {
        {{"LFQMDepth(#4)"}, 0, 7, 0, 0},
        {{"LFQMDepth(#3)"}, 0, 5, 0, 0},
        {{"LFQMDepth(9)"}, 0, 9, 0, 0},
        {{"LFQMDepth(#0)"}, 0, -1, 0, 0},
        {{"LFQMDepth()"}, 0, -1, 0, 0},
        {{"AssertBKS(strict)", "DontLetKingMove"}, SH_KEEPKINGONTHEEDGE, -1, 1, 1},
        {{"AssertBKS", "AssertBKS(strict)"}, SH_ASSERTBLACKKINGSURROUNDED, -1, 0, 1},
        {{"ExtEdge"}, SH_KEEPKINGWITHINEXTEDGE, -1, 0, 0},
        {{"extedge", "ExtEdge+"}, 0, -1, 0, 0},
        {{"DontLetPromotedQueenMove"}, SH_DONTLETPROMOTEDQUEENMOVE, -1, 0, 0},
        {{"DontLetPromotedQueenMove NO"}, 0, -1, 0, 0},
        {{"DontLetPromotedQueenMove no"}, SH_DONTLETPROMOTEDQUEENMOVE, -1, 0, 0},
    };
    for (const auto& c : cases) {
        TPredefinedHeuristicsTarget target;
        ApplyPredefinedWords(c.words, noBoard, target);
        EXPECT_EQ(target.m_dwMask, c.mask) << *c.words.begin();
        EXPECT_EQ(target.m_shLFQMDepth, c.depth) << *c.words.begin();
        EXPECT_EQ(target.m_bStrictKeepKingOnTheEdge, c.strictEdge) << *c.words.begin();
        EXPECT_EQ(target.m_bStrictAssertBlackKingSurrounded, c.strictSurround) << *c.words.begin();
    }
    TPredefinedHeuristicsTarget safe;
    ApplyPredefinedWords({"sAFEmODE"}, noBoard, safe);
    EXPECT_EQ(safe.m_bSafeMode, 1);
}

TEST(PredefinedHeuristics, WatchedSquaresPawnsFirstAndErrors)
{
    TSolvingEnvironment environment;
    TFenProblem fixture("8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n w - - 0 1", 3);
    TPredefinedHeuristicsTarget target;
    ApplyPredefinedWords({"DLFU(h1,d5,e7)"}, fixture.m_pRoot->m_board, target);
    EXPECT_EQ(target.m_vWatchedSquares, (std::vector<uint8_t>{35, 52, 7}));
    EXPECT_EQ(target.m_dwMask, SH_DONTLETFIGUREUNBLOCK);
    TPredefinedHeuristicsTarget repeated;
    ApplyPredefinedWords({"DLFU(D5 d5,d5)"}, fixture.m_pRoot->m_board, repeated);
    EXPECT_EQ(repeated.m_vWatchedSquares, (std::vector<uint8_t>{35}));
    TPredefinedHeuristicsTarget none;
    ApplyPredefinedWords({"DLFU()"}, fixture.m_pRoot->m_board, none);
    EXPECT_EQ(none.m_dwMask, 0u);
    const struct {
        const char* word;
        const char* error;
    } errors[] = {{"DLFU(h9)", "Invalid square description at index 1: h9"}, {"DLFU(z1)", "Invalid square"}};
    for (const auto& e : errors) {
        TPredefinedHeuristicsTarget failing;
        try {
            ApplyPredefinedWords({e.word}, fixture.m_pRoot->m_board, failing);
            ADD_FAILURE() << e.word;
        } catch (const std::string& text) {
            EXPECT_EQ(text, e.error);
        }
    }
    // On the position: the table's words for its placement.
    ApplyPredefinedAdditionalHeuristics(*fixture.m_pRoot);
    EXPECT_EQ(fixture.m_pRoot->m_dwSpecialHeuristics, SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(fixture.m_pRoot->m_byMovedBlackPieces[0], 35);
}

TEST(PredefinedVariants, SortIndicationsOfKnownCompositions)
{
    TSolvingEnvironment environment;
    {
        TFenProblem fixture("8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn w - - 0 1", 6);
        EXPECT_EQ(ApplyPredefinedVariants(fixture.m_problem), 1);
        size_t numbered = 0, unnumbered = 0;
        for (const auto& [number, items] : fixture.m_problem.m_SortIndications.m_mapItems)
            (number == 0 ? unnumbered : numbered) += items.size();
        EXPECT_EQ(numbered, 5u);
        EXPECT_EQ(unnumbered, 34u);
        EXPECT_EQ(fixture.m_problem.m_SortIndications.m_mapVariants.count(L"Variant0"), 1u);
        EXPECT_TRUE(fixture.m_problem.m_mapVariants.empty());
    }
    {
        // Black to move with the same pieces: the board alone is the key.
        TFenProblem fixture("8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7 w - - 0 1", 22);
        EXPECT_EQ(ApplyPredefinedVariants(fixture.m_problem), 0);
        size_t items = 0;
        for (const auto& [number, list] : fixture.m_problem.m_SortIndications.m_mapItems)
            items += list.size();
        EXPECT_EQ(items, 21u);
    }
    EXPECT_TRUE(HasPredefinedSettings("6Q1/8/8/5r2/2p5/4K3/7p/7k"));
    EXPECT_TRUE(HasPredefinedSettings("3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K"));
    EXPECT_FALSE(HasPredefinedSettings("6Q1/8/8/5r2/2p5/4K3/7p/7k w - - 0 1"));
    TFenProblem onlyHeuristics("6Q1/8/8/5r2/2p5/4K3/7p/7k w - - 0 1", 3);
    EXPECT_EQ(ApplyPredefinedVariants(onlyHeuristics.m_problem), 0);
    EXPECT_TRUE(onlyHeuristics.m_problem.IsKnownComposition());
}
