// The promoted-piece steps of the cut test over lines played with the real move maker: which moves of a promoted
// Black piece are cut, passed, marked or accepted; both forms agreeing, the record unchanged, the bit off passing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/chess_oracles.h"
#include "heuristics/cut_step_lines.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_test.h"

namespace {

constexpr TCutStepOutcome PASS = TCutStepOutcome::Pass;
constexpr TCutStepOutcome CUT = TCutStepOutcome::Cut;
constexpr TCutStepOutcome ACCEPT = TCutStepOutcome::Accept;

struct TStepRun {
    TCutStepOutcome m_outcome;
    bool m_bMarked; // the move handed to the step got the 0x80 mark
};

// Runs the step silent and logged (with a move to mark) and with its bit off: the forms agree, the logged cut
// leaves `reason` in the reason word and the silent form leaves it alone, the record stays byte for byte.
TStepRun RunStep(TCutStep step, TChessboard& position, uint32_t bit, uint32_t reason, const std::string& what)
{
    TSearchState& state = position.m_pSearchContext->m_state;
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &position, sizeof before);
    bool undecided = false;
    TMove silentMove = position.m_lastMove, loggedMove = position.m_lastMove;
    silentMove.kind = loggedMove.kind = 0;
    state.m_nDoubtfulReason = 12345;
    const TCutStepResult silent = step(position, &silentMove, undecided);
    const TCutStepOutcome viaSilent = RunCutStep<false>(step, position, nullptr, undecided);
    EXPECT_EQ(12345, state.m_nDoubtfulReason) << what;
    const TCutStepOutcome logged = RunCutStep<true>(step, position, &loggedMove, undecided);
    EXPECT_EQ(silent.m_outcome, viaSilent) << what;
    EXPECT_EQ(silent.m_outcome, logged) << what;
    EXPECT_EQ(silentMove.kind, loggedMove.kind) << what;
    EXPECT_EQ(logged == CUT ? static_cast<int32_t>(reason) : 12345, state.m_nDoubtfulReason) << what;
    EXPECT_FALSE(undecided) << what;
    EXPECT_EQ(0, std::memcmp(before, &position, sizeof before)) << what;
    const uint32_t mask = position.m_dwSpecialHeuristics;
    position.m_dwSpecialHeuristics = mask & ~bit;
    EXPECT_EQ(PASS, step(position, nullptr, undecided).m_outcome) << what << " (bit off)";
    position.m_dwSpecialHeuristics = mask;
    return {silent.m_outcome, (silentMove.kind & MOVE_MARK_NODE_FILTER) != 0};
}

// White king g8, rook h7 (after h7h6 ... h6h7), Black king e5, the Black pawn promoting on b1.
constexpr const char* ROOK_VS_PROMOTION = "6K1/7R/8/4k3/8/8/1p6/8 w - - 0 1";
// The same with a White knight a1 (two White officers).
constexpr const char* ROOK_KNIGHT_VS_PROMOTION = "6K1/7R/8/4k3/8/8/1p6/N7 w - - 0 1";
// The same with a Black queen a5 from the start.
constexpr const char* START_QUEEN = "6K1/7R/8/q3k3/8/8/1p6/8 w - - 0 1";
// Back rank: Black king h8 behind g7 and h7; White mates by Rd8 unless Black guards the eighth rank.
constexpr const char* BACK_RANK = "7k/6pp/8/8/8/8/1p6/3R2K1 w - - 0 1";

