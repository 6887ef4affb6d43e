// The figure-unblock step of the cut test over lines played with the real move maker: the strict and the tolerant
// forms, the entry test against White with pawns only, the undecided answer (the cut test's 255) and the helpers.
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

struct TUnblockRun {
    TCutStepOutcome m_outcome;
    bool m_bMarked;
    bool m_bUndecided;
};

// Runs the step silent (with a move to mark) and logged and with the bit off: the forms agree on the outcome, the
// mark and the undecided flag, the reason word is the bit after a logged cut only, the record stays unchanged.
TUnblockRun RunUnblock(TChessboard& p, const std::string& what)
{
    TSearchState& state = p.m_pSearchContext->m_state;
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &p, sizeof before);
    TMove silentMove = p.m_lastMove, loggedMove = p.m_lastMove;
    silentMove.kind = loggedMove.kind = 0;
    bool silentUndecided = false, loggedUndecided = false;
    state.m_nDoubtfulReason = 12345;
    const TCutStepOutcome silent = RunCutStep<false>(CutStepFigureUnblock, p, &silentMove, silentUndecided);
    EXPECT_EQ(12345, state.m_nDoubtfulReason) << what;
    const TCutStepOutcome logged = RunCutStep<true>(CutStepFigureUnblock, p, &loggedMove, loggedUndecided);
    EXPECT_EQ(silent, logged) << what;
    EXPECT_EQ(silentMove.kind, loggedMove.kind) << what;
    EXPECT_EQ(silentUndecided, loggedUndecided) << what;
    EXPECT_EQ(logged == CUT ? static_cast<int32_t>(SH_DONTLETFIGUREUNBLOCK) : 12345, state.m_nDoubtfulReason) << what;
    EXPECT_EQ(0, std::memcmp(before, &p, sizeof before)) << what;
    p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
    bool off = false;
    EXPECT_EQ(PASS, CutStepFigureUnblock(p, nullptr, off).m_outcome) << what << " (bit off)";
    EXPECT_FALSE(off) << what;
    p.m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    return {silent, (silentMove.kind & MOVE_MARK_NODE_FILTER) != 0, silentUndecided};
}

struct TUnblockCase {
    const char* what;
    const char* fen;     // Black to move
    const char* listed;  // the listed figure's square
    const char* line;
    TCutStepOutcome expected;
    bool marked;
    bool undecided;
};

void RunCases(const TUnblockCase* cases, size_t count, bool tolerant, TPlies plies = {})
{
    for (size_t i = 0; i < count; ++i) {
        const TUnblockCase& c = cases[i];
        TTestRoot root(c.fen, plies);
        root->m_pSearchContext->m_state.m_bBlockedFigureSetting = tolerant ? 1 : 0;
        ASSERT_EQ(0, root->AddMovedPieceSquare(Sq(c.listed))) << c.what;
        const TUnblockRun run = RunUnblock(PlayCutStepLine(*root, c.line, SH_DONTLETFIGUREUNBLOCK), c.what);
        EXPECT_EQ(c.expected, run.m_outcome) << c.what;
        EXPECT_EQ(c.marked, run.m_bMarked) << c.what;
        EXPECT_EQ(c.undecided, run.m_bUndecided) << c.what;
    }
}

TEST(CutStepsUnblock, StrictForm)
{
    const TUnblockCase cases[] = {
        {"to a square White attacks, Black does not", "7k/8/8/3n4/8/8/8/1R5K b - - 0 1", "d5", "d5b4", PASS, false, false},
        {"to a square White does not attack", "7k/8/8/3n4/8/8/8/1R5K b - - 0 1", "d5", "d5c3", CUT, false, false},
        {"to an attacked square Black guards", "7k/8/8/p2n4/8/8/8/1R5K b - - 0 1", "d5", "d5b4", CUT, false, false},
        {"taking a White bishop", "7k/8/8/3n4/5B2/8/8/1R5K b - - 0 1", "d5", "d5f4", CUT, false, false},
        {"White mates at once (Rb8)", "7k/6pp/8/3n4/8/8/8/1R5K b - - 0 1", "d5", "d5c3", ACCEPT, false, false},
        {"the figure came back during the line", "7k/8/8/3n4/8/8/8/1R5K b - - 0 1", "d5", "d5b4 b1b2 b4d5 b2b1 d5c3",
         PASS, false, false},
        {"another piece moves", "7k/8/8/3n4/8/8/8/1R5K b - - 0 1", "d5", "h8g8", PASS, false, false},
    };
    RunCases(cases, std::size(cases), false);
}

TEST(CutStepsUnblock, WhiteWithPawnsOnly)
{
    const TUnblockCase cases[] = {
        {"most advanced pawn on the 3rd rank: cut first", "7k/8/8/8/8/P7/8/7K b - - 0 1", "h8", "h8g8", CUT, false, false},
        {"no White pawn at all", "7k/8/8/8/8/8/8/7K b - - 0 1", "h8", "h8g8", CUT, false, false},
        {"pawn on the 5th rank", "7k/8/8/P7/8/8/8/7K b - - 0 1", "h8", "h8g8", PASS, false, false},
        {"pawn on the 6th rank", "7k/8/P7/8/8/8/8/7K b - - 0 1", "h8", "h8g8", PASS, false, false},
    };
    // No figure is listed: the entry test alone decides.
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        TChessboard& p = PlayCutStepLine(*root, c.line, SH_DONTLETFIGUREUNBLOCK);
        EXPECT_EQ(c.expected, RunUnblock(p, c.what).m_outcome) << c.what;
    }
}

