#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "search/solve_entry.h"
#include "solving/black_defence.h"
#include "solving/depth_by_depth.h"
#include "solving/engine_move.h"
#include "solving/mate_from_position.h"
#include "solving/pre_analysis.h"
#include "solving/progress_reports.h"
#include "solving/solving_state.h"
#include "core/problem/ui_services.h"
#include "tests/search/mate_oracle.h"
#include "tests/solving/solving_test_util.h"

namespace {

TMove Move(const char* from, const char* to, uint8_t kind = 0)
{
    return MakeMove(Square(from[0] - 'a', from[1] - '1'), Square(to[0] - 'a', to[1] - '1'), kind);
}

std::vector<std::string> Coordinates(const TMoveList& moves)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < moves.Size(); ++i)
        out.push_back(MoveToCoordinates(*moves.Item(i)));
    return out;
}

// Runs one analysis of the FEN's position as a displayed position, on the test's thread, with a recording
// user interface (no pauses).
class TAnalysisRun {
public:
    TAnalysisRun(const std::string& fen, int moves, char mode, bool allSolutions = false)
    {
        SetSolvingUi(&m_ui);
        m_setup.Build(fen, moves, mode == 'e');
        TChessProblem& problem = *m_setup.m_pProblem;
        problem.m_nSolveMode = static_cast<uint8_t>((problem.m_nSolveMode & ~3) | (allSolutions ? SM_ALL_KEYS : SM_FIRST_KEY));
        SolvingFlags().m_bQuickDefence.store(allSolutions ? 0 : 1);
        MarkCurrentProblemSolving(true);
        if (mode == 'm')
            AnalysePositionThreadProc();
        else if (mode == 'd')
            BlackDefenceThreadProc();
        else
            EngineMoveThreadProc();
        m_result = GetLastPositionAnalysisResult();
    }
    ~TAnalysisRun() { SetSolvingUi(nullptr); }

    class TUi : public solving_test::TRecordingUi {
    public:
        unsigned AnimationPauseMs(bool) override { return 0; }
    } m_ui;
    TDisplayedPositionSetup m_setup;
    TPositionAnalysisResult m_result;
};

// Black to move: the plies within which White mates after each legal reply (0 when not within `moves`).
std::vector<std::pair<TMove, int>> MateLengthsAfterReplies(const std::string& fen, int moves)
{
    TDisplayedPositionSetup setup;
    setup.Build(fen, moves, false);
    TChessboard& position = setup.m_displayed;
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(replies);
    std::vector<std::pair<TMove, int>> out;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = *ChildSlot(position);
        after = position;
        after.m_pParent = &position;
        TMove reply = replies[i];
        if (after.MakeBlackMoveForReplay(&reply, false) == 0)
            continue;
        int length = 0;
        for (int n = 1; n <= moves && length == 0; ++n)
            if (mate_oracle::WhiteMatesIn(after, n))
                length = n;
        out.emplace_back(replies[i], length);
    }
    return out;
}

} // namespace

TEST(AnalysisTexts, StripRemoveJoinAndSort)
{
    EXPECT_EQ(StripMoveMarks(L"Qa7-f2+"), L"Qa7-f2");
    EXPECT_EQ(StripMoveMarks(L"Qh5:f7x model mate"), L"Qh5:f7");
    EXPECT_EQ(StripMoveMarks(L"Kb6-c7="), L"Kb6-c7");
    EXPECT_EQ(StripMoveMarks(L"Rh1-h8"), L"Rh1-h8");

    // Two moves at 5 plies and one at 7, as the quick pass leaves them (no labels): the last group has no label.
    TMoveTextMap quick{{5, {L"a", L"b"}}, {7, {L"c"}}};
    EXPECT_EQ(JoinMoveTextsByDepth(quick, true), L"a, b | c");
    // The full pass labels each group by the previous group's mate length.
    TMoveTextMap full{{3, {L"x"}}, {5, {L"y", L"z"}}};
    EXPECT_EQ(JoinMoveTextsByDepth(full, false), L"x (#2)  | y, z");
    // A move found at 9 plies and then at 5 keeps only its 5-ply text.
    TMoveTextMap moved{{5, {L"Qd1-d8+"}}, {9, {L"e2-e4", L"Qd1-d8"}}};
    RemoveMoveTextAtDepth(moved, L"Qd1-d8x", 9);
    EXPECT_EQ(moved[9], std::vector<std::wstring>{L"e2-e4"});
    RemoveMoveTextAtDepth(moved, L"Qd1-d8", 7); // no such group: nothing changes
    EXPECT_EQ(JoinMoveTextsByDepth(moved, false), L"Qd1-d8+ (#3)  | e2-e4");

    TFoundMoveMap found{{Move("h1", "h8"), 5}, {Move("a1", "a8"), 5}, {Move("e2", "e4"), 3}};
    TMoveList list;
    list.m_bUnique = true;
    list.Add(Move("h1", "h8"));
    SortMovesByMateLength(list, found);
    EXPECT_EQ(Coordinates(list), (std::vector<std::string>{"e2e4", "a1a8", "h1h8"}));
}

