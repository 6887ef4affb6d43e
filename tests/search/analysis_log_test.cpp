// The analysis log: the line formats of its writers, the files of a logged solve (a golden log of a small
// mate in 3), and that the logging search finds exactly the keys of the silent one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings_scope.h"
#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "search/analysis_log.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"
#include "search/solve_entry.h"

namespace fs = std::filesystem;

namespace {

// Runs the test in an empty working directory of its own (the log files go to the working directory).
class TLogDirectory {
public:
    TLogDirectory() : m_saved(fs::current_path())
    {
        m_dir = fs::temp_directory_path() /
                ("oskavell_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    ~TLogDirectory()
    {
        fs::current_path(m_saved);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_saved;
    fs::path m_dir;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The log in an order-free form: each move line with the lines below it and the result lines that follow it at
// its own depth is one unit, and the units of one parent are sorted, so the form does not depend on the order
// in which the moves were generated.
std::string CanonicalLog(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    auto depth = [](const std::string& line) { return line.find_first_not_of('\t'); };
    auto isMove = [](const std::string& line) {
        // "1.g6-g7 ..." or "1 ... Kh8-h7 ...": a move text after the number prefix, never a result word.
        static const char* results[] = {"no mate", "mate", "doubtful", "position repetition", "result error",
                                        "end of FindForcedMate depth"};
        std::string rest = line.substr(line.find_first_not_of('\t'));
        rest = rest.substr(rest.find_first_not_of("0123456789"));
        rest = rest.rfind(" ... ", 0) == 0 ? rest.substr(5) : rest.rfind(" ...", 0) == 0 ? rest.substr(4) : rest.substr(1);
        for (const char* result : results)
            if (rest.rfind(result, 0) == 0)
                return false;
        return true;
    };
    // Units from index i while the depth stays at least d; returns the sorted, joined text.
    std::function<std::string(size_t&, size_t)> units = [&](size_t& i, size_t d) {
        std::vector<std::string> parts;
        std::string loose;
        while (i < lines.size() && depth(lines[i]) >= d) {
            if (depth(lines[i]) == d && isMove(lines[i])) {
                std::string unit = lines[i++] + "\n";
                unit += units(i, d + 1);
                while (i < lines.size() && depth(lines[i]) == d && !isMove(lines[i]))
                    unit += lines[i++] + "\n";
                parts.push_back(unit);
            } else {
                loose += lines[i++] + "\n";
            }
        }
        std::sort(parts.begin(), parts.end());
        std::string joined = loose;
        for (const std::string& part : parts)
            joined += part;
        return joined;
    };
    std::string canonical;
    for (size_t i = 0; i < lines.size();) {
        if (depth(lines[i]) == 0)
            canonical += lines[i++] + "\n";
        else
            canonical += units(i, 1);
    }
    return canonical;
}

std::string SortedKeys(const TSolveOutcome& outcome)
{
    std::vector<std::string> keys;
    for (const TMove& key : outcome.m_keys)
        keys.push_back(MoveToCoordinates(key));
    std::sort(keys.begin(), keys.end());
    std::string joined;
    for (const std::string& key : keys)
        joined += (joined.empty() ? "" : " ") + key;
    return joined;
}

TSolveOutcome SolveLogged(const char* fen, int moves, int threads, bool logged)
{
    TSettingsScope scope([logged](TSettings& settings) { settings.m_bLogMoves = logged ? 1 : 0; });
    TSolveRequest request;
    request.m_fen = fen;
    request.m_nMoves = moves;
    request.m_bAllKeys = true;
    request.m_nThreads = threads;
    return SolveMateFromFen(request);
}

constexpr const char* SMALL_MATE_IN_3 = "7k/5K2/6P1/8/8/8/8/8 w - - 0 1"; // 1.g7+ Kh7 2.g8Q+ Kh6 3.Qg6#

const fs::path GOLDEN_LOG = fs::path(__FILE__).parent_path() / "analysis_log_mate_in_3.log";

TEST(AnalysisLog, LoggedSolveWritesTheGoldenLogAndFindsTheSilentKeys)
{
    TLogDirectory directory;
    const std::string silent = SortedKeys(SolveLogged(SMALL_MATE_IN_3, 3, 1, false));
    EXPECT_TRUE(directory.Files().empty()) << "the silent search writes no log";

    const std::string logged = SortedKeys(SolveLogged(SMALL_MATE_IN_3, 3, 1, true));
    EXPECT_EQ(logged, silent);
    EXPECT_EQ(logged, "g6g7");
    ASSERT_EQ(directory.Files(), std::vector<std::string>{"MovesLogger_problem0_thread0.log"});
    const std::string log = ReadFile("MovesLogger_problem0_thread0.log");
    EXPECT_EQ(CanonicalLog(log), CanonicalLog(ReadFile(GOLDEN_LOG)));

    // A second solve on the same thread id appends to the same file, after a separator line of its own.
    SolveLogged(SMALL_MATE_IN_3, 3, 1, true);
    const std::string twice = ReadFile("MovesLogger_problem0_thread0.log");
    EXPECT_EQ(twice, log + log);
}

// Published problems: the logging search (one thread and the root driver's workers) gives the silent keys, and
// every White first move stands in some worker's file.
TEST(AnalysisLog, LoggedSolvesFindTheSilentKeysOnEveryThreadCount)
{
    struct TCase {
        const char* m_fen;
        int m_nMoves;
    };
    const TCase cases[] = {
        {"8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2 w - - 0 1", 3}, // three keys
        {"8/8/8/8/R7/2k5/8/4K2R w - - 0 1", 3},
        {"8/8/8/8/8/5K1k/8/6R1 w - - 0 1", 2},
    };
    for (const TCase& c : cases) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.m_fen) + " threads " + std::to_string(threads));
            TLogDirectory directory;
            const std::string silent = SortedKeys(SolveLogged(c.m_fen, c.m_nMoves, threads, false));
            const std::string logged = SortedKeys(SolveLogged(c.m_fen, c.m_nMoves, threads, true));
            EXPECT_EQ(logged, silent);
            std::set<std::string> firstMoves;
            for (const std::string& name : directory.Files()) {
                EXPECT_EQ(name.rfind("MovesLogger_problem0_thread", 0), 0u) << name;
                std::istringstream lines(ReadFile(name));
                std::string line;
                std::getline(lines, line);
                EXPECT_EQ(line, std::string(52, '-'));
                while (std::getline(lines, line))
                    if (line.rfind("\t1.", 0) == 0 && line.find(" Pass ") != std::string::npos)
                        firstMoves.insert(line.substr(3, line.find(' ') - 3));
            }
            TTestRoot root(c.m_fen, TPlies{2 * c.m_nMoves - 1, 2 * c.m_nMoves - 1});
            TMove moves[MOVE_BUFFER_SIZE];
            const uint8_t count = GenerateWhiteMoveList(*root, moves);
            size_t legal = 0;
            for (uint8_t i = 0; i < count; ++i) {
                TChessboard after = *root;
                after.m_pParent = &*root;
                legal += after.MakeWhiteMove(&moves[i]) != 0 ? 1 : 0;
            }
            EXPECT_EQ(firstMoves.size(), legal);
        }
    }
}

// A search context on its own, logging into a file of the test's directory.
class TWriterFixture : public ::testing::Test {
protected:
    TWriterFixture() : m_root(SMALL_MATE_IN_3, TPlies{5, 5})
    {
        // The position after White's first move, whose own move line opens the file.
        m_child = *m_root;
        m_child.m_pParent = &*m_root;
        TMove move = MakeMove(Sq("g6"), Sq("g7"), 0);
        EXPECT_NE(m_child.MakeWhiteMove(&move), 0);
        LogMove(m_child, nullptr, true);
    }
    ~TWriterFixture() override { TMovesLogGuard::CloseMovesLog(State()); }

