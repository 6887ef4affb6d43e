// The heuristics dialog's model: what the controls show for a position, the checks of each field, and that a
// refused form leaves the position, its search state and its problem as they were.
#include <gtest/gtest.h>

#include "common/language_scope.h"
#include "common/test_position.h"
#include "platform/string_utils.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "ui/models/heuristics_model.h"

namespace {

// Black: Ke8, Be5 (on the e-file of the White rook, and on the long diagonal), Rd5, Nc4, Pd4, Pf6.
constexpr const char* FEN = "4k3/8/5p2/3rb3/2np4/8/8/4R2K w - - 0 1";

class HeuristicsModelTest : public ::testing::Test {
protected:
    HeuristicsModelTest() : m_root(FEN) { m_root->m_pProblem = &m_problem; }

    TSearchStateFields& State() { return m_root->m_pSearchContext->m_state; }
    bool Apply(const std::map<int, std::wstring>& texts, const std::map<int, bool>& checks = {})
    {
        TDialogForm form = LoadHeuristicsForm(*m_root);
        for (const auto& [control, text] : texts)
            form.SetText(control, text);
        for (const auto& [control, on] : checks)
            form.SetCheck(control, on);
        m_messages.clear();
        return ApplyHeuristicsForm(form, *m_root, m_messages);
    }
    std::wstring LastMessage() const { return m_messages.empty() ? L"" : m_messages.back().m_text; }

