#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"

namespace {

uint32_t g_processors = 1;
uint32_t FakeProcessorCount() { return g_processors; }

// Problems built with a chosen processor count; the services are put back afterwards.
class ChessProblemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = ProblemServices();
        TProblemServices services = m_saved;
        services.pfnCountProcessors = &FakeProcessorCount;
        services.pfnCreateTemporaryRegister = nullptr;
        SetProblemServices(services);
        g_processors = 1;
    }
    void TearDown() override { SetProblemServices(m_saved); }

    TProblemServices m_saved;
};

constexpr TMove E2E4 = MakeMove(12, 28);
constexpr TMove D2D4 = MakeMove(11, 27);
constexpr TMove G1F3 = MakeMove(6, 21);

TEST_F(ChessProblemTest, PostCommandPrecedence)
{
    struct TCase {
        const char* name;
        uint8_t pending;
        int16_t pendingThread;
        uint8_t command;
        int16_t thread;
        bool accepted;
    };
    const TCase cases[] = {
        {"same command for another thread is refused", CMD_PAUSE, 5, CMD_PAUSE, 7, false},
        {"same command widened to all threads", CMD_PAUSE, 5, CMD_PAUSE, CMD_ALL_THREADS, true},
        {"same command repeated for the same thread", CMD_PAUSE, 5, CMD_PAUSE, 5, true},
        {"a higher command replaces a lower one", CMD_PAUSE, 5, CMD_POSTPONE, 7, true},
        {"a lower command is refused", CMD_STOP, CMD_ALL_THREADS, CMD_PAUSE, CMD_ALL_THREADS, false},
        {"stop over postpone", CMD_POSTPONE, 3, CMD_STOP, 4, true},
        {"pause from run", CMD_RUN, CMD_ALL_THREADS, CMD_PAUSE, 2, true},
    };
    for (const TCase& c : cases) {
        TChessProblem problem;
        problem.m_byCommand = c.pending;
        problem.m_shCommandThread = c.pendingThread;
        EXPECT_EQ(problem.PostCommand(c.command, c.thread), c.accepted) << c.name;
        EXPECT_EQ(problem.m_byCommand.load(), c.accepted ? c.command : c.pending) << c.name;
        EXPECT_EQ(problem.m_shCommandThread.load(), c.accepted ? c.thread : c.pendingThread) << c.name;
        EXPECT_EQ(problem.m_byCommandLock.load(), 0) << c.name;
    }
}

TEST_F(ChessProblemTest, CommandForAddressesOneThreadOrAll)
{
    TChessProblem problem;
    EXPECT_EQ(problem.CommandFor(3), CMD_RUN);
    ASSERT_TRUE(problem.PostCommand(CMD_PAUSE, 3));
    EXPECT_EQ(problem.CommandFor(3), CMD_PAUSE);
    EXPECT_EQ(problem.CommandFor(4), CMD_RUN);
    problem.PostStopToAll();
    EXPECT_EQ(problem.CommandFor(4), CMD_STOP);
    EXPECT_EQ(problem.CommandFor(3), CMD_STOP);
    problem.ResumeCommands();
    EXPECT_EQ(problem.CommandFor(3), CMD_RUN);
}

TEST_F(ChessProblemTest, PostponementIsCarriedOutAndReArmed)
{
    TChessProblem problem;
    problem.SetMateInMoves(3);
    ASSERT_TRUE(problem.PostCommand(CMD_PAUSE, 2)); // pending before the postponement
    problem.PostPostponement(CMD_ALL_THREADS, 5, 1, 0, G1F3);
    EXPECT_EQ(problem.m_byCommand.load(), CMD_POSTPONE);
    EXPECT_EQ(problem.m_wPostponePlies, 5);
    EXPECT_EQ(problem.m_byPostponeMode, 1);
    EXPECT_EQ(problem.m_nPostponeContinue, 0);
    EXPECT_TRUE(IsSameMove(problem.m_PostponeTargetMove, G1F3));
    EXPECT_EQ(problem.m_bySavedCommand, CMD_PAUSE);
    EXPECT_EQ(problem.m_shSavedCommandThread, 2);

    // The node that carried it out restores the deferred command; later polls see it.
    EXPECT_TRUE(problem.SetCommandUnlessStopping(problem.m_bySavedCommand, problem.m_shSavedCommandThread));
    EXPECT_EQ(problem.CommandFor(2), CMD_PAUSE);
    EXPECT_EQ(problem.CommandFor(1), CMD_RUN);

    // A stop that arrived meanwhile is never overwritten by the re-arming.
    problem.PostPostponement(CMD_ALL_THREADS, 5, 0, 1, TMove{});
    problem.PostStopToAll();
    EXPECT_FALSE(problem.SetCommandUnlessStopping(problem.m_bySavedCommand, problem.m_shSavedCommandThread));
    EXPECT_EQ(problem.m_byCommand.load(), CMD_STOP);
}

