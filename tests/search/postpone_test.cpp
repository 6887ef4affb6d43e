// Postponements through the command slot never turn into an unproven mate: a White node one ply below the
// postponement's level answers 1 for the reply being searched, and the reply loop that carries the postponement
// out searches that reply again, in every reorder mode and also for the last reply. The postponement is posted
// from the progress callback, which every node with 9 plies left calls when it starts.
//
// With several threads another thread may carry the postponement out first: the answer given because of it is
// marked in the answering thread's context, and neither the fan-out, the scheduler nor the root drivers report or
// store it. Those cases post postponements to all threads while solves run on threads, and check the keys and the
// register's mate entries against published keys, an uninterrupted solve and the brute-force oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Before the search headers: the oracle's own black-in-check test must not meet theirs.
#include "common/test_position.h"
#include "mate_oracle.h"

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "register/temporary_register.h"
#include "register/temporary_register_file.h"
#include "search/levels.h"
#include "search/node_search.h"
#include "search/root_drivers.h"
#include "search/scheduler.h"
#include "search/search_skeleton.h"
#include "search/solve_entry.h"

namespace {

// A problem with its own register and a position (Black to move) as the root of the search stack.
class TBench {
public:
    TBench(const char* fen, uint16_t plies) : m_position(PositionFromFen(fen, {plies, plies + 2}))
    {
        m_register.m_pOwnerProblem = &m_problem;
        m_register.SetBucketCount(0x4000, false);
        m_saved = m_problem.m_pTemporaryRegister;
        m_problem.m_pTemporaryRegister = &m_register;
        m_position.m_bySolveKind = PASS_FINAL;
        m_position.m_pProblem = &m_problem;
        m_position.m_pSearchContext = TSearchContext::Create(&m_position);
    }
    ~TBench()
    {
        FreeSearchContext(&m_position);
        m_problem.m_pTemporaryRegister = m_saved;
    }
    TChessProblem m_problem;
    TAggregatedTemporaryChessboardRegister m_register;
    TAggregatedTemporaryChessboardRegister* m_saved = nullptr;
    TChessboard m_position;
};

// What the progress callback posts, and what it saw: the Black king's square of each 9-ply node that started.
struct TPoster {
    TChessProblem* m_pProblem = nullptr;
    int16_t m_shThread = CMD_ALL_THREADS;
    uint16_t m_wLevel = 10;
    uint8_t m_byMode = 0;
    bool m_bPosted = false;
    std::vector<uint8_t> m_kingSquares;
};
TPoster g_poster;

void PostOnFirstNode(TChessboard* position, const void*)
{
    if (position == nullptr || position->m_wPliesLeft != 9)
        return;
    g_poster.m_kingSquares.push_back(position->BlackKingSquare());
    if (!g_poster.m_bPosted) {
        g_poster.m_bPosted = true;
        g_poster.m_pProblem->PostPostponement(g_poster.m_shThread, g_poster.m_wLevel, g_poster.m_byMode, 1, TMove{});
    }
}

// The positions after Black's legal replies (copies linked to the position).
std::vector<TChessboard> LegalReplyPositions(TChessboard& position)
{
    std::vector<TChessboard> children;
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    for (int j = 0; j < count; ++j) {
        TChessboard& child = CopyToChildSlot(position);
        TMove reply = replies[j];
        if (child.MakeBlackMove(&reply, false) != 0)
            children.push_back(child);
    }
    return children;
}

class PostponeTest : public ::testing::Test {
protected:
    void TearDown() override { SetProgressCallback(nullptr); }
};

// Black, in check from the rook, has the replies given; none of them allows a mate within 9 plies (White's king
// is far away).
struct TReplyCase {
    const char* m_what;
    const char* m_fen;
    int m_nReplies;
};
const TReplyCase REPLY_CASES[] = {
    {"the only reply (the last one)", "R6k/6p1/8/8/8/8/8/K7 b - - 0 1", 1},
    {"the first of two replies", "R6k/8/8/8/8/8/8/K7 b - - 0 1", 2},
};

TEST_F(PostponeTest, ThePostponedReplyIsSearchedAgainAndNoMateIsReported)
{
    for (const TReplyCase& c : REPLY_CASES) {
        // Without a postponement no reply is mated.
        {
            TBench bench(c.m_fen, 10);
            ASSERT_EQ(LegalReplyPositions(bench.m_position).size(), static_cast<size_t>(c.m_nReplies)) << c.m_what;
            EXPECT_EQ(SearchReplies(bench.m_position), NR_NO_MATE) << c.m_what;
        }
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            for (int16_t thread : {CMD_ALL_THREADS, int16_t{0}}) {
                const std::string what = std::string(c.m_what) + ", mode " + std::to_string(mode) +
                                         (thread == CMD_ALL_THREADS ? ", for all" : ", for the thread");
                TBench bench(c.m_fen, 10);
                StateOf(bench.m_position).m_shThreadId = 0;
                g_poster = TPoster{};
                g_poster.m_pProblem = &bench.m_problem;
                g_poster.m_shThread = thread;
                g_poster.m_byMode = mode;
                SetProgressCallback(PostOnFirstNode);
                const uint8_t answer = SearchReplies(bench.m_position);
                SetProgressCallback(nullptr);
                EXPECT_EQ(answer, NR_NO_MATE) << what;
                ASSERT_TRUE(g_poster.m_bPosted) << what;
                // Carried out by the reply loop: the deferred command (run) is back in the slot.
                EXPECT_EQ(bench.m_problem.m_byCommand.load(), CMD_RUN) << what;
                // The interrupted reply was searched again: in place in mode 0 and as the last reply; behind the
                // next reply otherwise, which escapes first.
                ASSERT_GE(g_poster.m_kingSquares.size(), 2u) << what;
                if (mode == 0 || c.m_nReplies == 1)
                    EXPECT_EQ(g_poster.m_kingSquares[1], g_poster.m_kingSquares[0]) << what;
                else
                    EXPECT_NE(g_poster.m_kingSquares[1], g_poster.m_kingSquares[0]) << what;
                // No position after a reply is stored as mate.
                for (TChessboard& child : LegalReplyPositions(bench.m_position))
                    EXPECT_NE(ProbeMainTable(child, 9, 0xFFFF), REG_MATE) << what;
            }
        }
    }
}