    TLanguageScope m_english{1};
    TChessProblem m_problem;
    TTestRoot m_root;
    TDialogMessages m_messages;
};

TEST_F(HeuristicsModelTest, LoadShowsThePositionsSettings)
{
    m_root->m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_SINGLEQUEENMATE;
    State().m_bKeepKingOnEdgeStrict = 0;
    State().KingNearCornerLimit = -2;
    State().m_dwSingleQueenTargets = 0xFFFF0000u | (37u << 8) | 28u; // e4, f5, end
    m_problem.m_shLFQMDepth = 9;
    TDialogForm form = LoadHeuristicsForm(*m_root);
    EXPECT_TRUE(form.Checked(1020));
    EXPECT_FALSE(form.Checked(1010) || form.Checked(1015));
    EXPECT_EQ(form.Text(1042), L"2"); // whatever the state of 1041
    EXPECT_FALSE(form.Checked(1043));
    EXPECT_EQ(form.Text(1172), L"e4, f5");
    EXPECT_EQ(form.Text(1626), L"5");
    EXPECT_FALSE(form.Checked(1082) || form.Checked(1084));

    m_problem.m_shLFQMDepth = -1;
    State().m_dwSingleQueenTargets = 0xFFFFFFFFu;
    form = LoadHeuristicsForm(*m_root);
    EXPECT_EQ(form.Text(1626), L"");
    EXPECT_EQ(form.Text(1172), L"");
}

TEST_F(HeuristicsModelTest, FieldChecks)
{
    const struct {
        std::map<int, std::wstring> m_texts;
        std::map<int, bool> m_checks;
        bool m_accepted;
    } cases[] = {
        {{{1042, L"5"}}, {{1041, true}, {1043, true}}, true},
        {{{1042, L"3"}}, {{1041, true}, {1043, false}}, false},
        {{{1042, L"0"}}, {{1041, true}, {1043, true}}, false},
        {{{1042, L"-3"}}, {{1041, true}, {1043, true}}, false},
        {{{1042, L"2x"}}, {{1041, true}, {1043, false}}, true},
        {{{1420, L""}}, {}, false},
        {{{1420, L" 0 "}}, {}, true},
        {{{1420, L"00"}}, {}, false},
        {{{1420, L"256"}}, {}, false},
        {{{1420, L"257"}}, {}, false}, // never stored as 1
        {{{1420, L"3abc"}}, {}, true},
        {{{1440, L"4"}, {1420, L"0"}}, {{1407, false}}, false},
        {{{1626, L"17"}}, {}, false},
        {{{1626, L"0"}}, {}, false},
        {{{1310, L"e4"}}, {{1300, true}}, false},
        {{{1310, L"i"}}, {{1300, true}}, false},
        {{{1330, L"c1"}, {1340, L"c2"}}, {{1320, true}}, false},
        {{{1631, L"3"}}, {{1600, true}, {1611, true}}, false},
        {{{1631, L" 1"}}, {{1600, true}}, false},
        {{}, {{1010, true}, {1020, true}}, false},
        {{}, {{1010, false}, {1015, true}}, false},
        {{}, {{1082, true}, {1084, true}}, false},
        {{{1091, L"c4"}}, {}, false},
        {{{1131, L""}}, {{1120, true}}, false},
        {{{1200, L"e8"}}, {{1190, true}}, false}, // no white bishop, rook or queen there
        {{{1362, L"g6"}, {1366, L""}, {1375, L"d5"}, {1376, L"c5"}}, {{1360, true}}, true},
        {{{1362, L""}, {1375, L"d5"}, {1376, L"c5"}}, {{1360, true}}, false},
        {{{1362, L"g6"}, {1375, L"d5"}, {1376, L"c5"}, {1377, L"Re1-e2 Re1-z9"}}, {{1360, true}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_root->m_dwSpecialHeuristics = 0; // each case on its own (the load ticks the boxes of the mask)
        EXPECT_EQ(Apply(cases[i].m_texts, cases[i].m_checks), cases[i].m_accepted) << "case " << i;
    }
    m_root->m_dwSpecialHeuristics = 0;

    ASSERT_FALSE(Apply({{1631, L"3"}}, {{1600, true}, {1611, true}}));
    EXPECT_EQ(LastMessage(), L"Number of heuristics relaxations for FFM is too large (max = 2 => #5)");
    ASSERT_FALSE(Apply({{1362, L"g6"}, {1375, L"d5"}, {1376, L"c5"}}, {{1360, true}, {1600, true}}));
    EXPECT_EQ(LastMessage(), L"FindForcedMate cannot be used together with SeaSnake.");
    ASSERT_FALSE(Apply({{1362, L"g6"}, {1375, L"d5"}, {1376, L"c5"}, {1377, L"Ke1-e2"}}, {{1360, true}}));
    EXPECT_EQ(LastMessage(), L"Invalid move: \nSea snake: Only after\"");
    ASSERT_FALSE(Apply({{1131, L""}}, {{1120, true}}));
    EXPECT_EQ(LastMessage(), L"Invalid piece (Figure not let unblock #1)");
    ASSERT_FALSE(Apply({{1440, L"4"}, {1420, L"0"}}, {{1407, false}}));
    EXPECT_EQ(LastMessage(), L"Defer check is meaningful only when 'on advanced pawn' or 'on figure captured' selected.");
}

TEST_F(HeuristicsModelTest, AcceptedValuesAreWritten)
{
    ASSERT_TRUE(Apply({{1042, L"2"}, {1626, L" 7 "}, {1310, L"e"}, {1330, L"c1"}, {1340, L"h6"}, {1631, L"2"}},
                      {{1041, true}, {1043, false}, {1300, true}, {1320, true}, {1600, true}, {1611, true},
                       {1030, true}, {1031, true}}));
    ASSERT_EQ(m_messages.size(), 1u); // the ext.edge conflict is only a warning
    EXPECT_EQ(State().KingNearCornerLimit, -2);
    EXPECT_EQ(m_problem.m_shLFQMDepth, 13);
    EXPECT_EQ(m_problem.m_nKeyLine, 4);
    EXPECT_EQ(m_problem.m_shKeyDiagonal, 2 + 256 * 47);
    EXPECT_EQ(State().m_byFFMMode, 7);
    EXPECT_EQ(State().m_byFFMStartMode, 7);
    EXPECT_EQ(State().m_byFFMRelaxationCount, 2);
    EXPECT_TRUE(m_root->m_dwSpecialHeuristics & SH_KEEPKINGWITHINEXTEDGE);
    EXPECT_EQ(State().bExtEdgeBackToEdgeOnly, 1);

    // Squares: a leading piece letter is passed over; d5 lies on h1-a8.
    ASSERT_TRUE(Apply({{1091, L"Bd4"}}));
    EXPECT_EQ(State().MainDiagonalBlackPiece, 27);
    ASSERT_TRUE(Apply({{1091, L"d5"}}));
    EXPECT_EQ(State().MainDiagonalBlackPiece, 35);
    ASSERT_TRUE(Apply({{1091, L""}}));
    EXPECT_EQ(State().MainDiagonalBlackPiece, 255);

    ASSERT_TRUE(Apply({{1131, L"e5"}, {1132, L""}, {1133, L"f6"}}, {{1120, true}}));
    EXPECT_EQ(State().m_byTrackedPieceCount, 2);
    const uint8_t expected[8] = {36, 45, 255, 255, 255, 255, 255, 255};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), m_root->m_byMovedBlackPieces));
    EXPECT_EQ(State().bUnblockFigureHasPawn, 1);