TEST_F(ChessProblemTest, PostponementOfTheMoveInProgressAddressesTheRootLoop)
{
    TChessProblem problem;
    problem.SetMateInMoves(4);
    problem.PostPostponement(CMD_ALL_THREADS, MAX_STIPULATION_PLIES, 0, 1, TMove{});
    EXPECT_EQ(problem.m_wPostponePlies, 7); // the root's plies left, a White-to-move level
}

TEST_F(ChessProblemTest, ClearPostponeCommandTouchesOnlyPostponements)
{
    TChessProblem problem;
    problem.PostPostponement(4, 3, 0, 1, TMove{});
    problem.ClearPostponeCommand();
    EXPECT_EQ(problem.m_byCommand.load(), CMD_RUN);
    problem.PostStopToAll();
    problem.ClearPostponeCommand();
    EXPECT_EQ(problem.m_byCommand.load(), CMD_STOP);
}

TEST_F(ChessProblemTest, ConcurrentPostersEndWithTheStrongestCommand)
{
    TChessProblem problem;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&problem, t] {
            for (int i = 0; i < 2000; ++i) {
                problem.PostCommand(static_cast<uint8_t>(1 + (i + t) % 2), static_cast<int16_t>(t));
                problem.CommandFor(static_cast<int16_t>(t));
            }
            if (t == 3)
                problem.PostCommand(CMD_STOP, CMD_ALL_THREADS);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(problem.m_byCommand.load(), CMD_STOP);
    EXPECT_EQ(problem.m_byCommandLock.load(), 0);
}

TEST_F(ChessProblemTest, AddKeyMoveCountsDistinctMovesAndStopsOnDual)
{
    TChessProblem problem;
    problem.m_dwFileOptions = FO_STOPONDUAL;
    problem.AddKeyMove(E2E4);
    problem.AddKeyMove(TMove{12, 28, 0, 5}); // the same move with another extra byte
    EXPECT_EQ(problem.m_KeyMovesFound.Size(), 1u);
    EXPECT_EQ(problem.m_byCommand.load(), CMD_RUN);
    EXPECT_TRUE(problem.IsKeyMoveFound(E2E4));
    EXPECT_FALSE(problem.IsKeyMoveFound(D2D4));
    problem.AddKeyMove(D2D4);
    EXPECT_EQ(problem.m_KeyMovesFound.Size(), 2u);
    EXPECT_EQ(problem.m_byCommand.load(), CMD_STOP);
    EXPECT_EQ(problem.m_shCommandThread.load(), CMD_ALL_THREADS);
}

TEST_F(ChessProblemTest, AddKeyMoveStopsOnThirdSolution)
{
    TChessProblem problem;
    problem.m_dwFileOptions = FO_STOPON3SOL;
    problem.AddKeyMove(E2E4);
    problem.AddKeyMove(D2D4);
    EXPECT_EQ(problem.m_byCommand.load(), CMD_RUN);
    problem.AddKeyMove(G1F3);
    EXPECT_EQ(problem.m_byCommand.load(), CMD_STOP);
}

TEST_F(ChessProblemTest, ExchangeSlotIsBoundedAndHasNoDuplicates)
{
    auto slot = std::make_unique<TKeyMoveExchangeSlot>();
    TChessProblem problem;
    problem.m_pSharedKeyMoves = slot.get();
    std::vector<TMove> moves;
    for (int from = 0; from < 64 && moves.size() < 300; ++from)
        for (int to = 0; to < 64 && moves.size() < 300; ++to)
            if (from != to)
                moves.push_back(MakeMove(static_cast<uint8_t>(from), static_cast<uint8_t>(to)));
    for (const TMove& move : moves) {
        problem.AddKeyMove(move);
        problem.AddKeyMove(move);
    }
    EXPECT_EQ(problem.m_KeyMovesFound.Size(), 300u);
    EXPECT_EQ(slot->m_byReserved.load(), TKeyMoveExchangeSlot::CAPACITY);
    EXPECT_EQ(slot->m_byPublished.load(), TKeyMoveExchangeSlot::CAPACITY);
    for (uint32_t i = 0; i < TKeyMoveExchangeSlot::CAPACITY; ++i)
        ASSERT_EQ(slot->m_dwMoves[i].load(), MoveToWord(moves[i])) << i;
}