TEST(CutStepsPromotion, PromotedQueen)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        bool strict;
        TCutStepOutcome expected;
        bool marked;
    } cases[] = {
        {"the promotion itself", ROOK_VS_PROMOTION, "h7h6 b2b1q", false, PASS, false},
        {"a quiet move to a square White does not attack", ROOK_VS_PROMOTION, "h7h6 b2b1q h6h7 b1b4", false, CUT, false},
        {"the same, strict", ROOK_VS_PROMOTION, "h7h6 b2b1q h6h7 b1b4", true, CUT, false},
        {"onto a square the rook attacks", ROOK_VS_PROMOTION, "h7h6 b2b1q h6h7 b1b7", false, PASS, false},
        {"the same, strict: marked", ROOK_VS_PROMOTION, "h7h6 b2b1q h6h7 b1b7", true, PASS, true},
        {"next to its king, one White officer", ROOK_VS_PROMOTION, "h7h6 b2b1q h6h7 b1d4", false, CUT, false},
        {"next to its king, two White officers", ROOK_KNIGHT_VS_PROMOTION, "h7h6 b2b1q h6h7 b1d4", false, PASS, false},
        {"a queen from the start position moves", START_QUEEN, "h7h6 b2b1q h6h7 a5a4", false, PASS, false},
        {"the promoted queen beside a start queen", START_QUEEN, "h7h6 b2b1q h6h7 b1b4", false, CUT, false},
        {"White mates in one afterwards", BACK_RANK, "g1g2 b2b1q d1d2 b1a1", false, PASS, false},
        {"the same, strict", BACK_RANK, "g1g2 b2b1q d1d2 b1a1", true, PASS, false},
        {"the queen guards the back rank (corner king: probe decides)", BACK_RANK, "g1g2 b2b1q d1d2 b1b8", false, CUT, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_pSearchContext->m_state.bPromotedPieceStrict = c.strict ? 1 : 0;
        TChessboard& p = PlayCutStepLine(*root, c.line, SH_DONTLETPROMOTEDQUEENMOVE);
        const TStepRun run = RunStep(CutStepPromotedQueen, p, SH_DONTLETPROMOTEDQUEENMOVE, SH_DONTLETPROMOTEDQUEENMOVE, c.what);
        EXPECT_EQ(c.expected, run.m_outcome) << c.what;
        EXPECT_EQ(c.marked, run.m_bMarked) << c.what;
    }
}

TEST(CutStepsPromotion, PromotedFigure)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        bool strict;
        TCutStepOutcome expected;
        bool marked;
        uint32_t reason;
    } cases[] = {
        {"promoted knight, quiet safe move", ROOK_VS_PROMOTION, "h7h6 b2b1n h6h7 b1c3", false, CUT, false, SH_DONTLETPROMOTEDFIGUREMOVE},
        {"the knight promotion itself", ROOK_VS_PROMOTION, "h7h6 b2b1n", false, PASS, false, 0},
        {"promoted rook onto an attacked square", ROOK_VS_PROMOTION, "h7h6 b2b1r h6h7 b1b7", false, PASS, false, 0},
        {"the same, strict: marked", ROOK_VS_PROMOTION, "h7h6 b2b1r h6h7 b1b7", true, PASS, true, 0},
        {"promoted knight, White mates in one: accepted", BACK_RANK, "g1g2 b2b1n d1d2 b1a3", false, ACCEPT, false, 0},
        {"a promoted queen goes through the queen analysis (queen bit)", ROOK_VS_PROMOTION, "h7h6 b2b1q h6h7 b1b4",
         false, CUT, false, SH_DONTLETPROMOTEDQUEENMOVE},
        {"a Black king move is never tested", ROOK_VS_PROMOTION, "h7h6 b2b1n h6h7 e5e4", false, PASS, false, 0},
        {"a queen from the start position", START_QUEEN, "h7h6 b2b1n h6h7 a5a4", false, PASS, false, 0},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_pSearchContext->m_state.bPromotedPieceStrict = c.strict ? 1 : 0;
        TChessboard& p = PlayCutStepLine(*root, c.line, SH_DONTLETPROMOTEDFIGUREMOVE);
        const TStepRun run = RunStep(CutStepPromotedFigure, p, SH_DONTLETPROMOTEDFIGUREMOVE, c.reason, c.what);
        EXPECT_EQ(c.expected, run.m_outcome) << c.what;
        EXPECT_EQ(c.marked, run.m_bMarked) << c.what;
    }
}

