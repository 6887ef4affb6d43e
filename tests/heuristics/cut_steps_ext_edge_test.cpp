// The Black-king-within-the-extended-edge step of the cut test: verdict tables through real lines in both forms,
// the bit off passing, the record unchanged, and the count of two-step escapes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_step_lines.h"
#include "heuristics/cut_steps.h"

namespace {

constexpr TCutStepOutcome PASS = TCutStepOutcome::Pass;
constexpr TCutStepOutcome CUT = TCutStepOutcome::Cut;
constexpr uint32_t BIT = SH_KEEPKINGWITHINEXTEDGE;

TChessboard& Play(TChessboard& root, const std::string& line)
{
    TChessboard& position = PlayCutStepLine(root, line, 0);
    position.m_dwSpecialHeuristics = BIT;
    return position;
}

TCutStepOutcome RunBoth(TChessboard& position, const std::string& what)
{
    return RunCutStepBothForms(CutStepKingWithinExtendedEdge, position, BIT, what);
}

using TSettings = std::function<void(TSearchState&)>;
const TSettings NONE = [](TSearchState&) {};

struct TCase {
    const char* what;
    const char* fen; // White to move
    const char* line;
    TSettings settings;
    TCutStepOutcome expected;
};

void RunTable(const TCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TCase& c = cases[i];
        TTestRoot root(c.fen, {21, 21});
        c.settings(root->m_pSearchContext->m_state);
        EXPECT_EQ(c.expected, RunBoth(Play(*root, c.line), c.what)) << c.what;
    }
}

TEST(CutStepsExtEdge, NormalVariant)
{
    const auto relax = [](TSearchState& s) { s.EdgeRelaxCaptures = 1; };
    const TCase cases[] = {
        {"b4-c4 leaves the extended edge", "8/8/8/8/1k6/8/8/K6R w - - 0 1", "h1h2 b4c4", NONE, CUT},
        {"a4-b4 stays within it", "8/8/8/8/k7/8/8/K6R w - - 0 1", "h1h2 a4b4", NONE, PASS},
        {"bare king on c3 against an officer", "8/8/8/8/3k4/8/8/K6R w - - 0 1", "h1h2 d4c3", NONE, PASS},
        {"c3 with a Black knight left", "7n/8/8/8/3k4/8/8/K6R w - - 0 1", "h1h2 d4c3", NONE, CUT},
        {"c3 from b3, no White queen", "7n/8/8/8/8/1k6/8/K6R w - - 0 1", "h1h2 b3c3", NONE, PASS},
        {"C=1, the lone Black rook hangs", "8/8/8/4r3/1k6/8/8/K6R w - - 0 1", "h1h5 b4c4", relax, PASS},
        {"C=1, the lone Black rook is safe", "4r3/8/8/8/1k6/8/8/K6R w - - 0 1", "h1h5 b4c4", relax, CUT},
        {"a queen promotion just before", "8/P7/8/8/3k4/8/8/K7 w - - 0 1", "a7a8q d4e5", NONE, PASS},
        {"the same king step after a quiet move", "8/8/8/8/3k4/8/8/KR6 w - - 0 1", "b1b2 d4e5", NONE, CUT},
    };
    RunTable(cases, std::size(cases));
}

TEST(CutStepsExtEdge, EdgeMoveVariant)
{
    const auto strict = [](TSearchState& s) { s.bExtEdgeBackToEdgeOnly = 1; };
    const TCase cases[] = {
        {"first king move from the root square", "8/8/8/8/7k/8/8/KR6 w - - 0 1", "b1b2 h4g4", strict, PASS},
        {"a later step in from the edge", "8/8/8/8/7k/8/8/KR6 w - - 0 1", "b1b2 h4h3 b2b1 h3g3", strict, CUT},
        {"a later step along the edge", "8/8/8/8/7k/8/8/KR6 w - - 0 1", "b1b2 h4h3 b2b1 h3h2", strict, PASS},
        {"the normal variant lets g3 be", "8/8/8/8/7k/8/8/KR6 w - - 0 1", "b1b2 h4h3 b2b1 h3g3", NONE, PASS},
    };
    RunTable(cases, std::size(cases));
}

TEST(CutStepsExtEdge, Deferral)
{
    // d = 2 with 15 plies left at the step: marked, limit 11; without d the same position is cut.
    TTestRoot root("8/8/8/8/1k6/8/8/K6R w - - 0 1", {17, 17});
    TSearchState& state = root->m_pSearchContext->m_state;
    state.m_wEdgeReturnMoves = 2;
    state.EdgeRelaxCaptures = 3;
    state.bEdgeRelaxSkipDeferCheck = 0;
    TChessboard& child = Play(*root, "h1h2 b4c4");
    TMove move = child.m_lastMove;
    bool undecided = false;
    EXPECT_EQ(PASS, CutStepKingWithinExtendedEdge(child, &move, undecided).m_outcome);
    EXPECT_NE(0, move.kind & MOVE_MARK_CUT_TEST);
    EXPECT_EQ(11, state.m_wEdgeReturnPlies);
    child.m_wStateFlags |= SF_KING_LEFT_EDGE;
    state.m_wEdgeReturnPlies = 16;
    EXPECT_EQ(CUT, RunBoth(child, "running deferral below its limit"));
    state.m_wEdgeReturnPlies = 15;
    EXPECT_EQ(PASS, RunBoth(child, "running deferral at its limit"));
}

TEST(CutStepsExtEdge, TwoStepEscapes)
{
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 5},   // corner: only the five squares on the board
        {"8/8/8/8/4k3/8/8/K7 w - - 0 1", 16}, // open centre
        {"5K1k/8/8/8/8/8/8/8 w - - 0 1", 2},  // only h7 is free: g6 and h6 through it, f6 not
        {"7k/5K2/8/8/8/8/8/8 w - - 0 1", 1},  // h6 through h7
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.expected, CountBlackKingTwoStepEscapes(*root)) << c.fen;
        EXPECT_EQ(0, std::memcmp(&before, &*root, sizeof before)) << c.fen;
    }
}

} // namespace