TEST_F(ChessProblemTest, ConstructionFollowsTheProcessorCount)
{
    g_processors = 1;
    {
        TChessProblem problem;
        EXPECT_EQ(problem.m_nRootThreads, 1);
        EXPECT_EQ(problem.m_nSolveMode, 1);
        EXPECT_EQ(problem.GetRootThreadCap(), 0u);
        ASSERT_NE(problem.m_pRoot, nullptr);
        EXPECT_EQ(problem.m_pRoot->m_pProblem, &problem);
        EXPECT_EQ(problem.m_pDisplayed, problem.m_pRoot);
        EXPECT_EQ(problem.m_pRoot->m_wPliesAtRoot, 5);
        EXPECT_EQ(problem.m_pRoot->m_pSearchContext->m_state.m_pRoot, problem.m_pRoot);
        EXPECT_EQ(problem.m_nStipulationPlies, 3);
    }
    g_processors = 300;
    {
        TChessProblem problem;
        EXPECT_EQ(problem.m_nRootThreads, 255);
        EXPECT_EQ(problem.m_nSolveMode, 5);
        const auto* root = static_cast<const TRootChessboard*>(problem.m_pRoot);
        EXPECT_EQ(root->m_wThreadCount, 255);
        EXPECT_EQ(root->m_wProcessorCount, 300);
        EXPECT_EQ(root->m_pSearchContext->m_state.m_pOwner, problem.m_pRoot);
    }
}

TEST_F(ChessProblemTest, StipulationTextsAndClamps)
{
    TChessProblem problem;
    EXPECT_EQ(problem.GetStipulationText(), L"#2");
    problem.m_nKind = PK_SELFMATE;
    problem.SetSelfmateInMoves(3);
    EXPECT_EQ(problem.GetStipulationText(), L"s#3");
    problem.SetKind(PK_ENGINE_GAME);
    EXPECT_EQ(problem.GetStipulationText(), L"");
    EXPECT_EQ(problem.m_nStipulationPlies, 255);
    problem.m_nKind = 3;
    try {
        problem.GetStipulationText();
        FAIL() << "kind 3 must raise";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Only mate problems (type=1) supported currently.");
    }

    problem.m_nKind = PK_DIRECT_MATE;
    problem.SetMateInMoves(2);
    problem.AddMovesToStipulation(-5);
    EXPECT_EQ(problem.m_nStipulationPlies, 1);
    EXPECT_EQ(problem.m_pRoot->m_wPliesLeft, 1);
    problem.AddMovesToStipulation(400);
    EXPECT_EQ(problem.m_nStipulationPlies, 599);
    EXPECT_EQ(problem.m_shSearchPlies, 599);
    problem.SetMateInMoves(400); // longer than the position stack
    EXPECT_EQ(problem.m_nStipulationPlies, MAX_STIPULATION_PLIES);
    problem.SetMateInMoves(0);
    EXPECT_EQ(problem.m_nStipulationPlies, 1);
}

TEST_F(ChessProblemTest, ResetForSolvingChoosesTheSolveMode)
{
    g_processors = 4;
    TChessProblem problem;
    problem.m_dwFileOptions = FO_ALLSOLUTIONS;
    problem.ResetForSolving(0);
    EXPECT_EQ(problem.m_nSolveMode, 6);

    problem.m_dwFileOptions = 0;
    problem.m_nSolveMode = 9; // kept once
    problem.ResetForSolving(0);
    EXPECT_EQ(problem.m_nSolveMode, 1);
    problem.ResetForSolving(0);
    EXPECT_EQ(problem.m_nSolveMode, 5);

    problem.m_nFileLevels = 0;
    problem.ResetForSolving(2); // a forced thread count decides the threads
    EXPECT_EQ(problem.m_nSolveMode & SM_THREADS_DECIDED, SM_THREADS_DECIDED);
    EXPECT_EQ(problem.m_nRootThreads, 2);
    EXPECT_EQ(problem.m_nLevels, 0);
}