// The mate-in-one facts the tables above rest on, from the brute-force oracle.
TEST(CutStepsPromotion, BackRankFactsAgreeWithOracle)
{
    for (const auto& [line, mates] : {std::pair{"g1g2 b2b1q d1d2 b1a1", true}, std::pair{"g1g2 b2b1q d1d2 b1b8", false},
                                      std::pair{"g1g2 b2b1n d1d2 b1a3", true}}) {
        TTestRoot root(BACK_RANK);
        EXPECT_EQ(mates, OracleMateInOne(PlayCutStepLine(*root, line, 0))) << line;
    }
}

// The whole cut test: a cut carries the step's reason in the logging form, an accept answers 0 at once.
TEST(CutStepsPromotion, CutTestVerdicts)
{
    const uint32_t mask = SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE;
    {
        TTestRoot root(ROOK_VS_PROMOTION);
        TChessboard& p = PlayCutStepLine(*root, "h7h6 b2b1n h6h7 b1c3", mask);
        EXPECT_EQ(CUT_DOUBTFUL, HeuristicCutTest(p));
        EXPECT_EQ(CUT_DOUBTFUL, HeuristicCutTestLog(p));
        EXPECT_EQ(static_cast<int32_t>(SH_DONTLETPROMOTEDFIGUREMOVE), root->m_pSearchContext->m_state.m_nDoubtfulReason);
    }
    {
        TTestRoot root(BACK_RANK);
        TChessboard& p = PlayCutStepLine(*root, "g1g2 b2b1n d1d2 b1a3", mask);
        EXPECT_EQ(CUT_KEEP, HeuristicCutTest(p));
        EXPECT_EQ(CUT_KEEP, HeuristicCutTestLog(p));
        EXPECT_EQ(0, root->m_pSearchContext->m_state.m_byCutTestNesting);
    }
}

TEST(CutStepsPromotion, OpenLineToSquare)
{
    const struct {
        const char* what;
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"rook behind its own knight", "7k/8/8/8/8/N7/8/R6K w - - 0 1", "a5", true},
        {"rook behind a Black knight", "7k/8/8/8/8/n7/8/R6K w - - 0 1", "a5", false},
        {"two pieces between", "7k/8/8/8/N7/N7/8/R6K w - - 0 1", "a5", false},
        {"nothing between (the line is already open)", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a5", false},
        {"bishop behind its own knight on the diagonal", "7k/8/8/8/8/2N5/8/B6K w - - 0 1", "e5", true},
        {"rook on a diagonal does not count", "7k/8/8/8/8/2N5/8/R6K w - - 0 1", "e5", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, CanWhiteOpenLineToSquare(*root, Sq(c.target))) << c.what;
    }
}

TEST(CutStepsPromotion, RecentWhiteQueenPromotion)
{
    // Black king h1 shuffles h1-h2 while the new White queen shuffles d8-c8.
    const char* fen = "8/3P4/8/8/8/8/5K2/7k w - - 0 1";
    const struct {
        const char* line;
        bool noExcuse;
        bool expected;
    } cases[] = {
        {"d7d8q h1h2", false, true},
        {"d7d8q h1h2 d8c8 h2h1", false, true},
        {"d7d8q h1h2 d8c8 h2h1 c8d8 h1h2", false, true},
        {"d7d8q h1h2 d8c8 h2h1 c8d8 h1h2 d8c8 h2h1", false, false},
        {"d7d8q h1h2", true, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(fen);
        root->m_pSearchContext->m_state.m_bNoQueenPromotionRelax = c.noExcuse ? 1 : 0;
        EXPECT_EQ(c.expected, HasRecentWhiteQueenPromotion(PlayCutStepLine(*root, c.line, 0))) << c.line;
    }
}

} // namespace
