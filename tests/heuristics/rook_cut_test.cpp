// The rook's tests against the Black pawns and the Black king from below, and the repetition setting that a lone
// rook's pawn-only lines switch on for the rest of the solve.
#include <gtest/gtest.h>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter.h"
#include "heuristics/sweeping_rook.h"

namespace {

TMove M(const char* from, const char* to) { return MakeMove(Sq(from), Sq(to), 0); }

TChessboard& Play(TChessboard& position, TMove move)
{
    TChessboard* child = ChildSlot(position);
    *child = position;
    child->m_pParent = &position;
    EXPECT_NE(0, child->MakeWhiteMoveForReplay(&move));
    return *child;
}

// Black's pawn moves when Black is not in check: double steps and promotions by kind count; in check nothing.
TEST(RookCut, BlackPawnMobility)
{
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", 2},                // the double step
        {"4k3/8/8/8/8/8/1p6/R1N1K3 w - - 0 1", 12},           // a push and two captures, four kinds each
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1", 12},           // either side to move
        {"4k3/3p4/8/1B6/8/8/8/7K w - - 0 1", 0},              // pinned on a diagonal, it cannot push
        {"4k3/4p3/8/8/8/8/8/4R2K w - - 0 1", 2},              // pinned on the file, it still pushes
        {"4k3/2p5/8/8/B7/8/8/K7 b - - 0 1", 0},               // in check: the block c7-c6 does not count
    };
    for (const auto& c : cases) {
        const TChessboard position = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, SumBlackPawnMobility(position)) << c.fen;
    }
}

// A rook on the 1st rank cuts the king off from below: on the king's file or a neighbouring one, a square next to
// the king that White guards, no other Black piece guards, and a Black officer stands beside.
TEST(RookCut, CutFromBelow)
{
    const struct {
        const char* what;
        const char* fen;
        const char* rook;
        bool expected;
    } cases[] = {
        {"e4 guarded by the rook, the bishop beside it", "8/8/8/4k3/3b4/8/7K/4R3 w - - 0 1", "e1", true},
        {"the neighbouring file, the knight beside d4", "8/8/8/2n1k3/8/8/8/K2R4 w - - 0 1", "d1", true},
        {"no Black officer beside the square", "8/8/8/4k3/8/8/7K/4R3 w - - 0 1", "e1", false},
        {"a Black knight guards e4", "8/8/8/4k3/3b4/8/5n1K/4R3 w - - 0 1", "e1", false},
        {"a White piece stands on e4", "8/8/8/4k3/3bP3/8/7K/4R3 w - - 0 1", "e1", false},
        {"the king may step to e4", "8/8/8/4k3/3b4/8/4p2K/4R3 w - - 0 1", "e1", false},
        {"the rook two files away", "8/8/8/4k3/3b4/8/7K/2R5 w - - 0 1", "c1", false},
    };
    for (const auto& c : cases) {
        const TChessboard position = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, CanRookCutKingFromBelow(position, Sq(c.rook))) << c.what;
    }
}

int Adjusted(TChessboard& node, TCandidateTrial trial, const TMove& move, int v)
{
    TNodeFilterState state;
    SetUpFilterNode(node, state, nullptr);
    trial.m_pPosition = &Play(node, move);
    TTrialNodeValues values;
    values.m_byBlackKingFlights = 3;
    int direct = 0;
    return AdjustTrialScore(node, state, values, trial, move, v, false, direct);
}

// Under SH_SWEEPINGWHITEROOK a quiet rook move to the 1st rank that cuts the king off from below halves the score,
// unless the trial reports a material loss.
TEST(RookCut, SweepingRookHalvesTheCut)
{
    TTestRoot root("8/8/8/2n1k3/8/8/8/K6R w - - 0 1", TPlies{39, 41});
    TCandidateTrial trial{};
    trial.m_cKingReplies = 3;
    const int plain = Adjusted(*root, trial, M("h1", "d1"), 3);
    root->m_dwSpecialHeuristics = SH_SWEEPINGWHITEROOK;
    EXPECT_EQ(plain / 2, Adjusted(*root, trial, M("h1", "d1"), 3));
}

// A lone rook whose move leaves Black only pawn replies while Black keeps two free officers switches the repetition
// test on: for the node (bit 0x200) and, through the problem's setting, for every later node's set-up.
TEST(RookCut, LoneRookSwitchesRepetitionOnForTheSolve)
{
    TChessProblem problem;
    TTestRoot root("k7/8/2n5/8/5b2/p7/8/R3K3 w - - 0 1", TPlies{39, 41});
    root->m_pProblem = &problem;
    TNodeFilterState state;
    SetUpFilterNode(*root, state, nullptr);
    EXPECT_EQ(0, state.m_bRepetitionTest);
    TCandidateTrial trial{};
    trial.m_cPawnReplies = 1;
    Adjusted(*root, trial, M("a1", "b1"), 1);
    EXPECT_NE(0, root->m_shSetupFlags & 0x200);
    EXPECT_EQ(1, problem.m_byRepetitionSetting.load());
    TTestRoot later("k7/8/2n5/8/5b2/p7/8/1R2K3 w - - 0 1", TPlies{37, 41});
    later->m_pProblem = &problem;
    SetUpFilterNode(*later, state, nullptr);
    EXPECT_EQ(1, state.m_bRepetitionTest);
    later->m_pProblem = nullptr;
    root->m_pProblem = nullptr;

    // Without Black officers the lines cannot repeat that way: the setting stays off.
    TChessProblem other;
    TTestRoot pawnsOnly("k7/8/8/8/8/p7/8/R3K3 w - - 0 1", TPlies{39, 41});
    pawnsOnly->m_pProblem = &other;
    Adjusted(*pawnsOnly, trial, M("a1", "b1"), 1);
    EXPECT_EQ(0, other.m_byRepetitionSetting.load());
    pawnsOnly->m_pProblem = nullptr;
}

} // namespace