    // The rook on e1 pins the bishop on e5 against the king on e8.
    ASSERT_TRUE(Apply({{1200, L"e1"}}, {{1190, true}}));
    EXPECT_EQ(State().m_byKeyFigureSquare, 4);
    EXPECT_EQ(State().KeyPinnedPieceSquare, 36);
    EXPECT_EQ(State().m_bKeyFigureStraightLine, 1);

    ASSERT_TRUE(Apply({{1631, L"1"}}, {{1600, true}, {1608, false}}));
    EXPECT_EQ(LastMessage(), L"Note: relaxation of heuristics is off, so setting for FFM (1 time(s)) will be ignored");
}

TEST_F(HeuristicsModelTest, RefusedFormChangesNothingAndUnknownBitsSurvive)
{
    constexpr uint32_t WITHOUT_CONTROLS = 0x10 | 0x100 | 0x20000 | 0x40000 | 0x10000000 | 0x20000000;
    m_root->m_dwSpecialHeuristics = WITHOUT_CONTROLS | SH_AREKINGSNEAR;
    m_problem.m_shLFQMDepth = 9;
    const TSearchStateFields before = State();
    // Many fields are read before the refused depth; none of them may stay written.
    EXPECT_FALSE(Apply({{1042, L"3"}, {1310, L"a"}, {1626, L"17"}},
                       {{1041, true}, {1043, true}, {1300, true}, {1050, false}, {1010, true}}));
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, WITHOUT_CONTROLS | SH_AREKINGSNEAR);
    EXPECT_EQ(m_problem.m_shLFQMDepth, 9);
    EXPECT_EQ(m_problem.m_nKeyLine, -1);
    EXPECT_EQ(std::memcmp(&before, &State(), sizeof before), 0);

    ASSERT_TRUE(Apply({}, {{1050, false}}));
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, WITHOUT_CONTROLS);
}

TEST_F(HeuristicsModelTest, EmptyMaskMakesASearchWithoutHeuristics)
{
    m_root->m_dwSpecialHeuristics = SH_AREKINGSNEAR;
    m_root->m_bySolveKind = 1;
    ASSERT_TRUE(Apply({}, {{1050, false}}));
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(m_root->m_bySolveKind, 2);

    TDialogMessages messages;
    EXPECT_EQ(HeuristicsPassSummary(LoadHeuristicsForm(*m_root), *m_root, messages), L"");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_text, L"No heuristics selected.");
}

TEST_F(HeuristicsModelTest, ShowDescribesThePasses)
{
    m_root->m_dwSpecialHeuristics = 0;
    TDialogForm form = LoadHeuristicsForm(*m_root);
    form.SetCheck(1050, true);
    TDialogMessages messages;
    const std::wstring summary = HeuristicsPassSummary(form, *m_root, messages);
    EXPECT_TRUE(summary.starts_with(L"Pass 1: SH_AREKINGSNEAR")) << ToNarrow(summary);
    EXPECT_TRUE(messages.empty());
    form.SetText(1626, L"0"); // a refused form gives no summary, only its message
    EXPECT_EQ(HeuristicsPassSummary(form, *m_root, messages), L"");
    EXPECT_EQ(messages.back().m_text, L"Value of depth for quicker mate is out of range.");
}

