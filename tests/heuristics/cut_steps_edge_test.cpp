// The Black-king-on-the-edge step of the cut test: verdict tables through real lines, the silent and logging forms
// agreeing, nothing happening with the bit off, and the record unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/chess_oracles.h"
#include "heuristics/cut_step_lines.h"
#include "heuristics/cut_steps.h"

namespace {

constexpr TCutStepOutcome PASS = TCutStepOutcome::Pass;
constexpr TCutStepOutcome CUT = TCutStepOutcome::Cut;
constexpr TCutStepOutcome ACCEPT = TCutStepOutcome::Accept;

TChessboard& Play(TChessboard& root, const std::string& line, uint32_t mask)
{
    TChessboard& position = PlayCutStepLine(root, line, 0);
    position.m_dwSpecialHeuristics = mask;
    return position;
}

TCutStepOutcome RunBoth(TChessboard& position, uint32_t bit, const std::string& what)
{
    return RunCutStepBothForms(CutStepKingOnEdge, position, bit, what);
}

using TSettings = std::function<void(TSearchState&)>;
const TSettings NONE = [](TSearchState&) {};

struct TEdgeCase {
    const char* what;
    const char* fen; // White to move
    const char* line;
    uint32_t extra; // further mask bits
    TSettings settings;
    TCutStepOutcome expected;
};

void RunTable(const TEdgeCase* cases, size_t count, int plies = 21)
{
    for (size_t i = 0; i < count; ++i) {
        const TEdgeCase& c = cases[i];
        TTestRoot root(c.fen, {plies, plies});
        c.settings(root->m_pSearchContext->m_state);
        TChessboard& child = Play(*root, c.line, SH_KEEPKINGONTHEEDGE | c.extra);
        EXPECT_EQ(c.expected, RunBoth(child, SH_KEEPKINGONTHEEDGE, c.what)) << c.what;
    }
}

TEST(CutStepsEdge, NormalFormExcursions)
{
    const auto corner = [](TSearchState& s) { s.bEdgeIncludeInnerCorners = 1; };
    const TEdgeCase cases[] = {
        {"king steps h5-g5 after a quiet White move", "8/8/8/7k/8/8/8/KR6 w - - 0 1", "b1b2 h5g5", 0, NONE, CUT},
        {"king walks along the edge", "8/8/8/7k/8/8/8/KR6 w - - 0 1", "b1b2 h5h4", 0, NONE, PASS},
        {"the step right after White took a rook", "8/8/8/7k/8/8/8/KRr5 w - - 0 1", "b1c1 h5g5", 0, NONE, PASS},
        {"the step right after White took a pawn", "8/8/8/7k/8/8/1Rp5/K7 w - - 0 1", "b2c2 h5g5", 0, NONE, CUT},
        {"b2 from c3, corner squares allowed", "8/8/8/8/8/2k5/8/4K2R w - - 0 1", "h1h4 c3b2", 0, corner, PASS},
        {"b2 from c3, not allowed", "8/8/8/8/8/2k5/8/4K2R w - - 0 1", "h1h4 c3b2", 0, NONE, CUT},
        {"b2 from the edge without a White queen", "8/8/8/8/8/k7/8/4K2R w - - 0 1", "h1h4 a3b2", 0, NONE, PASS},
        {"lone Black queen attacked", "K7/8/8/7k/3q4/8/8/1R6 w - - 0 1", "b1d1 h5g5", 0, NONE, PASS},
        {"lone Black queen not attacked", "K7/8/8/7k/3q4/8/8/1R6 w - - 0 1", "b1b2 h5g5", 0, NONE, CUT},
        // The sweeping rook: the root king stood on h2; the edge line it may use is the h-file.
        {"sweeping rook, along the root king's file", "8/8/8/8/3R4/8/7k/K1b5 w - - 0 1", "d4d5 h2h1",
         SH_SWEEPINGWHITEROOK, NONE, PASS},
        {"sweeping rook, onto the first rank", "8/8/8/8/3R4/8/7k/K1b5 w - - 0 1", "d4d5 h2g1", SH_SWEEPINGWHITEROOK,
         NONE, CUT},
        {"no sweeping rook, onto the first rank", "8/8/8/8/3R4/8/7k/K1b5 w - - 0 1", "d4d5 h2g1", 0, NONE, PASS},
    };
    RunTable(cases, std::size(cases));
}

TEST(CutStepsEdge, MaterialRelaxation)
{
    // White took a knight two moves back (gain 1 over the root), then a quiet move before the king's step.
    const char* fen = "8/8/8/7k/8/8/K7/1R1n4 w - - 0 1";
    const char* line = "b1d1 h5h4 a2a3 h4g4";
    const auto relax = [](int c, int extOnly) {
        return [c, extOnly](TSearchState& s) {
            s.EdgeRelaxCaptures = static_cast<uint8_t>(c);
            s.bEdgeRelaxExtEdgeOnly = static_cast<uint8_t>(extOnly);
        };
    };
    const TEdgeCase cases[] = {
        {"gain 1 reaches C=1", fen, line, 0, relax(1, 0), PASS},
        {"gain 1 short of C=2", fen, line, 0, relax(2, 0), CUT},
        {"C=1 serving the extended edge only", fen, line, 0, relax(1, 1), CUT},
    };
    RunTable(cases, std::size(cases));
}

TEST(CutStepsEdge, BareKingOneOffTheEdge)
{
    // White took the knight, then Kg7 with f6 and f7 covered by the rook on f3: only g6 is a free inner square,
    // and Ra5-a6 would close it. With 17 plies left that spares the position; with 5 the step goes on and cuts.
    // (The analysis flag 0x2 keeps the corner-square exception of g7 out of the way.)
    for (const int plies : {21, 9}) {
        TTestRoot root("7k/8/8/R7/8/5n2/8/K4R2 w - - 0 1", {plies, plies});
        root->m_shSetupFlags = 0x2;
        TChessboard& child = Play(*root, "f1f3 h8h7 a1b1 h7g7", SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(plies == 21 ? PASS : CUT, RunBoth(child, SH_KEEPKINGONTHEEDGE, "closing move")) << plies;
    }
}

TEST(CutStepsEdge, QuickMateAccepts)
{
    // Rb1-h1+ drives the king to g6, where Qg1 mates: the probe accepts; without the queen there is no mate.
    TTestRoot root("8/8/4K3/7k/8/8/8/QR6 w - - 0 1", {21, 21});
    TChessboard& child = Play(*root, "b1h1 h5g6", SH_KEEPKINGONTHEEDGE);
    ASSERT_TRUE(OracleMateInOne(child));
    EXPECT_EQ(ACCEPT, RunBoth(child, SH_KEEPKINGONTHEEDGE, "mate in one on g1"));
    TTestRoot bare("8/8/4K3/7k/8/8/8/1R6 w - - 0 1", {21, 21});
    TChessboard& rookOnly = Play(*bare, "b1h1 h5g6", SH_KEEPKINGONTHEEDGE);
    ASSERT_FALSE(OracleMateInOne(rookOnly));
    EXPECT_EQ(CUT, RunBoth(rookOnly, SH_KEEPKINGONTHEEDGE, "rook alone"));
    // The strict form accepts the same mate and passes the king's move without one.
    root->m_pSearchContext->m_state.m_bKeepKingOnEdgeStrict = 1;
    EXPECT_EQ(ACCEPT, RunBoth(child, SH_KEEPKINGONTHEEDGE, "strict, mate in one"));
    bare->m_pSearchContext->m_state.m_bKeepKingOnEdgeStrict = 1;
    EXPECT_EQ(PASS, RunBoth(rookOnly, SH_KEEPKINGONTHEEDGE, "strict, no mate"));
    // The candidate builder's flag drops the strict form: the normal form cuts again.
    rookOnly.m_wStateFlags |= SF_CANDIDATE_BUILDER;
    EXPECT_EQ(CUT, RunBoth(rookOnly, SH_KEEPKINGONTHEEDGE, "strictness dropped"));
}

TEST(CutStepsEdge, Deferral)
{
    const char* fen = "8/8/8/7k/8/8/8/KR6 w - - 0 1";
    const auto defer = [](TSearchState& s) {
        s.m_wEdgeReturnMoves = 2;
        s.EdgeRelaxCaptures = 3;
        s.bEdgeRelaxExtEdgeOnly = 0;
        s.bEdgeRelaxSkipDeferCheck = 0;
    };
    // Off the edge with 15 plies left: the move is marked and the limit becomes 11.
    TTestRoot root(fen, {17, 17});
    TSearchState& state = root->m_pSearchContext->m_state;
    defer(state);
    TChessboard& child = Play(*root, "b1b2 h5g5", SH_KEEPKINGONTHEEDGE);
    TMove move = child.m_lastMove;
    bool undecided = false;
    EXPECT_EQ(PASS, CutStepKingOnEdge(child, &move, undecided).m_outcome);
    EXPECT_NE(0, move.kind & MOVE_MARK_CUT_TEST);
    EXPECT_EQ(11, state.m_wEdgeReturnPlies);
    // A running deferral: passes at 11 plies left, cut at 9.
    for (const int plies : {13, 11}) {
        TTestRoot later(fen, {plies, plies});
        defer(later->m_pSearchContext->m_state);
        later->m_pSearchContext->m_state.m_wEdgeReturnPlies = 11;
        TChessboard& off = Play(*later, "b1b2 h5g5", SH_KEEPKINGONTHEEDGE);
        off.m_wStateFlags |= SF_KING_LEFT_EDGE;
        EXPECT_EQ(plies - 2 >= 11 ? PASS : CUT, RunBoth(off, SH_KEEPKINGONTHEEDGE, "running deferral"))
            << plies - 2 << " plies left";
    }
}

TEST(CutStepsEdge, FlightSquaresUpToTwo)
{
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"7k/8/6K1/8/8/1B6/8/8 w - - 0 1", 0}, // h8: Kg6 covers g7 and h7, the bishop g8
        {"7k/8/6K1/8/8/8/8/8 w - - 0 1", 1},   // without the bishop g8 is free
        {"8/8/8/3k4/8/8/8/K7 w - - 0 1", 2},  // open centre, stops at two
        {"7k/6pp/8/8/8/8/8/K7 w - - 0 1", 1}, // own pawns on g7 and h7: g8 alone
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, CountBlackKingFlightSquaresUpTo2(*root)) << c.fen;
    }
}

} // namespace