TEST_F(ChessProblemTest, SchedulerLevelsAreKeptWithinTheTables)
{
    TChessProblem problem;
    problem.m_shFileSchedulerLevels = 40;
    problem.ResetForSolving(0);
    EXPECT_EQ(problem.m_nSchedulerLevels, 9);
    problem.m_shFileSchedulerLevels = 0;
    problem.ResetForSolving(0);
    EXPECT_EQ(problem.m_nSchedulerLevels, 0);
    EXPECT_EQ(problem.m_bCustomScheduler, 0);
}

TEST_F(ChessProblemTest, RebuildRootKeepsTheRootOrTheBoard)
{
    g_processors = 4;
    TChessProblem problem;
    TChessboard* before = problem.m_pRoot;
    problem.RebuildRoot(4);
    EXPECT_EQ(problem.m_pRoot, before);

    LoadFen(*problem.m_pRoot, "4k3/8/8/8/8/8/8/4K3");
    problem.m_pRoot->m_wPliesLeft = 9;
    problem.RebuildRoot(1);
    EXPECT_EQ(problem.m_nRootThreads, 1);
    EXPECT_EQ(problem.m_pRoot->m_board[Square(4, 0)], WK);
    EXPECT_EQ(problem.m_pRoot->m_board[Square(4, 7)], BK);
    EXPECT_EQ(problem.m_pRoot->m_byBlackKingRank, 7);
    EXPECT_EQ(problem.m_pRoot->m_wPliesLeft, 0);
    EXPECT_EQ(problem.m_pDisplayed, problem.m_pRoot);
    EXPECT_EQ(problem.m_pRoot->m_pProblem, &problem);
}

// A problem holds no mapped stack memory until a search writes its root's stack; the release hands it back
// unless the displayed position lies in the stack, whose records would be lost.
TEST_F(ChessProblemTest, RootStackIsReleasedUnlessTheDisplayedPositionLiesInIt)
{
    for (const uint32_t processors : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(processors) + " processor(s)");
        g_processors = processors;
        TChessProblem problem;
        TChessboard& root = *problem.m_pRoot;
        EXPECT_EQ(CountMappedStackPages(root.m_pSearchContext), 0u);
        LoadFen(root, "4k3/8/8/8/8/8/8/R3K3");
        root.m_wPliesLeft = root.m_wPliesAtRoot = 3;
        TChessboard& after = *ChildSlot(root);
        after = root;
        after.m_pParent = &root;
        TMove move = MakeMove(Square(0, 0), Square(0, 6));
        ASSERT_NE(after.MakeWhiteMoveChecked(&move), 0);
        EXPECT_GT(CountMappedStackPages(root.m_pSearchContext), 0u);

        problem.m_pDisplayed = &after; // a played key
        EXPECT_FALSE(problem.ReleaseRootStack());
        EXPECT_EQ(after.m_board[Square(0, 6)], WR);

        problem.m_pDisplayed = &root;
        EXPECT_TRUE(problem.ReleaseRootStack());
        EXPECT_EQ(CountMappedStackPages(root.m_pSearchContext), 0u);
        EXPECT_EQ(after.m_board[Square(0, 6)], 0);
        EXPECT_EQ(root.m_board[Square(0, 0)], WR); // the root record is no stack slot
        EXPECT_EQ(problem.m_pRoot, &root);

        // A root set from outside is not the problem's to release.
        TChessboard other(true);
        problem.m_pRoot = &other;
        EXPECT_FALSE(problem.ReleaseRootStack());
        problem.m_pRoot = &root;
        FreeSearchContext(&other);
    }
}