// The White node above the reply loops (no mate within 11 plies) never reports or stores the unproven mate.
TEST_F(PostponeTest, TheNodeAboveNeitherReportsNorStoresAMate)
{
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        TBench bench("7k/6p1/8/8/8/8/R7/K7 w - - 0 1", 11);
        TChessboard& node = bench.m_position;
        g_poster = TPoster{};
        g_poster.m_pProblem = &bench.m_problem;
        g_poster.m_byMode = mode;
        SetProgressCallback(PostOnFirstNode);
        const uint8_t answer = SearchMateNode(node, 1);
        SetProgressCallback(nullptr);
        EXPECT_FALSE(IsMateResult(answer)) << "mode " << int(mode);
        EXPECT_TRUE(g_poster.m_bPosted) << "mode " << int(mode);
        EXPECT_NE(ProbeMainTable(node, 11, 0xFFFF), REG_MATE) << "mode " << int(mode);
    }
}

// ---- Several threads ----

// Posts postponements to all threads while a solve runs (random placement, the resume byte 1), one whenever the
// slot holds no command, so that the deferred command is always "run": up to `count` of them at random levels
// below the root's plies, and one at the root's plies (the root drivers carry it out between two candidates,
// after a pause of half a second).
class TPostponer {
public:
    TPostponer(TChessProblem& problem, uint16_t rootPlies, uint32_t seed, int count) : m_problem(problem)
    {
        m_thread = std::thread([this, rootPlies, seed, count] {
            std::mt19937 random(seed);
            const int rootAt = static_cast<int>(random() % static_cast<uint32_t>(count));
            while (!m_bStop.load() && m_nPosted < count) {
                if (m_problem.m_byCommand.load() == CMD_RUN) {
                    const uint16_t level = m_nPosted == rootAt
                                               ? rootPlies
                                               : static_cast<uint16_t>(2 + random() % (rootPlies - 2));
                    m_problem.PostPostponement(CMD_ALL_THREADS, level, static_cast<uint8_t>(random() % 3), 1, TMove{});
                    ++m_nPosted;
                }
                // Random gaps vary the interleavings from run to run; the checks hold for every one of them.
                std::this_thread::sleep_for(std::chrono::microseconds(300 + random() % 1500));
            }
        });
    }
    ~TPostponer() { Stop(); }
    int Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_nPosted;
    }