// Tolerant form, a listed Black rook a7 against White's rook e1.
constexpr const char* ROOKS = "k7/r7/8/8/8/8/8/4R2K b - - 0 1";

TEST(CutStepsUnblock, TolerantFormHeavyFigure)
{
    const TUnblockCase cases[] = {
        {"one step from its square", ROOKS, "a7", "a7b7", PASS, false, false},
        {"onto a square White wins: let through", ROOKS, "a7", "a7e7", PASS, true, false},
        {"away with many plies left: the register probe cannot decide", ROOKS, "a7", "a7a3", PASS, false, true},
        {"into the corner without a capture", "k7/8/8/8/8/8/r7/4R2K b - - 0 1", "a2", "a2a1", PASS, false, false},
    };
    RunCases(cases, std::size(cases), true);
    // Five plies left: the plain probe on a copy finds no mate, nor do quiet threats: cut.
    const TUnblockCase shortLine[] = {{"away with five plies left", ROOKS, "a7", "a7a3", CUT, false, false}};
    RunCases(shortLine, 1, true, TPlies{6, 7});
}

TEST(CutStepsUnblock, TolerantFormLightFigure)
{
    const TUnblockCase cases[] = {
        {"a knight to the edge: let go", "k7/8/8/8/8/1n6/8/4R2K b - - 0 1", "b3", "b3a1", PASS, false, false},
    };
    RunCases(cases, std::size(cases), true);
    // With SH_SWEEPINGWHITEROOK the edge is no excuse; White wins the knight on a1: let through with the mark.
    TTestRoot root("k7/8/8/8/8/1n6/8/4R2K b - - 0 1");
    root->m_pSearchContext->m_state.m_bBlockedFigureSetting = 1;
    ASSERT_EQ(0, root->AddMovedPieceSquare(Sq("b3")));
    TChessboard& p = PlayCutStepLine(*root, "b3a1", SH_DONTLETFIGUREUNBLOCK);
    p.m_dwSpecialHeuristics |= SH_SWEEPINGWHITEROOK;
    const TUnblockRun run = RunUnblock(p, "edge with the sweeping rook");
    EXPECT_EQ(PASS, run.m_outcome);
    EXPECT_TRUE(run.m_bMarked);
}

// The cut test answers 255 when the unblock step's probe could not decide and nothing else decided; the same
// position without the unblock bit answers 0.
TEST(CutStepsUnblock, UndecidedOnlyThroughTheUnblockStep)
{
    TTestRoot root(ROOKS);
    root->m_pSearchContext->m_state.m_bBlockedFigureSetting = 1;
    ASSERT_EQ(0, root->AddMovedPieceSquare(Sq("a7")));
    TChessboard& p = PlayCutStepLine(*root, "a7a3", SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(CUT_KEEP_UNDECIDED, HeuristicCutTest(p));
    EXPECT_EQ(CUT_KEEP_UNDECIDED, HeuristicCutTestLog(p));
    EXPECT_EQ(0, root->m_pSearchContext->m_state.m_byCutTestNesting);
    p.m_dwSpecialHeuristics = SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE | SH_SAVEQUEENROOK;
    EXPECT_EQ(CUT_KEEP, HeuristicCutTest(p));
}

TEST(CutStepsUnblock, OnlyLegalBlackMove)
{
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {"7k/5K1p/8/7P/8/8/8/8 b - - 0 1", "h7h6"},
        {"7k/5K1p/8/8/8/8/8/8 b - - 0 1", "h7h6"},
        {"7k/5K1p/8/7P/8/8/8/n7 b - - 0 1", "h7h6"},
        {"k7/8/1K6/8/8/8/7p/8 b - - 0 1", "a8b8"},
        {"k7/8/2K5/8/8/8/8/8 b - - 0 1", "a8a7"},
        {"k7/8/K7/8/8/8/8/8 b - - 0 1", "a8b8"},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TMove move = MakeMove(Sq(std::string(c.move, 2).c_str()), Sq(c.move + 2), 0);
        const std::vector<TMove> legal = LegalMoves(*root);
        const bool only = legal.size() == 1 && legal[0].from == move.from && legal[0].to == move.to;
        EXPECT_EQ(only, IsOnlyLegalBlackMove(*root, move)) << c.fen << " " << c.move;
    }
}

TEST(CutStepsUnblock, KingZoneCounts)
{
    {
        TTestRoot root("7k/8/8/8/8/8/8/R5RK w - - 0 1");
        EXPECT_EQ(1, CountWhiteAttackersOfBlackKingZone(*root)); // Rg1 on g7 and g8; the king does not count
    }
    {
        TTestRoot root("7k/Q7/8/8/8/8/8/R5RK w - - 0 1");
        EXPECT_EQ(2, CountWhiteAttackersOfBlackKingZone(*root));
    }
    TTestRoot root("7k/5n2/6b1/8/8/8/8/K5R1 w - - 0 1");
    EXPECT_EQ(2, CountBlackOfficersNearBlackKingExceptAttacked(*root, 255));
    EXPECT_EQ(1, CountBlackOfficersNearBlackKingExceptAttacked(*root, Sq("g6"))); // Rg1 attacks g6
    EXPECT_EQ(2, CountBlackOfficersNearBlackKingExceptAttacked(*root, Sq("f7")));
}

} // namespace
