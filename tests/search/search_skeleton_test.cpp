// The pieces the search loops share: the walk over Black's replies (checked against the brute-force oracle), the
// guards of the special-heuristics mask and of the edge pass, the retry after a postponement and the progress
// report.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

// The oracle first: its own check test must not meet the searches' one.
#include "search/mate_oracle.h"

#include "core/rules/special_heuristics.h"
#include "common/test_position.h"
#include "search/leaf_mate_tests.h"
#include "search/search_skeleton.h"
#include "search/solve_bench.h"

namespace {

// Black to move with two plies left: a reply, then White's mate in one.
constexpr uint16_t REPLY_PLIES = 2;

TEST(WalkBlackRepliesTest, EndsAsTheRulesAndTheVisitorSay)
{
    struct Case {
        const char* what;
        const char* fen;
        uint16_t plies;
        bool stopAtFirst;
        TReplyWalk::TEnd end;
        bool made;
        bool allPassed;
        int visits;
    } cases[] = {
        // Black is mated: nothing to make, and that counts as every reply passing.
        {"mated", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", REPLY_PLIES, false, TReplyWalk::Complete, false, true, 0},
        // Stalemate: nothing to make, and no pass.
        {"stalemate", "k7/8/1QK5/8/8/8/8/8 b - - 0 1", REPLY_PLIES, false, TReplyWalk::Complete, false, false, 0},
        // Every king move is handed over, in order, and the walk completes.
        {"all king moves", "8/8/8/3k4/8/8/8/K7 b - - 0 1", REPLY_PLIES, false, TReplyWalk::Complete, true, true, 8},
        // The visitor's false ends the walk on the first reply.
        {"stopped", "8/8/8/3k4/8/8/8/K7 b - - 0 1", REPLY_PLIES, true, TReplyWalk::Stopped, true, false, 1},
        // Taking White's last piece leaves White no mate (a verdict given with more than two plies to go): the
        // walk ends there, the capture unvisited.
        {"escape", "8/8/8/8/8/8/1kR5/4K3 b - - 0 1", 4, false, TReplyWalk::Escaped, true, false, -1},
    };
    for (const Case& c : cases) {
        TSolveBench bench(c.fen, c.plies);
        int visits = 0;
        const TReplyWalk walk = WalkBlackReplies(bench.m_root, [&](TChessboard& after, const TMove& reply) {
            ++visits;
            EXPECT_EQ(after.m_pParent, &bench.m_root) << c.what;
            EXPECT_TRUE(after.m_lastMove.from == reply.from && after.m_lastMove.to == reply.to) << c.what;
            EXPECT_EQ(after.m_wPliesLeft, c.plies - 1) << c.what;
            return !c.stopAtFirst;
        });
        EXPECT_EQ(static_cast<int>(walk.m_end), static_cast<int>(c.end)) << c.what;
        EXPECT_EQ(walk.m_bMade, c.made) << c.what;
        EXPECT_EQ(walk.AllPassed(bench.m_root), c.allPassed) << c.what;
        if (c.visits >= 0) {
            EXPECT_EQ(visits, c.visits) << c.what;
        }
    }
}

TEST(WalkBlackRepliesTest, PassesOverTheSkippedRepliesUnmade)
{
    // Kxc2 would end the walk with the escape verdict; passed over, the walk completes over the other moves.
    TSolveBench bench("8/8/8/8/8/8/1kR5/4K3 b - - 0 1", 4);
    TMove replies[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(bench.m_root, replies);
    const uint8_t c2 = Sq("c2");
    int visits = 0;
    const TReplyWalk walk = WalkBlackReplyListExcept(
        bench.m_root, replies, count, [c2](const TMove& reply) { return reply.to == c2; },
        [&](TChessboard&, const TMove& reply) {
            ++visits;
            EXPECT_NE(reply.to, c2);
            return true;
        });
    EXPECT_EQ(static_cast<int>(walk.m_end), static_cast<int>(TReplyWalk::Complete));
    EXPECT_TRUE(walk.m_bMade);
    EXPECT_GT(visits, 0);
}

TEST(WalkBlackRepliesTest, EveryReplyAllowingMateInOneAgreesWithTheOracle)
{
    const char* fens[] = {
        "k7/8/1K6/8/8/8/8/7R b - - 0 1",       // 1...Kb8 2.Rh8#
        "k7/8/1K6/8/8/8/8/6R1 b - - 0 1",      // 1...Kb8 2.Rg8#
        "k7/8/2K5/8/8/8/8/7R b - - 0 1",       // the king escapes to b7's side
        "7k/8/5KQ1/8/8/8/8/8 b - - 0 1",       // stalemate-like squeeze: Black has no move
        "4k3/8/4K3/8/8/8/8/R6R b - - 0 1",     // two rooks: every king move is mated
        "4k3/4p3/4K3/8/8/8/8/R7 b - - 0 1",    // a pawn cannot move; Kd8/Kf8 then Ra8#
        "r3k3/8/4K3/8/8/8/8/7R b - - 0 1",     // a Black rook to defend with
    };
    int mates = 0;
    for (const char* fen : fens) {
        TSolveBench bench(fen, REPLY_PLIES);
        const bool expected = mate_oracle::BlackLosesWithin(bench.m_root, 1);
        mates += expected ? 1 : 0;
        EXPECT_EQ(DoAllBlackRepliesPass(bench.m_root, [](TChessboard& after) { return HasWhiteMateInOne(after); }),
                  expected)
            << fen;
        EXPECT_EQ(AllBlackRepliesAllowMateInOne(bench.m_root), expected) << fen;
    }
    // The table holds both answers.
    EXPECT_GT(mates, 0);
    EXPECT_LT(mates, static_cast<int>(std::size(fens)));
}

TEST(SpecialHeuristicsGuardTest, PutsMaskAndParametersBackOnEveryWayOut)
{
    TSolveBench bench("4k3/8/4K3/8/8/8/8/7R w - - 0 1", 3);
    TChessboard& p = bench.m_root;
    p.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    p.m_dwHeurParams = 0x12345678; // not what the mask computes: only the guard's copy can bring it back
    auto leaveEarly = [&](bool early) {
        TSpecialHeuristicsGuard guard(p);
        guard.Set(SH_FINDFORCEDMATE);
        EXPECT_EQ(p.m_dwSpecialHeuristics, static_cast<uint32_t>(SH_FINDFORCEDMATE));
        EXPECT_EQ(p.m_dwHeurParams, p.ComputeHeurParams());
        if (early)
            return;
        p.m_dwSpecialHeuristics = 0;
    };
    for (bool early : {true, false}) {
        leaveEarly(early);
        EXPECT_EQ(p.m_dwSpecialHeuristics, static_cast<uint32_t>(SH_KEEPKINGONTHEEDGE)) << early;
        EXPECT_EQ(p.m_dwHeurParams, 0x12345678u) << early;
    }
}

TEST(SpecialHeuristicsGuardTest, EdgePassIsOneLevelDeeperOnlyInItsScope)
{
    TSolveBench bench("4k3/8/4K3/8/8/8/8/7R w - - 0 1", 3);
    TChessboard& p = bench.m_root;
    TSearchState& state = StateOf(p);
    p.m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
    const uint32_t params = p.m_dwHeurParams;
    {
        const TEdgePassGuard edge(p, SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(p.m_dwSpecialHeuristics, static_cast<uint32_t>(SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(state.m_bEdgePass, 1);
        EXPECT_EQ(state.m_byEdgePassNesting, 1);
        {
            const TEdgePassGuard inner(p, p.m_dwSpecialHeuristics);
            EXPECT_EQ(state.m_byEdgePassNesting, 2);
        }
        EXPECT_EQ(state.m_bEdgePass, 1);
        EXPECT_EQ(state.m_byEdgePassNesting, 1);
    }
    EXPECT_EQ(p.m_dwSpecialHeuristics, static_cast<uint32_t>(SH_FINDFORCEDMATE));
    EXPECT_EQ(p.m_dwHeurParams, params);
    EXPECT_EQ(state.m_bEdgePass, 0);
    EXPECT_EQ(state.m_byEdgePassNesting, 0);
}

TEST(RetryIfInterruptedTest, OnlyAMarkedAnswerIsSearchedAgain)
{
    struct Case {
        const char* what;
        bool marked;
        bool stopPosted;
        TRetry retry;
        int k;
    } cases[] = {
        {"no mark: the answer stands", false, false, TRetry::Settled, 3},
        {"marked, carried out elsewhere: the same move again", true, false, TRetry::Again, 2},
        {"marked, and a stop is pending: leave", true, true, TRetry::Return0, 3},
    };
    for (const Case& c : cases) {
        TSolveBench bench("4k3/8/4K3/8/8/8/8/7R w - - 0 1", 3);
        TChessboard& p = bench.m_root;
        TMove list[MOVE_BUFFER_SIZE];
        const int count = GenerateWhiteMoveList(p, list);
        ASSERT_GT(count, 4);
        if (c.marked)
            MarkPostponeInterrupted(p);
        if (c.stopPosted) {
            ASSERT_TRUE(bench.m_problem.PostCommand(CMD_STOP, CMD_ALL_THREADS));
        }
        int k = 3;
        const TRetry retry = RetryIfInterrupted(p, TPollKind::Replies, list, count, k);
        EXPECT_EQ(static_cast<int>(retry), static_cast<int>(c.retry)) << c.what;
        EXPECT_EQ(k, c.k) << c.what;
        EXPECT_FALSE(IsPostponeInterrupted(p)) << c.what; // the mark is taken in every case
    }
}

std::vector<const TChessboard*> g_shown;

void RecordProgress(TChessboard* position, const void*) { g_shown.push_back(position); }

TEST(ReportSearchProgressTest, ShowsThePositionAndNotesTheTimeWhenACallbackIsInstalled)
{
    TSolveBench bench("4k3/8/4K3/8/8/8/8/7R w - - 0 1", 3);
    TSearchState& state = StateOf(bench.m_root);
    const TProgressCallback saved = GetProgressCallback();

    SetProgressCallback(nullptr);
    state.m_qwLastProgressTick = 0;
    ReportSearchProgress(bench.m_root);
    EXPECT_EQ(state.m_qwLastProgressTick, 0u);

    g_shown.clear();
    SetProgressCallback(&RecordProgress);
    ReportSearchProgress(bench.m_root);
    SetProgressCallback(saved);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0], &bench.m_root);
    EXPECT_NE(state.m_qwLastProgressTick, 0u);
}

} // namespace