private:
    TChessProblem& m_problem;
    std::atomic<bool> m_bStop{false};
    int m_nPosted = 0;
    std::thread m_thread;
};

// The main table's mate entries of a register: the board and the mate's plies.
struct TMateEntry {
    uint8_t m_board[64];
    uint16_t m_wPlies;
};
std::vector<TMateEntry> MateEntries(TAggregatedTemporaryChessboardRegister& reg, uint16_t highestPlies)
{
    std::vector<TMateEntry> entries;
    const uint64_t size = (uint64_t{reg.GetTableCount()} + 64) * TMPREG_RECORD_SIZE + 64 * TMPREG_HEADER_SIZE;
    std::vector<uint8_t> buffer(size);
    for (uint16_t plies = 1; plies <= highestPlies; plies += 2) {
        uint64_t total = 0;
        reg.SaveExactToMemory(buffer.data(), size, total, plies);
        // The main table follows the first header, up to the next header (the doubtful sub-registers).
        for (uint64_t at = TMPREG_HEADER_SIZE; at + TMPREG_RECORD_SIZE <= total; at += TMPREG_RECORD_SIZE) {
            const uint16_t first = static_cast<uint16_t>(buffer[at] | buffer[at + 1] << 8);
            const uint16_t second = static_cast<uint16_t>(buffer[at + 2] | buffer[at + 3] << 8);
            if (first == 0xFFFF && second == 0xFFFF)
                break;
            if (first == 0)
                continue;
            TMateEntry entry;
            std::copy(&buffer[at + 4], &buffer[at + 68], entry.m_board);
            entry.m_wPlies = first;
            entries.push_back(entry);
        }
    }
    return entries;
}

// White to move on the board (no castling, no en passant); empty when a byte is not a piece code.
std::string WhiteToMoveFen(const uint8_t* board)
{
    static const std::pair<uint8_t, char> PIECES[] = {{WK, 'K'}, {WQ, 'Q'}, {WR, 'R'}, {WB, 'B'}, {WN, 'N'},
                                                      {WP, 'P'}, {BK, 'k'}, {BQ, 'q'}, {BR, 'r'}, {BB, 'b'},
                                                      {BN, 'n'}, {BP, 'p'}};
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = board[rank * 8 + file];
            if (code == EMPTY) {
                ++empty;
                continue;
            }
            const auto* piece = std::find_if(std::begin(PIECES), std::end(PIECES),
                                             [code](const auto& p) { return p.first == code; });
            if (piece == std::end(PIECES))
                return "";
            if (empty != 0)
                fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += piece->second;
        }
        if (empty != 0)
            fen += static_cast<char>('0' + empty);
        if (rank != 0)
            fen += '/';
    }
    return fen + " w - - 0 1";
}

// Every mate entry within mate in oracleMoves is confirmed by the oracle (at most `limit` of those within 2 * 
// oracleMoves - 1 plies, all within 3 plies); returns the number checked.
int CheckMateEntriesWithOracle(TAggregatedTemporaryChessboardRegister& reg, uint16_t highestPlies, int oracleMoves,
                               int limit, const std::string& what)
{
    int checked = 0;
    for (const TMateEntry& entry : MateEntries(reg, highestPlies)) {
        if (entry.m_wPlies > 2 * oracleMoves - 1 || (entry.m_wPlies > 3 && checked >= limit))
            continue;
        const std::string fen = WhiteToMoveFen(entry.m_board);
        if (fen.empty())
            continue;
        TChessboard position;
        if (!TryPositionFromFen(fen, position, {2 * oracleMoves + 1}))
            continue;
        position.m_pSearchContext = TSearchContext::Create(&position);
        EXPECT_TRUE(mate_oracle::WhiteMatesIn(position, (entry.m_wPlies + 1) / 2))
            << what << ": stored as mate in " << entry.m_wPlies << " plies: " << fen;
        FreeSearchContext(&position);
        ++checked;
    }
    return checked;
}

