#include <gtest/gtest.h>

#include <string>

#include "common/settings_scope.h"
#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/rules/fen.h"
#include "heuristics/start_position_check.h"
#include "solving/solving_driver.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

namespace {

// Mate in 2 with the only key Qa7-f2.
constexpr const char* QUEEN_MATE = "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1";

std::string KeysOf(const TMoveList& keys)
{
    std::string text;
    for (size_t i = 0; i < keys.Size(); ++i) {
        const TMove& m = *keys.Item(i);
        text += std::string(1, char('a' + m.from % 8)) + char('1' + m.from / 8) + char('a' + m.to % 8) +
                char('1' + m.to / 8) + " ";
    }
    return text;
}

TMoveList Solve(TChessProblem& problem)
{
    TSolveProblemArgs args;
    args.m_bWindow = false;
    TSolveProblemResult result;
    return SolveProblem(problem, args, result);
}

} // namespace

// The problem is made before the settings change: the solve takes the settings published when it starts, and
// the precalculated-data budget it derives from the problem's options stays its own.
TEST(SolveSettings, ASolveTakesThePublishedSettingsWhenItStarts)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TChessProblem problem;
    TChessboard& root = *problem.m_pRoot;
    bool castling = false, enPassant = false;
    std::string error;
    ASSERT_TRUE(ParseFEN(root, QUEEN_MATE, castling, enPassant, &error)) << error;
    root.m_pProblem = &problem;
    problem.SetMateInMoves(2);
    CheckStartPosition(root, problem.m_nStipulationPlies, 1, nullptr);
    const uint64_t publishedBudget = Settings()->m_qwPrecalculatedDataBudgetBytes;
    {
        const TSettingsScope safe([](TSettings& settings) {
            settings.m_bQuickMode = 0;
            settings.m_byUseMainVariantAsSortIndications = 2;
        });
        problem.m_nGlobalRegisterMB = 3;
        EXPECT_EQ(KeysOf(Solve(problem)), "a7f2 ");
        EXPECT_EQ(problem.m_settings.m_bQuickMode, 0);
        EXPECT_EQ(problem.m_bSafeMode, 1);
        EXPECT_EQ(problem.m_nMainVariantAsSortIndications, 2);
        EXPECT_EQ(problem.m_settings.m_qwPrecalculatedDataBudgetBytes, uint64_t{3} << 20);
        EXPECT_EQ(Settings()->m_qwPrecalculatedDataBudgetBytes, publishedBudget);
    }
    problem.m_dwFileOptions |= FO_NOGLOBREG;
    EXPECT_EQ(KeysOf(Solve(problem)), "a7f2 ");
    EXPECT_EQ(problem.m_settings.m_bQuickMode, 1);
    EXPECT_EQ(problem.m_bSafeMode, 0);
    EXPECT_EQ(problem.m_nMainVariantAsSortIndications, 0);
    EXPECT_EQ(problem.m_settings.m_qwPrecalculatedDataBudgetBytes, 0u);
}