TEST_F(ChessProblemTest, CopyIsSingleThreadedWithItsOwnReplyMap)
{
    g_processors = 4;
    TChessProblem source;
    source.m_wsDescription = L"Study";
    source.m_mapVariants[L"main"] = TVariant{};
    source.m_nSolveMode = 6;
    source.m_pRoot->PutPiece(Square(0, 0), WK);
    TReplyList record{};
    record.m_byCount = 1;
    source.RecordReply(*source.m_pRoot, MakeMove(3, 3), record); // a pass move keeps the position itself
    source.AddKeyMove(E2E4);

    TChessProblem copy(source);
    EXPECT_TRUE(copy.m_wsDescription.empty());
    EXPECT_TRUE(copy.m_mapVariants.empty());
    EXPECT_EQ(copy.m_nSolveMode, 5); // the construction default, so the copy stops at its first key
    EXPECT_EQ(copy.m_nRootThreads, 4);
    EXPECT_EQ(copy.GetRootThreadCap(), 0u); // ... but its root is a plain position
    EXPECT_NE(copy.m_pRoot, source.m_pRoot);
    EXPECT_EQ(copy.m_pRoot->m_board[0], WK);
    EXPECT_EQ(copy.m_pRoot->m_pProblem, &copy);
    EXPECT_NE(copy.m_pRoot->m_pSearchContext, source.m_pRoot->m_pSearchContext);
    EXPECT_TRUE(copy.HasPassMoveInReplyMap());
    EXPECT_NE(copy.m_pReplyMap, source.m_pReplyMap);
    source.m_pReplyMap->clear();
    EXPECT_TRUE(copy.HasMoveInReplyMap(MakeMove(3, 3)));
    EXPECT_TRUE(copy.IsKeyMoveFound(E2E4));

    copy.RebuildRoot(4); // the same count, but the plain root must still be rebuilt
    ASSERT_NE(copy.GetMultiThreadRoot(), nullptr);
    EXPECT_EQ(copy.GetMultiThreadRoot()->m_wThreadCount, 4);
    EXPECT_EQ(copy.m_pRoot->m_board[0], WK);
}

TEST_F(ChessProblemTest, ExpectedSortOrderFailureIsMarkedAndReported)
{
    TChessProblem problem;
    problem.m_ExpectedSortWhiteMoves.Add(E2E4);
    problem.m_ExpectedSortWhiteMoves.Add(D2D4);
    problem.m_ExpectedSortWhiteMoves.Add(G1F3);
    TMove given[2] = {E2E4, D2D4};
    problem.CheckExpectedSortWhiteMoves(given, 2, nullptr);
    EXPECT_EQ(problem.m_byCommand.load(), CMD_STOP);
    EXPECT_EQ(problem.m_ExpectedSortWhiteMoves.Item(2)->from, 6 + 64);
    EXPECT_EQ(problem.GetExpectedSortFailure(), "ExpectedSortWhiteMoves failed: move 3");
    EXPECT_EQ(problem.m_ExpectedSortWhiteMoves.Item(2)->from, 6);
    EXPECT_EQ(problem.GetExpectedSortFailure(), "");

    TChessProblem mirrored;
    mirrored.m_bMirrored = 1;
    mirrored.m_ExpectedSortWhiteMoves.Add(E2E4);
    TMove mirroredGiven[1] = {MakeMove(11, 27)}; // e2-e4 mirrored is d2-d4
    mirrored.CheckExpectedSortWhiteMoves(mirroredGiven, 1, nullptr);
    EXPECT_EQ(mirrored.m_byCommand.load(), CMD_RUN);
    EXPECT_EQ(mirrored.GetExpectedSortFailure(), "");
}

TEST_F(ChessProblemTest, AnalysedPositionOfTheStartSolveIsKept)
{
    TChessProblem problem;
    problem.GetRoot()->m_board[0] = WK; // the snapshot is put back only onto a problem with this start board
    TChessboard position(false);
    position.m_board[0] = WK;
    position.m_dwSpecialHeuristics = 0x4;
    problem.UpdateAnalysedPosition(position);
    EXPECT_EQ(problem.m_AnalysedPosition.m_chSign, 1);

    problem.m_bAnalysingPosition = 1;
    TChessboard displayed(false);
    displayed.m_board[1] = WK;
    problem.UpdateAnalysedPosition(displayed);
    EXPECT_EQ(problem.m_AnalysedPosition.m_chSign, 1);
    EXPECT_EQ(problem.m_AnalysedPosition.m_rootBoard[0], WK);

    TChessboard target(false);
    target.m_pProblem = &problem;
    EXPECT_TRUE(problem.ApplySavedSolveSettings(target));
    EXPECT_EQ(target.m_dwSpecialHeuristics, 0x4u);
    TChessProblem fresh;
    EXPECT_FALSE(fresh.ApplySavedSolveSettings(target));
}

TEST_F(ChessProblemTest, SubPositionsNeedNewDeepNodes)
{
    TChessProblem problem;
    uint8_t board[64] = {};
    problem.m_nDeepNodeCount = 10;
    problem.AddSubPosition(5, board, 1, 2, 10);
    EXPECT_TRUE(problem.m_mapSubPositions.empty());
    problem.AddSubPosition(5, board, 1, 2, 4);
    ASSERT_EQ(problem.m_mapSubPositions.size(), 1u);
    const auto& set = problem.m_mapSubPositions.begin()->second;
    EXPECT_EQ(problem.m_mapSubPositions.begin()->first, (2ull << 32) | 1);
    EXPECT_EQ(set.begin()->second, 6u);
}