// The sea snake's squares, flags and move map live in the problem: each apply in turn on the same problem.
TEST_F(HeuristicsModelTest, SeaSnakeFieldsAreStoredAndLoaded)
{
    const std::map<int, std::wstring> squares = {{1362, L"g6"}, {1366, L""}, {1375, L" Bd5"}, {1376, L"C5"}};
    const auto with = [&squares](const std::wstring& moves) {
        auto texts = squares;
        texts[1377] = moves;
        return texts;
    };
    const struct {
        std::map<int, std::wstring> m_texts;
        std::map<int, bool> m_checks;
        bool m_accepted;
        bool m_bit;
        uint8_t m_allowed;
        uint8_t m_withoutMoves;
        size_t m_moves;
    } cases[] = {
        // Duplicates are kept once; the bit follows the box while the map is empty.
        {with(L" Re1-e2 Kh1-g1 Re1-e2 "), {{1360, true}}, true, true, 1, 0, 2},
        // A map that holds moves keeps the bit whatever the box says.
        {with(L"Re1-e2"), {{1360, false}}, true, true, 0, 0, 2},
        // Refused forms store nothing.
        {with(L"Re1-e3 Ke1-e2"), {{1360, true}}, false, true, 0, 0, 2},
        {with(L"Kh1-g1"), {{1360, true}, {1600, true}}, false, true, 0, 0, 2},
        // Ticked with no moves empties the map and marks the bit as left without moves.
        {with(L""), {{1360, true}}, true, true, 1, 1, 0},
        // With an empty map the box clears the bit; the mark is never cleared here.
        {with(L"Kh1-g1"), {{1360, false}}, true, false, 0, 1, 0},
    };
    m_root->m_dwSpecialHeuristics = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Apply(cases[i].m_texts, cases[i].m_checks), cases[i].m_accepted) << "case " << i;
        EXPECT_EQ((m_root->m_dwSpecialHeuristics & SH_SEASNAKE) != 0, cases[i].m_bit) << "case " << i;
        EXPECT_EQ(m_problem.bSeaSnakeAllowed, cases[i].m_allowed) << "case " << i;
        EXPECT_EQ(m_problem.bSeaSnakeWithoutMoves, cases[i].m_withoutMoves) << "case " << i;
        EXPECT_EQ(m_problem.m_SeaSnakeMoves.size(), cases[i].m_moves) << "case " << i;
    }
    EXPECT_EQ(m_problem.SeaSnakeApproach, 46);
    EXPECT_EQ(m_problem.SeaSnakeTurnBack, 255);
    EXPECT_EQ(m_problem.SeaSnakePendulum1, 35);
    EXPECT_EQ(m_problem.SeaSnakePendulum2, 34);

    // The load shows the squares and the moves, so that OK without retyping keeps the map.
    ASSERT_TRUE(Apply(with(L"Kh1-g1 Re1:e5"), {{1360, true}}));
    const TDialogForm form = LoadHeuristicsForm(*m_root);
    EXPECT_TRUE(form.Checked(1360));
    EXPECT_EQ(form.Text(1362), L"G6");
    EXPECT_EQ(form.Text(1366), L"");
    EXPECT_EQ(form.Text(1375), L"D5");
    EXPECT_EQ(form.Text(1376), L"C5");
    EXPECT_EQ(form.Text(1377), L"Kh1-g1 Re1:e5");
    m_messages.clear();
    ASSERT_TRUE(ApplyHeuristicsForm(form, *m_root, m_messages));
    ASSERT_EQ(m_problem.m_SeaSnakeMoves.size(), 2u);
    EXPECT_EQ(m_problem.m_SeaSnakeMoves[1].to, 36);
}

TEST_F(HeuristicsModelTest, ShowRunsTheSeaSnakeOnlyAfterItsMoves)
{
    m_root->m_dwSpecialHeuristics = 0;
    TDialogForm form = LoadHeuristicsForm(*m_root);
    form.SetCheck(1050, true);
    m_problem.m_SeaSnakeMoves = {MakeMove(4, 12), MakeMove(7, 6)};
    TDialogMessages messages;
    const std::string summary = ToNarrow(HeuristicsPassSummary(form, *m_root, messages));
    const std::string seaSnake = ", SH_SEASNAKE(after 1. Re1-e2 2. Kh1-g1 only)\n\nPass 1b: ";
    const size_t at = summary.find(seaSnake);
    ASSERT_NE(at, std::string::npos) << summary;
    const std::string pass1 = summary.substr(8, at - 8);
    EXPECT_TRUE(summary.starts_with("Pass 1: SH_AREKINGSNEAR")) << summary;
    EXPECT_EQ(summary.substr(at + seaSnake.size(), pass1.size()), pass1);
    EXPECT_EQ(summary.find("Pass 1b:", at + seaSnake.size()), std::string::npos);

    // With the bit set the sea snake is part of pass 1 itself.
    m_problem.m_SeaSnakeMoves.assign(64, MakeMove(7, 6));
    m_root->m_dwSpecialHeuristics = SH_SEASNAKE;
    form = LoadHeuristicsForm(*m_root);
    form.SetCheck(1050, true);
    EXPECT_EQ(ToNarrow(HeuristicsPassSummary(form, *m_root, messages)).find("only)"), std::string::npos);
    m_root->m_dwSpecialHeuristics = 0;
    form.SetCheck(1360, false);
    form.SetText(1377, L"");
    m_problem.m_SeaSnakeMoves.assign(64, MakeMove(7, 6));
    EXPECT_NE(ToNarrow(HeuristicsPassSummary(form, *m_root, messages)).find("(after some moves only)"),
              std::string::npos);
}

