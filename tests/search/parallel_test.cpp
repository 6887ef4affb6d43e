// The parallel search: the same keys with any thread count, with one or two multithreading levels and with the
// scheduler on or off; the fan-out and the scheduler against the one-thread node search; stop, pause and resume
// through the command slot; the worker records, numbering, quanta and the small texts of the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "search/level_searches.h"
#include "search/levels.h"
#include "search/node_search.h"
#include "search/progress_texts.h"
#include "search/root_drivers.h"
#include "search/scheduler.h"
#include "search/search_skeleton.h"
#include "search/solve_entry.h"

namespace {

std::string SortedKeys(const std::vector<TMove>& keys)
{
    std::vector<std::string> texts;
    for (const TMove& key : keys)
        texts.push_back(MoveToCoordinates(key));
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

struct TProblemRow {
    const char* m_id;
    const char* m_fen;
    int m_nMoves;
    const char* m_keys;
};

// The published problems of the one-thread solve tests (public benchmark suite).
const TProblemRow PUBLISHED[] = {
    {"P001", "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 2, "a7f2"},
    {"P016", "k3N3/P7/K6p/8/8/8/8/8 w - - 0 1", 2, "a6b6 e8c7"},
    {"P026", "k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 2, "d7d8q d7d8r"},
    {"P043", "7n/8/Q7/8/8/1k6/2N5/R3K3 w Q - 0 1", 2, "e1c1 e1d2"},
    {"P063", "8/4pp2/1p5P/8/N4Kb1/2bbpQ1R/3PPp1N/6k1 w - - 0 1", 2, "f3g3 f3g4 h3g3"},
    {"P021", "8/5P1k/5K2/8/8/8/8/8 w - - 0 1", 2, "f7f8r"},
    {"P002", "5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 3, "f8e7"},
    {"P008", "8/2Pp4/8/N1P5/4p3/P1k5/8/R3K3 w Q - 0 1", 3, "e1c1"},
    {"P022", "k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 3, ""},
    {"P053", "r3k2r/2PR1N2/1b1p1K2/1pQ2b1B/8/8/8/8 w kq - 0 1", 3, "c5d6 c7c8q c7c8r"},
    {"P067", "4Rr2/3KP1Pk/5Pr1/5p2/4QqB1/8/8/8 w - - 0 1", 3, "e7f8n"},
    {"P072", "5kb1/2P1rqRP/4R3/1K2B3/8/pP1P4/7r/8 w - - 0 1", 3, "g7g8 h7g8q h7g8r"},
    {"P076", "8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2 w - - 0 1", 3, "d6f8 g7g8b g7g8q"},
    {"P012", "5k2/7R/8/Pn6/8/8/8/R3K3 w Q - 0 1", 4, "e1c1"},
    {"P032", "8/4PPrk/4P2p/6pK/8/8/8/8 w - - 0 1", 4, "e7e8q e7e8r"},
    {"P049", "8/N7/6Q1/6bp/5P2/3r1k2/B7/R3K2R w KQ - 0 1", 4, "e1g1 g6d3 h1f1"},
    {"P088", "8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 4, "d7e7 f6e7"},
    {"P092", "n2B4/k1pB1B2/1p6/1r6/1QNR3R/2K5/8/8 w - - 0 1", 4, "b4b5"},
};

std::string Solve(const TProblemRow& row, int threads, int levels, bool scheduler, bool all = true)
{
    TSolveRequest request;
    request.m_fen = row.m_fen;
    request.m_nMoves = row.m_nMoves;
    request.m_bAllKeys = all;
    request.m_nThreads = threads;
    request.m_nLevels = levels;
    request.m_bScheduler = scheduler;
    return SortedKeys(SolveMateFromFen(request).m_keys);
}

TEST(ParallelSolveTest, EveryThreadCountLevelAndSchedulerSettingGivesThePublishedKeys)
{
    for (const TProblemRow& row : PUBLISHED)
        for (int threads : {1, 2, 4, 8})
            for (int levels : {1, 2})
                for (bool scheduler : {true, false})
                    EXPECT_EQ(Solve(row, threads, levels, scheduler), row.m_keys)
                        << row.m_id << " threads " << threads << " levels " << levels << " scheduler " << scheduler;
}

TEST(ParallelSolveTest, FirstKeyModeOnThreadsReportsOneOfTheKeys)
{
    for (const TProblemRow& row : PUBLISHED) {
        const std::string key = Solve(row, 4, 1, true, false);
        if (row.m_keys[0] == '\0') {
            EXPECT_EQ(key, "") << row.m_id;
            continue;
        }
        ASSERT_EQ(key.find(' '), std::string::npos) << row.m_id;
        EXPECT_NE(std::string(row.m_keys).find(key), std::string::npos) << row.m_id << ": " << key;
    }
}

// ---- A problem and its root built by hand, so that a test can steer the command slot ----

class TSolveFixture {
public:
    TSolveFixture(const char* fen, int moves, int threads, bool all)
    {
        m_problem.m_nSolveMode = all ? SM_ALL_KEYS : SM_FIRST_KEY;
        m_problem.m_nLevels = 1;
        m_plies = static_cast<uint16_t>(2 * moves - 1);
        m_problem.m_nStipulationPlies = m_plies;
        static_cast<TChessboard&>(m_root) = PositionFromFen(fen, {m_plies});
        m_root.m_pProblem = &m_problem;
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        m_savedRoot = m_problem.m_pRoot;
        m_savedThreads = m_problem.m_nRootThreads;
        m_problem.m_nThreads = m_problem.m_nRootThreads = static_cast<uint8_t>(threads);
        m_problem.m_pRoot = &m_root;
        m_root.m_wThreadCount = static_cast<uint16_t>(threads);
    }
    ~TSolveFixture()
    {
        m_problem.m_pRoot = m_savedRoot;
        m_problem.m_nRootThreads = m_savedThreads;
        FreeSearchContext(&m_root);
    }
    int8_t Run() { return SolveFirstMovesInThreadsInteractive(m_root, m_plies, m_keys, 0); }
    std::string Keys() const
    {
        std::vector<TMove> keys;
        for (size_t i = 0; i < m_keys.Size(); ++i)
            keys.push_back(*m_keys.Item(i));
        return SortedKeys(keys);
    }

    TChessProblem m_problem;
    TRootChessboard m_root;
    TMoveList m_keys;
    uint16_t m_plies = 0;

private:
    TChessboard* m_savedRoot = nullptr;
    uint8_t m_savedThreads = 1;
};

// A mate in 5 whose all-keys solve takes seconds on any thread count (two keys), with dozens of first moves.
const char* const LONG_FEN = "4b3/8/4Qp2/7B/1N6/5PP1/3KBk2/7b w - - 0 1";

// Posts a command to the solve from inside it, when a worker settles its first candidate, and counts the
// candidates settled (the root driver reports each, a key or not, through the progress callback with the root;
// its first such call, before the workers start, is not one). The command meets a running solve whatever the
// machine's speed.
class TCommandAtFirstSettled {
public:
    TCommandAtFirstSettled(TSolveFixture& solve, uint8_t command)
    {
        s_pSolve = &solve;
        s_byCommand = command;
        s_nRootReports = 0;
        SetProgressCallback(Report);
    }
    ~TCommandAtFirstSettled() { SetProgressCallback(nullptr); }
    TCommandAtFirstSettled(const TCommandAtFirstSettled&) = delete;
    TCommandAtFirstSettled& operator=(const TCommandAtFirstSettled&) = delete;

    int Settled() const { return std::max(s_nRootReports.load() - 1, 0); }

private:
    static void Report(TChessboard* position, const void*)
    {
        if (position != &s_pSolve->m_root)
            return;
        if (s_nRootReports.fetch_add(1) + 1 == 2)
            s_pSolve->m_problem.PostCommand(s_byCommand, CMD_ALL_THREADS);
    }

    static inline TSolveFixture* s_pSolve = nullptr;
    static inline uint8_t s_byCommand = CMD_RUN;
    static inline std::atomic<int> s_nRootReports{0};
};

TEST(ParallelControlTest, StopEndsARunningSolveWithinTheCandidatesInProgress)
{
    constexpr int threads = 4;
    TSolveFixture solve(LONG_FEN, 5, threads, true);
    const size_t firstMoves = LegalMoves(solve.m_root).size();
    ASSERT_GT(firstMoves, static_cast<size_t>(2 * threads));
    TCommandAtFirstSettled stop(solve, CMD_STOP);
    const int8_t result = solve.Run();
    EXPECT_GE(result, 0);
    // Threads poll the command slot in their nodes and between candidates: after the stop, each settles at most
    // the candidate it had in hand; a solve that ignored the stop would settle every first move.
    EXPECT_GE(stop.Settled(), 1);
    EXPECT_LE(stop.Settled(), threads);
}

TEST(ParallelControlTest, PauseHoldsTheSolveAndResumeFinishesItWithTheSameKeys)
{
    constexpr int threads = 4;
    TSolveFixture reference("8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 4, threads, true);
    ASSERT_EQ(reference.Run(), 1);
    ASSERT_GT(LegalMoves(reference.m_root).size(), static_cast<size_t>(2 * threads));

    TSolveFixture solve("8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 4, threads, true);
    int8_t result = -1;
    std::atomic<bool> finished{false};
    {
        TCommandAtFirstSettled pause(solve, CMD_PAUSE);
        std::thread runner([&] {
            result = solve.Run();
            finished = true;
        });
        // Workers finish the candidate in hand and then wait between candidates: however long the pause lasts, at
        // most one candidate a thread is settled and the solve does not end. The wait only gives a solve that
        // ignored the pause the time to show it; nothing here races it.
        while (pause.Settled() == 0)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(pause.Settled(), threads) << "the paused searches went on";
        EXPECT_FALSE(finished.load());
        solve.m_problem.ResumeCommands();
        runner.join();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(solve.Keys(), reference.Keys());
    EXPECT_EQ(solve.Keys(), "d7e7 f6e7");
}

TEST(ParallelControlTest, RootDriverEdgeCases)
{
    // No legal White move: no worker starts.
    TSolveFixture stalemated("8/8/8/8/8/k7/p7/K7 w - - 0 1", 2, 4, true);
    EXPECT_EQ(stalemated.Run(), 0);
    // A thread count of 65 is lowered to 64 and written back.
    TSolveFixture many("8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 2, 64, true);
    many.m_root.m_wThreadCount = 65;
    EXPECT_EQ(many.Run(), 1);
    EXPECT_EQ(many.m_root.m_wThreadCount, 64);
    EXPECT_EQ(many.Keys(), "a7f2");
}

// ---- The fan-out and the scheduler against the node search on one thread ----

// Nodes two plies below a root: (FEN, plies left at the root, the White move and the Black reply).
struct TNodeCase {
    const char* m_fen;
    int m_nRootPlies;
    const char* m_white;
    const char* m_black;
};

// The positions after every first White move and Black reply of these problems.
const TProblemRow NODE_PROBLEMS[] = {
    PUBLISHED[13], PUBLISHED[14], PUBLISHED[16], PUBLISHED[17], PUBLISHED[6], PUBLISHED[9],
};

// Calls visit(node) for the White-to-move nodes two plies below the root of the problem, on a context of its own.
template <class Visit>
void ForEachGrandchild(const TProblemRow& row, int threadCount, Visit visit)
{
    TChessProblem problem;
    problem.m_nLevels = 2;
    const uint16_t plies = static_cast<uint16_t>(2 * row.m_nMoves - 1);
    TChessboard root = PositionFromFen(row.m_fen, {plies});
    root.m_pProblem = &problem;
    root.m_bySolveKind = PASS_FINAL;
    root.m_pSearchContext = TSearchContext::Create(&root);
    StateOf(root).m_byThreadCount = static_cast<uint8_t>(threadCount);
    TMove whites[MOVE_BUFFER_SIZE];
    const int whiteCount = GenerateWhiteMoveList(root, whites);
    int visited = 0;
    for (int i = 0; i < whiteCount && visited < 12; ++i) {
        TChessboard& afterWhite = CopyToChildSlot(root);
        TMove white = whites[i];
        if (afterWhite.MakeWhiteMove(&white) == 0)
            continue;
        TMove blacks[MOVE_BUFFER_SIZE];
        const int blackCount = GenerateBlackReplyList(afterWhite, blacks);
        for (int j = 0; j < blackCount && visited < 12; j += 3) {
            TChessboard& node = CopyToChildSlot(afterWhite);
            TMove black = blacks[j];
            const uint8_t made = node.MakeBlackMove(&black, false);
            if (made == 0 || (made & 0x80))
                continue;
            ++visited;
            visit(node);
        }
    }
    FreeSearchContext(&root);
}

TEST(LevelFanOutTest, WorkersGiveTheAnswerOfTheNodeSearch)
{
    for (const TProblemRow& row : NODE_PROBLEMS)
        for (int threads : {1, 3, 8})
            ForEachGrandchild(row, threads, [&](TChessboard& node) {
                const TChessboard saved = node;
                const uint8_t alone = SearchMateNode(node, 1);
                node = saved;
                TMove moves[MOVE_BUFFER_SIZE];
                const uint8_t count = GenerateWhiteMoveList(node, moves);
                const uint8_t split = AnalyseMovesInThreads(node, count, moves, 0, false);
                ASSERT_NE(split, NR_NOT_SPLIT);
                EXPECT_EQ(IsMateResult(split), IsMateResult(alone)) << row.m_id << " threads " << threads;
                EXPECT_EQ(node.m_pProblem->m_byCommand.load(), CMD_RUN) << "the sibling stops are withdrawn";
            });
}

// A fan-out of the levels of Black's defence analysis: its worker runs that level's node search. One worker, since
// the level searches keep the problem's defence list and sub-position map without a lock.
TEST(LevelFanOutTest, WorkersOfTheDefenceLevelsRunTheirNodeSearch)
{
    for (const TProblemRow& row : NODE_PROBLEMS)
        ForEachGrandchild(row, 1, [&](TChessboard& node) {
            for (int level : {1, 2}) {
                const TChessboard saved = node;
                const uint8_t alone = level == 1 ? SearchMateNodeLevel1(node, 1) : SearchMateNodeLevel2(node, 1);
                node = saved;
                TMove moves[MOVE_BUFFER_SIZE];
                const uint8_t count = GenerateWhiteMoveList(node, moves);
                const uint8_t split = AnalyseMovesInThreads(node, count, moves, level, false);
                ASSERT_NE(split, NR_NOT_SPLIT) << row.m_id << " level " << level;
                EXPECT_EQ(IsMateResult(split), IsMateResult(alone)) << row.m_id << " level " << level;
            }
        });
}

TEST(LevelFanOutTest, NoMovesAndAStopForAllCreateNoThread)
{
    ForEachGrandchild(PUBLISHED[13], 4, [&](TChessboard& node) {
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t count = GenerateWhiteMoveList(node, moves);
        EXPECT_EQ(AnalyseMovesInThreads(node, 0, moves, 0, false), NR_NO_MATE);
        node.m_pProblem->PostStopToAll();
        EXPECT_EQ(AnalyseMovesInThreads(node, count, moves, 0, false), NR_NO_MATE);
        node.m_pProblem->ResumeCommands();
    });
}

// Spare threads sharing out a node's moves one at a time: the node search's answer, and every thread lent again.
TEST(SpareThreadSplitTest, WorkersGiveTheAnswerOfTheNodeSearchAndLendTheirThreadsAgain)
{
    const int lent = SpareSearchThreadsLent();
    for (const TProblemRow& row : NODE_PROBLEMS)
        for (int helpers : {1, 3, 7})
            ForEachGrandchild(row, 2, [&](TChessboard& node) {
                const TChessboard saved = node;
                const uint8_t alone = SearchMateNode(node, 1);
                node = saved;
                TMove moves[MOVE_BUFFER_SIZE];
                const uint8_t count = GenerateWhiteMoveList(node, moves);
                LendSpareSearchThreads(helpers);
                ASSERT_EQ(ClaimSpareSearchThreads(helpers), helpers);
                const uint8_t split = SplitMovesAmongSpareThreads(node, count, moves, helpers);
                ASSERT_NE(split, NR_NOT_SPLIT);
                EXPECT_EQ(IsMateResult(split), IsMateResult(alone)) << row.m_id << " helpers " << helpers;
                EXPECT_EQ(SpareSearchThreadsLent(), lent + helpers) << row.m_id << " helpers " << helpers;
                EXPECT_EQ(ClaimSpareSearchThreads(helpers), helpers);
            });
    EXPECT_EQ(ClaimSpareSearchThreads(1), 0);
    EXPECT_EQ(SpareSearchThreadsLent(), lent);
}

// Mate-in-5 problems solved on two root workers while spare threads are lent from the start: the nodes five and
// seven plies above the end share their moves out (the searches of the mating and of the refuted moves alike).
TEST(SpareThreadSplitTest, SolvesWithLentThreadsGiveThePublishedKeys)
{
    const TProblemRow rows[] = {
        {"P096", "3KB1kB/p3PNp1/3P4/Pq6/8/4B3/8/8 w - - 0 1", 5, "e8b5 f7h6"},
        {"P103", "RB6/bkPr4/p1p5/8/3BK2N/4b2p/8/8 w - - 0 1", 5, "c7c8q"},
        {"P104", "kn6/n5bp/pP1B4/P2P4/1K3R2/4p2N/8/8 w - - 0 1", 5, "f4f7"},
    };
    const int lent = SpareSearchThreadsLent();
    for (const TProblemRow& row : rows)
        for (bool all : {true, false}) {
            LendSpareSearchThreads(6);
            const std::string keys = Solve(row, 2, 1, true, all);
            if (all)
                EXPECT_EQ(keys, row.m_keys) << row.m_id;
            else
                EXPECT_NE(std::string(row.m_keys).find(keys), std::string::npos) << row.m_id << " " << keys;
            EXPECT_EQ(SpareSearchThreadsLent(), lent + 6) << row.m_id;
            LendSpareSearchThreads(-6);
        }
}

// On several threads a node is added to the problem's count with the thread's batch; a driver's restored mark takes
// back the nodes counted since, also those of a batch already added. On one thread every node is added at once.
TEST(NodeCountTest, BatchesOfSeveralThreadsAddUpAndMarksTakeBackTheProbesNodes)
{
    TChessProblem problem;
    TChessboard position = PositionFromFen("k7/8/8/8/8/8/8/K7 w - - 0 1", {3});
    position.m_pProblem = &problem;
    position.m_pSearchContext = TSearchContext::Create(&position);
    problem.m_nNodeCount = 10;
    CountNode(position);
    const uint64_t single = NodeCountMark(position);
    EXPECT_EQ(single, 11u);
    CountNode(position);
    RestoreNodeCount(position, single);
    EXPECT_EQ(problem.m_nNodeCount.load(), 11u);

    StateOf(position).m_byThreadCount = 4;
    for (int i = 0; i < 5; ++i)
        CountNode(position);
    EXPECT_EQ(problem.m_nNodeCount.load(), 11u) << "not added before the batch is full or flushed";
    const uint64_t mark = NodeCountMark(position);
    for (int64_t i = 0; i < NODE_COUNT_BATCH + 7; ++i)
        CountNode(position);
    EXPECT_EQ(problem.m_nNodeCount.load(), 11u + NODE_COUNT_BATCH) << "a full batch is added";
    RestoreNodeCount(position, mark);
    FlushNodeCount();
    EXPECT_EQ(problem.m_nNodeCount.load(), 16u) << "the probe's nodes taken back, the five before it kept";
    FlushNodeCount();
    EXPECT_EQ(problem.m_nNodeCount.load(), 16u);
    FreeSearchContext(&position);
}

TEST(SchedulerTest, SlotsGiveTheAnswerOfTheNodeSearch)
{
    for (const TProblemRow& row : NODE_PROBLEMS)
        ForEachGrandchild(row, 1, [&](TChessboard& node) {
            node.m_pProblem->m_nLevels = 1;
            const TChessboard saved = node;
            const bool alone = IsMateResult(SearchMateNode(node, 1));
            node = saved;
            TMove moves[MOVE_BUFFER_SIZE];
            const int count = GenerateWhiteMoveList(node, moves);
            TNodeScheduler scheduler;
            ASSERT_TRUE(scheduler.Create(node, 0));
            ASSERT_TRUE(scheduler.IsActive());
            TSlotTally tally;
            bool mate = false;
            for (int k = 0; k < count && !mate; ++k) {
                TChessboard& child = CopyToChildSlot(node);
                TMove move = moves[k];
                if (child.MakeWhiteMove(&move) == 0)
                    continue;
                uint8_t answer = 0;
                switch (scheduler.SearchMove(child, k, count, answer, tally)) {
                case TNodeScheduler::TOutcome::Answer: mate = IsMateResult(answer); break;
                case TNodeScheduler::TOutcome::Mate: mate = true; break;
                case TNodeScheduler::TOutcome::Return0: FAIL() << "no stop was posted";
                default: break;
                }
            }
            if (!mate)
                mate = scheduler.Finish(tally) == TNodeScheduler::TOutcome::Mate;
            EXPECT_EQ(mate, alone) << row.m_id;
        });
    EXPECT_EQ(RunningSchedulerThreads(), 0u);
}

TEST(SchedulerTest, QuantaSlotChoiceAndPriorities)
{
    ForEachGrandchild(PUBLISHED[13], 1, [&](TChessboard& node) {
        TChessProblem& problem = *node.m_pProblem;
        problem.m_nLevels = 1;
        problem.m_nSchedulerLevels = 6;
        // Two plies below the root with L = 1 and S = 6: level 1, distance 5, 25 s for the first slot.
        TScheduler scheduler(&node, nullptr, 2);
        EXPECT_EQ(scheduler.Level(), 1);
        EXPECT_EQ(scheduler.SlotQuantum(0), 25);
        // Slot 0 with credit 250 gives way to slot 1 (within the preferred count) with 50, not with 90.
        scheduler.SetSlotStateForTest(0, 250, 3);
        scheduler.SetSlotStateForTest(1, 50, 3);
        EXPECT_EQ(scheduler.TakeFinishedSlot(false), 1);
        scheduler.SetSlotStateForTest(1, 90, 3);
        EXPECT_EQ(scheduler.TakeFinishedSlot(false), 0);
        scheduler.SetSlotStateForTest(0, 0, 0); // nothing to stop when it is destroyed
        scheduler.SetSlotStateForTest(1, 0, 0);
    });
    EXPECT_EQ(LowerThreadPriority(LowerThreadPriority(-1)), THREAD_PRIORITY_IDLE_LEVEL);
    EXPECT_EQ(LowerThreadPriority(THREAD_PRIORITY_IDLE_LEVEL), THREAD_PRIORITY_IDLE_LEVEL);
    EXPECT_EQ(LowerThreadPriority(THREAD_PRIORITY_TIME_CRITICAL_LEVEL), THREAD_PRIORITY_HIGHEST_LEVEL);
    EXPECT_EQ(LowerThreadPriority(7), 7);
    EXPECT_EQ(QuantumWaitMs(3), 3000u);
    EXPECT_EQ(QuantumWaitMs(0), 300u);
    EXPECT_EQ(QuantumWaitMs(-1), 100u);
    EXPECT_EQ(QuantumCredit(5), 50u);
}

// ---- Records, thread procedures, numbering ----

TEST(LevelRecordsTest, ThreadProceduresReportErrorsAndQuitWhenTold)
{
    ForEachGrandchild(PUBLISHED[13], 1, [&](TChessboard& node) {
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t count = GenerateWhiteMoveList(node, moves);
        // Told to quit before it started: nothing is touched.
        TLevelThreadRecord quit;
        quit.m_pNode = &node;
        quit.m_chState.store(-2);
        EXPECT_EQ(FindMateMultithreadingLevelThreadProc(&quit), 1u);
        EXPECT_EQ(quit.m_byResult.load(), 254);
        EXPECT_EQ(StateOf(node).m_byHandedOverState, 0);
        // An unknown level kind runs no search and reports 0.
        TLevelThreadRecord odd;
        odd.m_pNode = &node;
        odd.m_nLevelKind = 3;
        odd.m_byMoveCount = count;
        odd.m_pMoves = moves;
        odd.m_chState.store(1);
        FindMateMultithreadingLevelThreadProc(&odd);
        EXPECT_EQ(odd.m_chState.load(), 0);
        EXPECT_EQ(odd.m_byResult.load(), 0);
        EXPECT_FALSE(odd.m_error);
        StateOf(node).m_byHandedOverState = 0;
        // A FindForcedMate record of an unknown mode keeps its error for the launcher, never a plain "no mate".
        for (auto [mode, verify, text] : {std::tuple{10, 1, "bAllowExceptions"}, std::tuple{2, 2, "VerifyHeuristics"}}) {
            TThreadRecord ffm;
            ffm.m_pNode = &node;
            ffm.FFMMode = static_cast<uint8_t>(mode);
            ffm.VerifyHeuristics = static_cast<uint8_t>(verify);
            ffm.m_chState.store(1);
            FindMateMultithreadingLevelThreadProcFFM(&ffm);
            EXPECT_EQ(ffm.m_chState.load(), 0);
            ASSERT_TRUE(ffm.m_error);
            try {
                std::rethrow_exception(ffm.m_error);
            } catch (const std::exception& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for ") + text);
            }
            StateOf(node).m_byHandedOverState = 0;
        }
    });
    TThreadRecords<TLevelThreadRecord> records;
    ResizeThreadRecords(records, 5);
    EXPECT_EQ(records.size(), 5u);
    records[4]->m_pOwnPosition = new TChessboard(true);
    ResizeThreadRecords(records, 2);
    EXPECT_EQ(records.size(), 2u);
    DestroyThreadRecords(records);
    EXPECT_TRUE(records.empty());
}

TEST(LevelRecordsTest, NumberingDealingAndCombining)
{
    EXPECT_EQ(FirstChildThreadNumber(0, 4, 4, 1), 4);
    EXPECT_EQ(FirstChildThreadNumber(5, 4, 4, 2), 24);
    EXPECT_EQ(FirstChildThreadNumber(60, 64, 64, 9), -1) << "numbers beyond 16 bits are refused";
    EXPECT_EQ(CombineWorkerResults(0, 255), 255);
    EXPECT_EQ(CombineWorkerResults(255, 253), 253);
    EXPECT_EQ(CombineWorkerResults(253, 252), 252);
    EXPECT_EQ(CombineWorkerResults(254, 255), 254);
    EXPECT_EQ(SearchThreadStackBytes(511), 1048576u);
    EXPECT_EQ(SearchThreadStackBytes(513), 1050624u);
    uint8_t levels = 1;
    EXPECT_EQ(ThreadsPerLevelAtStartUp(8, 8, &levels), 4u);
    EXPECT_EQ(levels, 2);
    levels = 1;
    EXPECT_EQ(ThreadsPerLevelAtStartUp(6, 12, &levels), 4u);
    EXPECT_EQ(levels, 2);
    levels = 1;
    EXPECT_EQ(ThreadsPerLevelAtStartUp(6, 8, &levels), 6u);
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(ThreadsPerLevelAtStartUp(36, 72, &levels), 6u);
    const uint64_t logical = CountProcessors(true, false);
    EXPECT_GE(logical, 1u);
    EXPECT_LE(CountProcessors(false, true), logical);
    EXPECT_EQ(CountProcessors(true, true), logical);
}

TEST(ProgressTextsTest, TagsBoardCodesAndLineLimits)
{
    EXPECT_EQ(FormatSolveModeTag(3, 12), "12thrd(s)");
    EXPECT_EQ(FormatSolveModeTag(5, 1), "SnglSolution, 1thrd(s)");
    EXPECT_EQ(FormatSolveModeTag(2, 4), "AllSolutions, 4thrd(s)");
    for (uint8_t code : {0x20, 0xC1, 0x62, 0x43})
        EXPECT_FALSE(IsBoardCodeDrawable(code)) << int(code);
    for (uint8_t code : {0x00, 0x41, 0x90, 162})
        EXPECT_TRUE(IsBoardCodeDrawable(code)) << int(code);
    EXPECT_EQ(AnalysedLineLimit(40), 24u);
    EXPECT_EQ(AnalysedLineLimit(41), 48u);
    // The line of a node two plies below a root: its parent's move only, numbered by the plies left before it.
    ForEachGrandchild(PUBLISHED[6], 1, [&](TChessboard& node) {
        char line[2048];
        FormatSearchProgress(node, line, sizeof line);
        const std::string text = line;
        EXPECT_EQ(text.rfind("Pass 2, 5. ", 0), 0u) << text;
        EXPECT_EQ(text.back(), '\r');
        EXPECT_EQ(CollectAnalysedLine(node), 0u);
        EXPECT_EQ(GetAnalysedLine().size(), 1u);
        TChessboard& child = CopyToChildSlot(node);
        FormatSearchProgress(*child.m_pParent->m_pParent, line, sizeof line);
        EXPECT_EQ(std::string(line).rfind("Pass 2, 0.0% ", 0), 0u) << line;
    });
}

} // namespace