// A solve by the root driver on threads with a register of its own.
class TThreadedSolve {
public:
    TThreadedSolve(const char* fen, int moves, int threads)
    {
        m_problem.m_nSolveMode = SM_ALL_KEYS;
        m_problem.m_nLevels = 1;
        m_plies = static_cast<uint16_t>(2 * moves - 1);
        m_problem.m_nStipulationPlies = m_plies;
        m_register.m_pOwnerProblem = &m_problem;
        m_register.SetBucketCount(0x4000, false);
        m_savedRegister = m_problem.m_pTemporaryRegister;
        m_problem.m_pTemporaryRegister = &m_register;
        static_cast<TChessboard&>(m_root) = PositionFromFen(fen, {m_plies});
        m_root.m_pProblem = &m_problem;
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        m_savedRoot = m_problem.m_pRoot;
        m_savedThreads = m_problem.m_nRootThreads;
        m_problem.m_nThreads = m_problem.m_nRootThreads = static_cast<uint8_t>(threads);
        m_problem.m_pRoot = &m_root;
        m_root.m_wThreadCount = static_cast<uint16_t>(threads);
    }
    ~TThreadedSolve()
    {
        m_problem.m_pRoot = m_savedRoot;
        m_problem.m_nRootThreads = m_savedThreads;
        m_problem.m_pTemporaryRegister = m_savedRegister;
        FreeSearchContext(&m_root);
    }
    void Run() { SolveFirstMovesInThreadsInteractive(m_root, m_plies, m_keys, 0); }
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (size_t i = 0; i < m_keys.Size(); ++i)
            keys.push_back(MoveToCoordinates(*m_keys.Item(i)));
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    TChessProblem m_problem;
    TAggregatedTemporaryChessboardRegister m_register;
    TRootChessboard m_root;
    TMoveList m_keys;
    uint16_t m_plies = 0;

private:
    TAggregatedTemporaryChessboardRegister* m_savedRegister = nullptr;
    TChessboard* m_savedRoot = nullptr;
    uint8_t m_savedThreads = 1;
};

// Watches the root driver's reports of a threaded solve (its start, then each candidate settled, through the
// progress callback with the root) and, when asked, posts a postponement for all threads at the first candidate
// settled: from inside the running solve, whatever the machine's speed.
class TRootReports {
public:
    TRootReports(TThreadedSolve& solve, bool postpone)
    {
        s_pSolve = &solve;
        s_bPostpone = postpone;
        s_nReports = 0;
        SetProgressCallback(Report);
    }
    ~TRootReports() { SetProgressCallback(nullptr); }
    TRootReports(const TRootReports&) = delete;
    TRootReports& operator=(const TRootReports&) = delete;

    // The driver's start and the candidates settled so far.
    static int Count() { return s_nReports.load(); }
    // Returns once the driver has reset the command slot and reported its start.
    static void WaitForTheStart()
    {
        while (s_nReports.load() == 0)
            std::this_thread::yield();
    }

private:
    static void Report(TChessboard* position, const void*)
    {
        if (position != &s_pSolve->m_root)
            return;
        if (s_nReports.fetch_add(1) + 1 == 2 && s_bPostpone)
            s_pSolve->m_problem.PostPostponement(CMD_ALL_THREADS, static_cast<uint16_t>(s_pSolve->m_plies - 1), 2, 1,
                                                 TMove{});
    }

    static inline TThreadedSolve* s_pSolve = nullptr;
    static inline bool s_bPostpone = false;
    static inline std::atomic<int> s_nReports{0};
};