    TSearchState& State() { return m_root->m_pSearchContext->m_state; }
    // The lines written after the opening move line.
    std::vector<std::string> Lines()
    {
        std::fflush(State().m_pMovesLog);
        std::vector<std::string> lines;
        std::istringstream stream(ReadFile("MovesLogger_problem0_thread0.log"));
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return std::vector<std::string>(lines.begin() + std::min<size_t>(2, lines.size()), lines.end());
    }

    TLogDirectory m_directory;
    TTestRoot m_root;
    TChessboard m_child;
};

TEST_F(TWriterFixture, ResultLinesByCodeAndDoubtfulReason)
{
    struct TCase {
        uint8_t m_byCode;
        int32_t m_nReason;
        const char* m_line;
    };
    const TCase cases[] = {
        {0, 0, "\t1.no mate"},
        {1, 0, "\t1.mate"},
        {252, 0, "\t1.end of FindForcedMate depth"},
        {253, 0, "\t1.position repetition"},
        {2, 0, "\t1.result error"},
        {255, 0, "\t1.doubtful (0 (temp.reg.))"},
        {255, -1, "\t1.doubtful (-1 (temp.reg.))"},
        {255, -5, "\t1.doubtful/impossible (-5)"},
        {255, 0x4, "\t1.doubtful (SH_KEEPKINGONTHEEDGE)"},
        {255, 0x100, "\t1.doubtful (...)"},
    };
    for (const TCase& c : cases) {
        State().m_nDoubtfulReason = c.m_nReason;
        LogResult(m_child, c.m_byCode);
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].m_line);
}

