// The quick refutation search: the verdicts of its White and Black nodes at the board's ends (no White move,
// stalemate, mate), its optimism at the horizon, and a stop.
#include <gtest/gtest.h>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/quick_refutation.h"
#include "register/temporary_register.h"
#include "search/search_support.h"

namespace {

TEST(QuickRefutation, VerdictsAtTheEnds)
{
    const struct {
        const char* what;
        const char* fen;
        uint16_t depth;
        uint8_t expected;
    } cases[] = {
        {"White has no legal move", "8/8/8/8/8/k7/2q5/K7 w - - 0 1", 2, QR_NO_MATE},
        {"Black is stalemated", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 3, QR_NO_MATE},
        {"Black is mated", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 3, QR_MATE},
        {"a mate in one at depth 1", "k7/8/1K6/8/8/8/8/7Q w - - 0 1", 1, QR_MATE},
        // At the horizon every reply that is neither mated in one nor cut counts as mated.
        {"the horizon counts a free king as mated", "8/8/8/4k3/8/8/8/K1Q5 b - - 0 1", 1, QR_MATE},
        // Against a lone bishop every reply leaves White without a mate: no mate even under the horizon rule.
        {"a reply that leaves White no mate", "8/8/8/4k3/8/8/8/K1B5 b - - 0 1", 1, QR_NO_MATE},
        {"depth 3 from White: still optimistic", "8/8/8/4k3/8/8/8/K1Q5 w - - 0 1", 3, QR_MATE},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const uint8_t verdict = root->IsWhiteToMove() ? QuickRefutationWhiteNode(*root, c.depth)
                                                      : QuickRefutationBlackNode(*root, c.depth);
        EXPECT_EQ(verdict, c.expected) << c.what;
        EXPECT_EQ(root->m_pSearchContext->m_state.ProbeDepth <= c.depth, true) << c.what;
    }
}

TEST(QuickRefutation, StopEndsBlackNodeWithMateAndWhiteNodeWithStop)
{
    TChessProblem problem;
    problem.m_byCommand.store(CMD_STOP);
    TTestRoot white("k7/8/1K6/8/8/8/8/7Q w - - 0 1");
    white->m_pProblem = &problem;
    EXPECT_EQ(QuickRefutationWhiteNode(*white, 3), QR_STOPPED);
    TTestRoot black("8/8/8/4k3/8/8/8/K1B5 b - - 0 1");
    black->m_pProblem = &problem;
    black->m_pSearchContext->m_state.m_byStopLevel.store(2);
    EXPECT_EQ(QuickRefutationBlackNode(*black, 3), QR_MATE);
}

TEST(QuickRefutation, RegisterAnswersFirst)
{
    // A stored no-mate answers the White node as doubtful, never as a refutation; a stored mate answers mate.
    TChessProblem problem;
    TAggregatedTemporaryChessboardRegister reg;
    reg.m_pOwnerProblem = &problem;
    reg.SetBucketCount(1024, false);
    reg.SetCapacity(1000);
    problem.m_pTemporaryRegister = &reg;
    {
        TTestRoot root("8/8/8/4k3/8/8/8/K1Q5 w - - 0 1", {5, 11});
        root->m_pProblem = &problem;
        EXPECT_EQ(QuickRefutationWhiteNode(*root, 2), QR_MATE) << "optimistic without an entry";
        StoreVerdict(*root, 5, false);
        EXPECT_EQ(QuickRefutationWhiteNode(*root, 2), QR_DOUBTFUL);
    }
    {
        TTestRoot root("8/8/8/8/8/k7/2q5/K7 w - - 0 1", {5, 11});
        root->m_pProblem = &problem;
        StoreVerdict(*root, 3, true);
        EXPECT_EQ(QuickRefutationWhiteNode(*root, 2), QR_MATE) << "the register speaks before the moves";
    }
    problem.m_pTemporaryRegister = nullptr;
}

TEST(QuickRefutation, ProbeLoopAsksTheSearch)
{
    // White without a legal move after Black's reply: the reply refutes, once the search is installed.
    const auto previous = SearchHooks.m_pfnQuickRefutationWhiteNode;
    TTestRoot root("8/8/8/8/8/k7/2q5/K7 w - - 0 1");
    SearchHooks.m_pfnQuickRefutationWhiteNode = nullptr;
    EXPECT_EQ(RunQuickerRefutationLoop(*root, 2, 4, false), 0);
    InstallQuickRefutationHook();
    EXPECT_EQ(RunQuickerRefutationLoop(*root, 2, 4, false), QR_NO_MATE);
    SearchHooks.m_pfnQuickRefutationWhiteNode = previous;
}

} // namespace