std::vector<std::string> SplitKeys(const std::string& text)
{
    std::vector<std::string> keys;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        keys.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

struct TThreadedCase {
    const char* m_what;
    const char* m_fen;
    int m_nMoves;
    const char* m_keys; // the published keys; null: those of the uninterrupted solve
};
const TThreadedCase THREADED_CASES[] = {
    {"P049", "8/N7/6Q1/6bp/5P2/3r1k2/B7/R3K2R w KQ - 0 1", 4, "e1g1 g6d3 h1f1"},
    {"P088", "8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 4, "d7e7 f6e7"},
    {"P092", "n2B4/k1pB1B2/1p6/1r6/1QNR3R/2K5/8/8 w - - 0 1", 4, "b4b5"},
    {"P053", "r3k2r/2PR1N2/1b1p1K2/1pQ2b1B/8/8/8/8 w kq - 0 1", 3, "c5d6 c7c8q c7c8r"},
    // Eleven plies: the searches store their verdicts in the register.
    {"rook mate in 6", "7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 6, nullptr},
};

// The root driver on 4 threads, with postponements for all threads arriving all the time: every key reported is a
// proven one, and no mate entry of the register is one the oracle refutes.
TEST_F(PostponeTest, ThreadedSolvesReportAndStoreOnlyProvenMates)
{
    for (const TThreadedCase& c : THREADED_CASES) {
        std::vector<std::string> published;
        if (c.m_keys != nullptr) {
            published = SplitKeys(c.m_keys);
        } else {
            TThreadedSolve reference(c.m_fen, c.m_nMoves, 4);
            reference.Run();
            published = reference.Keys();
            ASSERT_FALSE(published.empty()) << c.m_what;
        }
        for (uint32_t seed : {1u, 2u, 3u}) {
            const std::string what = std::string(c.m_what) + ", seed " + std::to_string(seed);
            TThreadedSolve solve(c.m_fen, c.m_nMoves, 4);
            int posted = 0;
            {
                // The driver resets the slot as it starts: the poster begins once it has.
                TRootReports reports(solve, false);
                std::thread runner([&] { solve.Run(); });
                TRootReports::WaitForTheStart();
                TPostponer postponer(solve.m_problem, solve.m_plies, seed, 40);
                runner.join();
                posted = postponer.Stop();
            }
            // Proven keys only: each reported key is a published one (a key whose search a postponement cut may
            // be missing; it is never replaced by an unproven one).
            for (const std::string& key : solve.Keys())
                EXPECT_TRUE(std::find(published.begin(), published.end(), key) != published.end())
                    << what << ": " << key << " (" << posted << " postponements)";
            const int checked = CheckMateEntriesWithOracle(solve.m_register, solve.m_plies, 3, 60, what);
            if (solve.m_plies >= 10) {
                EXPECT_GT(checked, 0) << what << ": the register holds mates to check";
            }
        }
    }
}

// A fan-out whose workers all sit one ply below a postponement's level: each worker's node answers 1 at its first
// poll without a proof. The fan-out reports no mate then, and marks the calling context, whatever the node is;
// a mate it reports (the postponement carried out by another thread first) is one the oracle confirms.
TEST_F(PostponeTest, FanOutNeverTurnsPostponedAnswersIntoAMate)
{
    // Not mate in 3: Black's king escapes along the rank; mate in 3: the rook and king net.
    const struct {
        const char* m_fen;
        bool m_bMate;
    } NODES[] = {
        {"8/8/8/3k4/8/8/8/KR6 w - - 0 1", false},
        {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", true},
    };
    for (const auto& n : NODES) {
        for (int threads : {2, 4}) {
            for (bool otherThread : {false, true}) {
                const std::string what = std::string(n.m_fen) + ", threads " + std::to_string(threads) +
                                         (otherThread ? ", carried out by another thread" : "");
                // The node lies on the context's stack, below the bench's position, as every fanned-out node does.
                TBench bench(n.m_fen, 6);
                bench.m_problem.m_nLevels = 2;
                bench.m_position.m_wPliesAtRoot = 11;
                StateOf(bench.m_position).m_byThreadCount = static_cast<uint8_t>(threads);
                TChessboard& node = CopyToChildSlot(bench.m_position);
                node.m_wPliesLeft = 5;
                bench.m_problem.PostPostponement(CMD_ALL_THREADS, 6, 0, 1, TMove{});
                // Another thread puts the deferred command back soon after the workers started (before or after
                // they meet it: the checks below hold either way).
                std::thread consumer;
                if (otherThread)
                    consumer = std::thread([&] {
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                        bench.m_problem.ClearPostponeCommand();
                    });
                TMove moves[MOVE_BUFFER_SIZE];
                const uint8_t count = GenerateWhiteMoveList(node, moves);
                const uint8_t answer = AnalyseMovesInThreads(node, count, moves, 0, false);
                if (consumer.joinable())
                    consumer.join();
                bench.m_problem.ClearPostponeCommand();
                ASSERT_NE(answer, NR_NOT_SPLIT) << what;
                const bool marked = TakePostponeInterrupted(node);
                if (IsMateResult(answer)) {
                    EXPECT_TRUE(n.m_bMate) << what;
                    EXPECT_FALSE(marked) << what;
                } else if (!otherThread) {
                    EXPECT_TRUE(marked) << what << ": the postponed answers must be marked";
                }
                CheckMateEntriesWithOracle(bench.m_register, 5, 3, 1000, what);
            }
        }
    }
}

// A scheduler slot whose reply loop sits below a postponement's level answers 0 without a proof, and the
// scheduler itself carries the postponement out when it collects the slot. The node then searches the move itself
// instead of taking the 0: every answer it is given agrees with the oracle.
TEST_F(PostponeTest, SchedulerSlotsAnsweringForAPostponementSettleNothing)
{
    for (const char* fen : {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", "8/8/8/3k4/8/8/8/KR6 w - - 0 1"}) {
        TBench bench(fen, 6);
        bench.m_problem.m_nLevels = 1;
        bench.m_problem.m_nSchedulerLevels = 4;
        bench.m_position.m_wPliesAtRoot = 11;
        TChessboard& node = CopyToChildSlot(bench.m_position);
        node.m_wPliesLeft = 5;
        TMove moves[MOVE_BUFFER_SIZE];
        const int count = GenerateWhiteMoveList(node, moves);
        int searchedHere = 0;
        {
            TNodeScheduler scheduler;
            ASSERT_TRUE(scheduler.Create(node, 0));
            ASSERT_TRUE(scheduler.IsActive());
            TSlotTally tally;
            for (int k = 0; k < count; ++k) {
                TChessboard& child = CopyToChildSlot(node);
                TMove move = moves[k];
                if (child.MakeWhiteMove(&move) == 0)
                    continue;
                // For the reply loops below the node's plies, addressed to all threads.
                bench.m_problem.PostPostponement(CMD_ALL_THREADS, 5, 0, 1, TMove{});
                uint8_t answer = 0;
                const TNodeScheduler::TOutcome outcome = scheduler.SearchMove(child, k, count, answer, tally);
                bench.m_problem.ClearPostponeCommand();
                const std::string what = std::string(fen) + ", move " + std::to_string(k);
                if (outcome == TNodeScheduler::TOutcome::SearchHere) {
                    ++searchedHere;
                    continue;
                }
                ASSERT_EQ(outcome, TNodeScheduler::TOutcome::Answer) << what;
                TChessboard& again = CopyToChildSlot(node);
                move = moves[k];
                ASSERT_NE(again.MakeWhiteMove(&move), 0);
                EXPECT_EQ(IsMateResult(answer), mate_oracle::BlackLosesWithin(again, 2)) << what;
            }
            EXPECT_EQ(scheduler.Finish(tally), TNodeScheduler::TOutcome::Collected);
            EXPECT_EQ(tally.m_nMateIndex, -1);
        }
        EXPECT_GT(searchedHere, 0) << fen << ": the slots' postponed answers must go back to the node";
        EXPECT_FALSE(IsPostponeInterrupted(node)) << fen;
    }
    EXPECT_EQ(RunningSchedulerThreads(), 0u);
}

// The solves of the other suites give their published keys on threads with a postponement for all threads
// posted from inside the run when the first candidate is settled (the purpose of the command: the move is searched
// later, not dropped).
TEST_F(PostponeTest, PublishedKeysStandAfterAPostponementOnThreads)
{
    for (const TThreadedCase& c : THREADED_CASES) {
        if (c.m_keys == nullptr)
            continue;
        TThreadedSolve solve(c.m_fen, c.m_nMoves, 4);
        {
            TRootReports postponeAtFirstSettled(solve, true);
            solve.Run();
            EXPECT_GE(TRootReports::Count(), 2) << c.m_what << ": no candidate settled, nothing postponed";
        }
        EXPECT_EQ(solve.Keys(), SplitKeys(c.m_keys)) << c.m_what;
    }
}

} // namespace
