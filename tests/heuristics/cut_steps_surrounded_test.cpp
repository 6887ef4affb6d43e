// The exceptions of the surrounded-king step's normal form, through the whole step in both forms on real lines.
#include <gtest/gtest.h>

#include <string>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_step_lines.h"
#include "heuristics/cut_steps.h"

namespace {

constexpr TCutStepOutcome PASS = TCutStepOutcome::Pass;
constexpr TCutStepOutcome CUT = TCutStepOutcome::Cut;
constexpr uint32_t BIT = SH_ASSERTBLACKKINGSURROUNDED;

TChessboard& Play(TChessboard& root, const std::string& line)
{
    TChessboard& position = PlayCutStepLine(root, line, 0);
    position.m_dwSpecialHeuristics = BIT;
    return position;
}

TCutStepOutcome RunBoth(TChessboard& position, const std::string& what)
{
    return RunCutStepBothForms(CutStepSurroundedKing, position, BIT, what, true);
}

TEST(CutStepsSurrounded, NormalFormExceptions)
{
    const struct {
        const char* what;
        const char* fen;
        const char* line;
        int16_t setup;
        TCutStepOutcome expected;
    } cases[] = {
        // A lone White queen against a king in the open: cut unless queens were just traded.
        {"lone queen, nothing traded", "8/8/8/4k3/8/8/8/KQ6 b - - 0 1", "e5d5", 0, CUT},
        {"kings three apart, no White king step closes the king in", "8/8/4k3/8/8/1K6/8/3Q4 b - - 0 1", "e6e5", 0,
         CUT},
        {"White just took the Black queen", "8/8/8/4k3/8/8/8/KQ1q4 w - - 0 1", "b1d1 e5f5", 0, PASS},
        // The seventh-rank promotion scan (the material exception switched off by the analysis flag 0x20):
        // g8 lies two squares from the king on f6 and Black cannot take there; a8 bears on nothing.
        {"pawn g7 promotes next to the king", "8/6P1/4k3/8/8/8/K7/8 b - - 0 1", "e6f6", 0x20, PASS},
        {"pawn a7 promotes far away", "8/P7/4k3/8/8/8/K7/8 b - - 0 1", "e6f6", 0x20, CUT},
        {"pawn a7 with the material exception on", "8/P7/4k3/8/8/8/K7/8 b - - 0 1", "e6f6", 0, PASS},
        {"pawn g7, a Black rook guards g8", "r7/6P1/4k3/8/8/8/K7/8 b - - 0 1", "e6f6", 0x20, CUT},
        // Queen and one more officer: Qd4 next to the king, covered by the bishop on a7, spares the position.
        {"queen lands on d4 covered by Ba7", "8/B7/4k3/8/8/8/8/K2Q4 b - - 0 1", "e6e5", 0, PASS},
        {"no covered landing square", "N7/8/4k3/8/8/8/8/K2Q4 b - - 0 1", "e6e5", 0, CUT},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        root->m_shSetupFlags = c.setup;
        EXPECT_EQ(c.expected, RunBoth(Play(*root, c.line), c.what)) << c.what;
    }
}

} // namespace