TEST(HeuristicsReplyMapTest, ZugzwangMovesBuildTheReplyMap)
{
    TLanguageScope english(1);
    TChessProblem problem;
    TTestRoot root("k7/8/1K6/8/8/8/p7/7R w - - 0 1");
    root->m_pProblem = &problem;
    const auto apply = [&](const std::wstring& moves, TDialogMessages& messages) {
        TDialogForm form = LoadHeuristicsForm(*root);
        form.SetCheck(1370, true);
        form.SetText(1371, moves);
        return ApplyHeuristicsForm(form, *root, messages);
    };
    TDialogMessages messages;
    ASSERT_TRUE(apply(L"Rh1-h7", messages));
    ASSERT_EQ(problem.m_pReplyMap->size(), 1u);
    const auto& [move, entry] = *problem.m_pReplyMap->begin();
    EXPECT_EQ(move.from, 7);
    EXPECT_EQ(move.to, 55);
    EXPECT_NE(entry.m_position.m_board[55], EMPTY); // the position after the move
    EXPECT_EQ(entry.m_record.m_keyMove.to, 55);
    EXPECT_LE(entry.m_record.m_byCount, 1);
    EXPECT_EQ(LoadHeuristicsForm(*root).Text(1371), L"Rh1-h7");

    // The same text again keeps the entries; a bad move is refused and keeps them too.
    ASSERT_TRUE(apply(L"Rh1-h7", messages));
    EXPECT_EQ(problem.m_pReplyMap->size(), 1u);
    EXPECT_FALSE(apply(L"Rh1-h7 Rh1-a9", messages));
    EXPECT_EQ(messages.back().m_text, L"Invalid move for SH_ZUGZWANG");
    EXPECT_EQ(problem.m_pReplyMap->size(), 1u);
    // An empty field leaves the heuristic on with an empty map.
    ASSERT_TRUE(apply(L"", messages));
    EXPECT_TRUE(problem.m_pReplyMap->empty());
    EXPECT_TRUE(root->m_dwSpecialHeuristics & SH_ZUGZWANG);
}

TEST(HeuristicsTextsTest, CaptionsAndHelpTexts)
{
    {
        TLanguageScope ukrainian(2);
        EXPECT_EQ(HeuristicsDialogCaption(), L"Вибір евристики ");
    }
    TLanguageScope polish(0);
    EXPECT_EQ(HeuristicsDialogCaption(), L"Wybór heurystyk");
    ASSERT_NE(HeuristicsHelpText(1300), nullptr);
    EXPECT_EQ(HeuristicsHelpText(1320), HeuristicsHelpText(1300));
    EXPECT_TRUE(std::wstring(HeuristicsHelpText(1300)).ends_with(L"2...Rh5! "));
    EXPECT_TRUE(std::wstring(HeuristicsHelpText(1015)).ends_with(L"9233, 2578, 10773"));
    size_t count = 0;
    const THeuristicsControl* controls = HeuristicsControls(count);
    int withHelp = 0;
    for (size_t i = 0; i < count; ++i)
        withHelp += controls[i].m_nControl != 0 && HeuristicsHelpText(controls[i].m_nControl) != nullptr;
    EXPECT_EQ(withHelp, 39); // every help text but the one of the "Sort indications..." button
}

} // namespace