TEST_F(TWriterFixture, MoveLinesAtBlackPliesAndTheFirstMovesPassText)
{
    TChessboard reply = m_child;
    reply.m_pParent = &m_child;
    TMove move = MakeMove(Sq("h8"), Sq("h7"), 0);
    ASSERT_NE(reply.MakeBlackMove(&move, false), 0);
    LogMove(reply, nullptr, true);
    LogResult(reply, NR_NO_MATE);
    LogMove(m_child, &move, false); // the short form of a reply from the position
    LogMessage(reply, LOG_REGISTER_MATE_TEXT);
    // The root's own result is never written (ply index 65535).
    LogResult(*m_root, NR_MATE);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("\t\t1 ... Kh8-h7 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "\t\t1 ...no mate");
    EXPECT_EQ(lines[2], "\t\t1 ... h8-h7");
    EXPECT_EQ(lines[3], "\t\tMate found (pos.in temp.reg.)");

    // The opening line: the first move with its pass text; bit 31 of the mask prints as a negative Heur.
    const std::string first = ReadFile("MovesLogger_problem0_thread0.log");
    EXPECT_NE(first.find("\t1.g6-g7 "), std::string::npos);
    m_child.m_bySolveKind = PASS_FINAL;
    LogMove(m_child, nullptr, true);
    EXPECT_EQ(Lines().back().substr(Lines().back().size() - 7), " Pass 2") << Lines().back();
    m_child.m_bySolveKind = PASS_HEURISTIC;
    m_child.m_dwSpecialHeuristics = 0x80000000u;
    State().m_byRelaxationCount = 1;
    LogMove(m_child, nullptr, true);
    EXPECT_NE(Lines().back().find(" Pass 1b Heur=-2147483648 HeurParams="), std::string::npos) << Lines().back();
}

TEST_F(TWriterFixture, NothingIsWrittenInsideQuickerMateSearchesAndCutTests)
{
    State().m_byQuickerMateNesting = 1;
    LogResult(m_child, NR_MATE);
    LogMove(m_child, nullptr, true);
    State().m_byQuickerMateNesting = 0;
    State().m_byCutTestNesting = 1;
    LogMessage(m_child, LOG_QUICKER_MATE_TEXT);
    State().m_byCutTestNesting = 0;
    State().m_byLogEnable = 0;
    LogResult(m_child, NR_NO_MATE);
    EXPECT_TRUE(Lines().empty());
}

// A worker context cloned from its parent writes result lines into the parent's file until its first move line
// opens its own, which begins with the separator and "NextMultithreadingLevel analysis..."; the parent's file
// stays open when the worker's context is freed.
TEST_F(TWriterFixture, AWorkerSwitchesToItsOwnFileWithItsFirstMoveLine)
{
    TChessboard worker = m_child;
    worker.m_pSearchContext = CloneSearchContext(m_root->m_pSearchContext, &worker);
    worker.m_pSearchContext->m_state.m_shThreadId = 5;
    LogResult(worker, NR_NO_MATE);
    LogMove(worker, nullptr, true);
    FreeSearchContext(&worker);
    LogResult(m_child, NR_MATE);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"\t1.no mate", "\t1.mate"}));
    std::istringstream own(ReadFile("MovesLogger_problem0_thread5.log"));
    std::string line;
    std::getline(own, line);
    EXPECT_EQ(line, std::string(52, '-'));
    std::getline(own, line);
    EXPECT_EQ(line, "NextMultithreadingLevel analysis...");
    std::getline(own, line);
    EXPECT_EQ(line.rfind("\t1.g6-g7 ", 0), 0u) << line;
}

} // namespace