TEST_F(ChessProblemTest, ProgressCountsCombinationsAndIsSuppressed)
{
    TChessProblem problem;
    problem.m_nProgressRootMoves = 4;
    problem.RegisterHeuristicsCombination(0x4, 1);
    problem.RegisterHeuristicsCombination(0x4, 1);
    problem.RegisterHeuristicsCombination(0x40, 1);
    EXPECT_EQ(problem.m_nProgressPasses, 2u);
    problem.AdvanceProgress();
    problem.AdvanceProgress();
    EXPECT_FLOAT_EQ(problem.m_fProgressPercent.load(), 25.0f);
    problem.m_bDefenceSearch = 1;
    problem.AdvanceProgress();
    EXPECT_EQ(problem.m_nProgressDone.load(), 2u);

    TChessProblem empty; // no root moves yet: counted, but no division by zero
    empty.AdvanceProgress();
    EXPECT_EQ(empty.m_nProgressDone.load(), 1u);
    EXPECT_FLOAT_EQ(empty.m_fProgressPercent.load(), 0.0f);
}

TEST_F(ChessProblemTest, MarkedMovesKeepOneCopyWithItsFlag)
{
    TChessProblem problem;
    const TMove b1c3 = MakeMove(1, 18);
    problem.SetMoveFlag(E2E4, false);
    problem.SetMoveFlag(D2D4, true);
    problem.SetMoveFlag(E2E4, true); // a listed refutation (flag clear) stays unchanged
    problem.SetMoveFlag(b1c3, true);
    problem.SetMoveFlag(b1c3, false); // a flagged move takes the new flag
    ASSERT_EQ(problem.m_vMarkedMoves.size(), 3u);
    EXPECT_FALSE(problem.m_vMarkedMoveFlags[0]);
    EXPECT_TRUE(problem.m_vMarkedMoveFlags[1]);
    EXPECT_FALSE(problem.m_vMarkedMoveFlags[2]);
    problem.PushFrontMove(D2D4); // already listed: stays in place
    EXPECT_TRUE(IsSameMove(problem.m_vMarkedMoves[1], D2D4));
    problem.PushFrontMove(G1F3);
    EXPECT_TRUE(IsSameMove(problem.m_vMarkedMoves[0], G1F3));
    EXPECT_FALSE(problem.RemoveFlaggedMove(G1F3)); // its bit is clear
    EXPECT_TRUE(problem.RemoveFlaggedMove(D2D4));
    EXPECT_EQ(problem.m_vMarkedMoves.size(), problem.m_vMarkedMoveFlags.size());
}

TEST_F(ChessProblemTest, ProblemHeuristicOptionsSetAndClearBits)
{
    TChessProblem problem;
    problem.m_mapHeuristicOptions[0x4] = "";        // SH_KEEPKINGONTHEEDGE
    problem.m_mapHeuristicOptions[0x40] = "";       // SH_KEEPKINGWITHINEXTEDGE clears the edge bit again
    problem.m_mapHeuristicOptions[0x200] = "off";   // SH_FINDFORCEDMATE
    problem.m_mapHeuristicOptions[0x80] = "c7,f7";  // no square parser installed: the bit stays off
    TChessboard position(false);
    position.m_dwSpecialHeuristics = 0x200 | 0x80000;
    problem.ApplyProblemHeuristicSettings(position);
    EXPECT_EQ(position.m_dwSpecialHeuristics, 0x40u);
}

TEST_F(ChessProblemTest, LookupQueueMatchesTheRootFen)
{
    TChessProblem problem;
    LoadFen(*problem.m_pRoot, "4k3/8/8/8/8/8/8/4K3");
    QueueProblemForLookup(&problem);
    EXPECT_EQ(problem.m_shPendingLookups.load(), 1);
    OnLiChessLookupDone("8/8/8/8/8/8/8/8_w"); // another position
    EXPECT_EQ(problem.m_shPendingLookups.load(), 1);
    const std::string fen = problem.m_pRoot->GetFEN(false);
    OnLiChessLookupDone(fen.substr(0, fen.find(' ')) + "_answer");
    EXPECT_EQ(problem.m_shPendingLookups.load(), 0);
    EXPECT_TRUE(problem.WaitForLookups(0, 0));
}

} // namespace