TEST(AnalysisDepthSet, ChainRegisterMateAndExclusions)
{
    struct TCase {
        uint16_t plies;
        int16_t registerMate;
        bool exclude;
        std::set<uint16_t> depths;
    };
    const TCase cases[] = {
        {1, 0, false, {1}},
        {3, 0, false, {1, 3}},
        {9, 0, false, {1, 3, 5, 9}},          // 7 needs more than 9 plies
        {9, 7, false, {1, 3, 5, 7, 9}},       // 7 enters as the register's shortest known mate
        {9, -2, false, {1, 3, 5, 9}},         // nothing known
        {17, 0, false, {1, 3, 5, 7, 9, 11, 13, 17}},
        {17, 0, true, {1, 3, 5, 7, 9, 11, 17}},
        {15, 0, false, {1, 3, 5, 7, 9, 11, 15}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BuildAnalysisDepthSet(c.plies, c.registerMate, c.exclude), c.depths) << c.plies;
}

TEST(AnalysisRegisterSafe, EnPassantAndCastlingHistory)
{
    TDisplayedPositionSetup setup;
    setup.Build("4k3/8/8/8/3p4/8/4P3/4K2R w K - 0 1", 3, false);
    TChessboard& start = setup.m_displayed;
    EXPECT_TRUE(IsRegisterSafe(start)) << "a position without a parent";
    // 1. e2-e4: d4xe3 en passant is open to Black.
    TChessboard& afterDoubleStep = *ChildSlot(start);
    afterDoubleStep = start;
    afterDoubleStep.m_pParent = &start;
    TMove doubleStep = Move("e2", "e4");
    ASSERT_NE(afterDoubleStep.MakeWhiteMoveChecked(&doubleStep), 0);
    EXPECT_FALSE(IsRegisterSafe(afterDoubleStep));
    // 1. Rh1-h2 Ke8-d8 2. Rh2-h1: the rook is home again but has lost its castling right.
    TChessboard line[3];
    TChessboard* previous = &start;
    const TMove moves[] = {Move("h1", "h2"), Move("e8", "d8"), Move("h2", "h1")};
    for (int i = 0; i < 3; ++i) {
        line[i] = *previous;
        line[i].m_pParent = previous;
        TMove move = moves[i];
        const uint8_t made = i == 1 ? line[i].MakeBlackMoveChecked(&move, false) : line[i].MakeWhiteMoveChecked(&move);
        ASSERT_NE(made, 0) << i;
        previous = &line[i];
    }
    EXPECT_TRUE(IsRegisterSafe(line[1])) << "no castling piece has come home yet";
    EXPECT_FALSE(IsRegisterSafe(line[2]));
}

TEST(AnalysePosition, ShortestMatesWithTextsAndDepths)
{
    solving_test::TScratchDirectory directory;
    {
        // Mate in 2 by 1. Qa7-f2 (then 0-0 mates): the walk stops at the first depth that mates.
        TAnalysisRun run("8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 2, 'm');
        EXPECT_EQ(Coordinates(run.m_result.m_moves), std::vector<std::string>{"a7f2"});
        EXPECT_EQ(run.m_result.m_depths, (std::set<uint16_t>{1, 3}));
        EXPECT_EQ(run.m_result.m_wsText.rfind(L"Qa7-f2 (", 0), 0u) << run.m_result.m_wsText;
        EXPECT_NE(run.m_result.m_wsText.find(L" sec.)"), std::wstring::npos);
        EXPECT_FALSE(run.m_result.m_bSettled);
    }
    {
        // All solutions within 3 moves: the mate in 2 comes first, labelled, then the mates in 3.
        TAnalysisRun run("8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, 'm', true);
        ASSERT_GT(run.m_result.m_moves.Size(), 1u);
        EXPECT_EQ(MoveToCoordinates(*run.m_result.m_moves.Item(0)), "a7f2");
        EXPECT_EQ(run.m_result.m_wsText.rfind(L"Qa7-f2 (#2)  | ", 0), 0u) << run.m_result.m_wsText;
        EXPECT_EQ(run.m_result.m_depths, (std::set<uint16_t>{1, 3, 5}));
        // Every key found mates within 3 moves (oracle) and the first within 2.
        TDisplayedPositionSetup check;
        check.Build("8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, false);
        for (size_t i = 0; i < run.m_result.m_moves.Size(); ++i) {
            TChessboard& after = *ChildSlot(check.m_displayed);
            after = check.m_displayed;
            after.m_pParent = &check.m_displayed;
            TMove key = *run.m_result.m_moves.Item(i);
            ASSERT_NE(after.MakeWhiteMoveChecked(&key), 0);
            EXPECT_TRUE(mate_oracle::BlackLosesWithin(after, i == 0 ? 1 : 2)) << MoveToCoordinates(key);
        }
    }
    {
        // No mate: the message box of the analysis.
        TAnalysisRun run("k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 3, 'm');
        EXPECT_EQ(run.m_result.m_moves.Size(), 0u);
        EXPECT_NE(run.m_ui.m_messages.find(L"Result of analysis: No solution found\n"), std::wstring::npos)
            << run.m_ui.m_messages;
    }
}

TEST(AnalysePosition, PreAnalysisMaterialTests)
{
    struct TCase {
        const char* fen;
        uint8_t verdict; // 0 the White move fails, 1 give up
        const char* what;
    };
    const TCase cases[] = {
        {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", 0, "a lone bishop against a bare king"},
        {"8/8/8/3pk3/8/8/8/4KB2 w - - 0 1", 0, "one black man next to the king, not in a corner"},
        {"7k/7p/8/8/8/8/8/4KB2 w - - 0 1", 1, "one black man next to the king in a corner"},
        {"8/8/8/3pkp2/8/8/8/4KB2 w - - 0 1", 1, "two black men next to the king"},
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 1, "a queen"},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0, "bare kings"},
        {"8/8/8/4k3/8/8/8/2N1KN2 w - - 0 1", 0, "two knights, the black king off the edge"},
        {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", 0, "two knights, the black king on the edge, nothing captured"},
    };
    for (const TCase& c : cases) {
        TDisplayedPositionSetup setup;
        setup.Build(c.fen, 3, false);
        EXPECT_EQ(PreAnalysisMaterialTest(setup.m_displayed, false, false), c.verdict) << c.what;
    }
    TDisplayedPositionSetup setup;
    setup.Build("4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", 3, false);
    EXPECT_EQ(PreAnalysisMaterialTest(setup.m_displayed, false, true), 1) << "a capture on the edge gives up";

    // King and knight against a bare king: every White move fails, so the answer is settled: no key move.
    TDisplayedPositionSetup settled;
    settled.Build("8/8/8/4k3/8/8/8/4KN2 w - - 0 1", 3, false);
    const TPreAnalysis pre = PreAnalyseWhiteMoves(settled.m_displayed, 5, 5);
    EXPECT_TRUE(pre.m_bSettled);
    EXPECT_EQ(pre.m_keys.Size(), 0u);
    EXPECT_TRUE(pre.m_wsResultText.empty());
}

TEST(BlackDefence, VerdictsAgainstTheOracle)
{
    solving_test::TScratchDirectory directory;
    {
        // After 1. Kb6-b5 the rook takes White's only piece: the mate is refuted.
        const std::string fen = "k7/8/8/1K6/8/8/8/r6R b - - 0 1";
        TAnalysisRun run(fen, 2, 'd');
        ASSERT_GT(run.m_result.m_moves.Size(), 0u);
        EXPECT_FALSE(run.m_result.m_bMated);
        EXPECT_EQ(run.m_result.m_wsText.rfind(L"Mate in the requested stipulation was refuted with: Ra1:h1", 0), 0u)
            << run.m_result.m_wsText;
        for (const auto& [reply, length] : MateLengthsAfterReplies(fen, 2)) {
            if (IsSameMove(reply, *run.m_result.m_moves.Item(0))) {
                EXPECT_EQ(length, 0) << "the answer escapes the mate";
            }
        }
    }
    {
        // Every reply loses within 2 moves; only Ka8-b8 holds out longer than a mate in one (oracle), so it is the
        // answer, shown as the only reply that prevents a fast mate.
        const std::string fen = "k7/8/1K1p4/7p/2R5/1R6/8/8 b - - 0 1";
        int longest = 0;
        int atLongest = 0;
        TMove best{};
        for (const auto& [reply, length] : MateLengthsAfterReplies(fen, 2)) {
            ASSERT_GT(length, 0) << MoveToCoordinates(reply) << " must lose";
            if (length > longest) {
                longest = length;
                atLongest = 0;
                best = reply;
            }
            atLongest += length == longest;
        }
        ASSERT_EQ(atLongest, 1) << "the longest defence is unique";
        TAnalysisRun run(fen, 2, 'd');
        ASSERT_EQ(run.m_result.m_moves.Size(), 1u);
        EXPECT_TRUE(IsSameMove(*run.m_result.m_moves.Item(0), best));
        EXPECT_EQ(run.m_result.m_wsText, L"The only reply that prevents fast mate: Ka8-b8");
    }
    {
        // One legal reply, and White mates after it.
        TAnalysisRun run("k7/8/1K6/8/8/8/7R/8 b - - 0 1", 1, 'd');
        EXPECT_EQ(Coordinates(run.m_result.m_moves), std::vector<std::string>{"a8b8"});
        EXPECT_EQ(run.m_result.m_wsText, L"The only reply: Ka8-b8");
        EXPECT_EQ(run.m_setup.m_pProblem->m_pDisplayed->m_board[Square(1, 7)], BK) << "the reply is played";
    }
    {
        // Stalemate: no legal reply.
        TAnalysisRun run("8/8/8/8/8/1Q6/8/k1K5 b - - 0 1", 1, 'd');
        EXPECT_EQ(run.m_result.m_moves.Size(), 0u);
        EXPECT_NE(run.m_ui.m_messages.find(L"Information: No valid move found"), std::wstring::npos);
    }
}

TEST(BlackDefence, VerdictTableAndRepetition)
{
    EXPECT_EQ(DefenceVerdictText(true, true, true, true, false, L"m", L" (from register)"),
              L"The only reply that prevents fast mate: m");
    EXPECT_EQ(DefenceVerdictText(true, false, true, true, true, L"m", L" (from register)"),
              L"The only reply (not a defence against mate) : m (from register)");
    EXPECT_EQ(DefenceVerdictText(false, true, true, true, false, L"m", L""),
              L"The only reply that prevents fast mate (not a defence against mate) : m");
    EXPECT_EQ(DefenceVerdictText(false, false, false, true, false, L"m", L""),
              L"Not found any defence against mate. The best looks: m");
    EXPECT_EQ(DefenceVerdictText(false, true, true, false, false, L"m", L""),
              L"Mate in the requested stipulation was refuted with: m");

    // Rook and kings shuffle back: four plies later Black faces the same position.
    TDisplayedPositionSetup setup;
    setup.Build("k7/8/1K6/8/8/8/8/7R w - - 0 1", 5, false);
    TChessboard line[4];
    TChessboard* previous = &setup.m_displayed;
    const TMove moves[] = {Move("h1", "h2"), Move("a8", "b8"), Move("h2", "h1"), Move("b8", "a8")};
    for (int i = 0; i < 4; ++i) {
        line[i] = *previous;
        line[i].m_pParent = previous;
        TMove move = moves[i];
        const uint8_t made = (i % 2 == 0) ? line[i].MakeWhiteMoveChecked(&move) : line[i].MakeBlackMoveChecked(&move, false);
        ASSERT_NE(made, 0) << i;
        previous = &line[i];
    }
    EXPECT_FALSE(IsPositionRepetition(line[2], 9)) << "not enough plies behind it";
    EXPECT_TRUE(IsPositionRepetition(line[3], 9)) << "the start position four plies back";
    EXPECT_FALSE(IsPositionRepetition(line[3], 7)) << "the repeated position lies above the search horizon";
}

TEST(EngineMove, ScoresAndChoices)
{
    solving_test::TScratchDirectory directory;
    EXPECT_EQ(EnginePieceValue(WQ), 9);
    EXPECT_EQ(EnginePieceValue(BK), 10);
    EXPECT_EQ(EnginePieceValue(EMPTY), 0);
    {
        // A free queen is taken.
        TAnalysisRun run("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 0, 'e');
        EXPECT_EQ(Coordinates(run.m_result.m_moves), std::vector<std::string>{"d1d5"});
        EXPECT_EQ(run.m_result.m_wsText, L"Rd1:d5");
    }
    {
        // Black to move saves its attacked queen rather than losing it.
        TAnalysisRun run("4k3/8/8/3q4/8/8/8/3RK3 b - - 0 1", 0, 'e');
        ASSERT_EQ(run.m_result.m_moves.Size(), 1u);
        EXPECT_EQ(run.m_result.m_moves.Item(0)->from, Square(3, 4)) << "the queen moves";
        EXPECT_NE(FileOf(run.m_result.m_moves.Item(0)->to), 3) << "off the rook's file";
    }
    {
        // From the start position a central pawn or knight move, never an early queen move.
        TAnalysisRun run("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 'e');
        ASSERT_EQ(run.m_result.m_moves.Size(), 1u);
        const uint8_t piece = run.m_setup.m_displayed.m_board[run.m_result.m_moves.Item(0)->from];
        EXPECT_TRUE(piece == WP || piece == WN) << run.m_result.m_wsText;
    }
    {
        // Mated side: no move, the status text is cleared.
        TAnalysisRun run("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 0, 'e');
        EXPECT_EQ(run.m_result.m_moves.Size(), 0u);
        EXPECT_EQ(GetStatusText(), L"");
    }
}
