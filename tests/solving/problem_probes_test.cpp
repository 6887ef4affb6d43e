#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/problem_probes.h"
#include "heuristics/start_position_check.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

namespace {

void LoadProblem(TChessProblem& problem, const char* fen, int moves)
{
    LoadFen(*problem.m_pRoot, fen);
    problem.m_pRoot->m_pProblem = &problem;
    problem.SetMateInMoves(moves);
    problem.m_pRoot->m_wPliesAtRoot = problem.m_pRoot->m_wPliesLeft = problem.m_nStipulationPlies;
}

// Records the question asked and gives a fixed answer.
class TQuestionUi : public TSolvingUi {
public:
    TAnswer m_answer = TAnswer::No;
    std::wstring m_text, m_caption;
    int m_questions = 0;
    void ShowMessage(const std::wstring&, const std::wstring&, TMessageIcon) override {}
    TAnswer AskQuestion(const std::wstring& text, const std::wstring& caption, TQuestionButtons, TAnswer) override
    {
        ++m_questions;
        m_text = text;
        m_caption = caption;
        return m_answer;
    }
};

} // namespace

// With the analysis of the heuristics not built the choice is the exact search (mask 0); the probe works on a
// copy, so the problem and its root come back untouched, and a record asking for the key figure stays as it was.
TEST(ProblemProbes, ChooseSpecialHeuristicsLeavesProblemUntouched)
{
    TSolvingEnvironment environment;
    TChessProblem problem;
    // Qg1 and Kb6 against Ka8 (1.Qg8#) as a mate in 2; the probe only prepares the solve.
    LoadProblem(problem, "k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", 2);
    TChessboard& root = *problem.m_pRoot;
    uint8_t boardBefore[64];
    std::memcpy(boardBefore, root.m_board, 64);
    const uint16_t pliesBefore = root.m_wPliesLeft;
    const uint64_t nodesBefore = problem.m_nNodeCount.load();

    TKeyWhiteFigureRecord record;
    record.m_byMarker = 255;
    EXPECT_EQ(ChooseSpecialHeuristicsForProblem(problem, &record), 0u);
    EXPECT_EQ(record.m_byKeyFigureSquare, 255);
    EXPECT_EQ(record.m_byPinnedPieceSquare, 255);
    EXPECT_EQ(record.m_bKeyLineOrthogonal, 0);
    EXPECT_EQ(ChooseSpecialHeuristicsForProblem(problem, nullptr), 0u);

    EXPECT_EQ(std::memcmp(boardBefore, root.m_board, 64), 0);
    EXPECT_EQ(root.m_wPliesLeft, pliesBefore);
    EXPECT_EQ(root.m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(problem.m_pRoot, &root);
    EXPECT_EQ(root.m_pProblem, &problem);
    EXPECT_EQ(problem.m_nNodeCount.load(), nodesBefore);
}

// The choice starts afresh from the validated start position: a mask left on the problem's root (here
// SH_KEYWHITEFIGURE with a key figure noted) is not taken over, so nothing is copied into an asking record and
// the root keeps its own mask.
TEST(ProblemProbes, ChooseSpecialHeuristicsIgnoresMaskLeftOnRoot)
{
    TSolvingEnvironment environment;
    TChessProblem problem;
    LoadProblem(problem, "k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", 2);
    TChessboard& root = *problem.m_pRoot;
    root.m_dwSpecialHeuristics = SH_KEYWHITEFIGURE;
    TSearchState& state = root.m_pSearchContext->m_state;
    state.m_byKeyFigureSquare = 6; // the queen on g1
    state.KeyPinnedPieceSquare = 56;
    state.m_bKeyFigureStraightLine = 1;

    TKeyWhiteFigureRecord asked;
    asked.m_byMarker = 255;
    EXPECT_EQ(ChooseSpecialHeuristicsForProblem(problem, &asked), 0u);
    EXPECT_EQ(asked.m_byKeyFigureSquare, 255);
    EXPECT_EQ(asked.m_byPinnedPieceSquare, 255);
    EXPECT_EQ(asked.m_bKeyLineOrthogonal, 0);
    EXPECT_EQ(root.m_dwSpecialHeuristics, SH_KEYWHITEFIGURE);
    EXPECT_EQ(state.m_byKeyFigureSquare, 6);
}

// A start position that the check refuses (Black, not to move, is in check) gives 0 instead of an error.
TEST(ProblemProbes, ChooseSpecialHeuristicsTurnsFailureIntoZero)
{
    TSolvingEnvironment environment;
    TChessProblem problem;
    LoadProblem(problem, "k7/8/8/8/8/8/8/K6Q w - - 0 1", 2); // Qh1 checks a8
    ASSERT_ANY_THROW(CheckStartPosition(*TChessProblem(problem).GetRoot(), 3, 1, nullptr));
    EXPECT_EQ(ChooseSpecialHeuristicsForProblem(problem, nullptr), 0u);
}

// Up to 9 queens and pawns of each colour pass silently; above that the question decides with a window, and
// without one the warning is printed and the solve goes on.
TEST(ProblemProbes, ConfirmManyQueensAndPawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool window;
        TAnswer answer;
        bool expected;
        int questions;
    };
    const TCase cases[] = {
        {"nine white, nine black: no question", "k7/qqqqqqqq/p7/8/8/P7/QQQQQQQQ/K7 w - - 0 1", true, TAnswer::No, true, 0},
        {"ten white, answer no", "k7/8/8/8/8/PP6/QQQQQQQQ/K7 w - - 0 1", true, TAnswer::No, false, 1},
        {"ten black, answer yes", "k7/qqqqqqqq/pp6/8/8/8/8/K7 w - - 0 1", true, TAnswer::Yes, true, 1},
        {"ten white without a window", "k7/8/8/8/8/PP6/QQQQQQQQ/K7 w - - 0 1", false, TAnswer::No, true, 0},
    };
    TQuestionUi ui;
    SetSolvingUi(&ui);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem problem;
        bool castling = false, enPassant = false;
        std::string error;
        // More than nine queens and pawns of one colour is material no game reaches, which the reader refuses
        // (after filling the board); the question is still asked of a position that comes in another way.
        ParseFEN(*problem.m_pRoot, c.fen, castling, enPassant, &error);
        ASSERT_TRUE(problem.m_pRoot->RecountPosition(true));
        ui.m_answer = c.answer;
        ui.m_questions = 0;
        EXPECT_EQ(ConfirmManyQueensAndPawns(*problem.m_pRoot, c.window), c.expected);
        EXPECT_EQ(ui.m_questions, c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(ui.m_caption, L"Question");
            EXPECT_EQ(ui.m_text.rfind(L"Note: There are more than 9 queens and pawns of the same color.", 0), 0u);
            EXPECT_NE(ui.m_text.find(L"unpredictable.\nDo you want to continue anyway?"), std::wstring::npos);
        }
    }
    SetSolvingUi(nullptr);
}
