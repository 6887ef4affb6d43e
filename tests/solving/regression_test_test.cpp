#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "solving/regression_test.h"
#include "solving/solving_driver.h"
#include "solving/solving_state.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the whole test as the command does (question answered by the interface) and returns the log.
std::string RunTest(TSolvingEnvironment& environment, TProblemCollection& collection, bool mirror, bool quick,
                    int32_t quickLimit = 64)
{
    environment.m_ui.m_answer = mirror ? TAnswer::Yes : TAnswer::No;
    EXPECT_TRUE(StartRegressionTest(collection, quick, TAnswer::No, quickLimit));
    WaitForRegressionTest();
    EXPECT_EQ(SolvingFlags().m_bRegressionRunning.load(), 0);
    return ReadText(REGRESSION_LOG_NAME);
}

const char* const MATE_IN_TWO = "{\n\tDescription: castling mate\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n\tAnswer:  Qa7-f2\n}\n\n";

} // namespace

// Every sample problem is solved with its stored answer, the mirrored ones too (castling positions are not
// mirrored), on one thread and on four (the root drivers): both give every problem the same keys. The mate in 6 of
// the sample collection takes minutes on one thread and is left out here.
TEST(RegressionTest, SampleCollectionPassesOnOneAndFourThreads)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    std::map<uint32_t, std::set<uint32_t>> keysByThreads[2];
    std::vector<std::string> linesByThreads[2];
    const uint32_t threadCounts[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        const uint32_t threads = threadCounts[run];
        SCOPED_TRACE(std::to_string(threads) + " thread(s)");
        SolvingFlags().m_nThreadsPerLevel.store(threads);
        TProblemCollection collection;
        ReadProblemFile(SampleCollectionPath().wstring(), collection, false);
        ASSERT_EQ(collection.m_mapProblems.count(18), 1u);
        collection.m_mapProblems.erase(18);
        // Loaded problems hold no stack memory, and each gives it back when the test is done with it; the
        // mirror step solves on a stack so released.
        const auto mappedStackPages = [&collection] {
            size_t pages = 0;
            for (const auto& entry : collection.m_mapProblems)
                pages += CountMappedStackPages(entry.second->m_pRoot->m_pSearchContext);
            return pages;
        };
        EXPECT_EQ(mappedStackPages(), 0u);
        {
            std::ofstream old(REGRESSION_LOG_NAME);
            old << "previous run\n";
        }
        const std::string log = RunTest(environment, collection, true, false);
        EXPECT_EQ(ReadText(std::string(REGRESSION_LOG_NAME) + ".BAK"), "previous run\n");
        int m0 = 0, m1 = 0;
        for (const std::string& line : Lines(log)) {
            EXPECT_NE(line.find(" ok ("), std::string::npos) << line;
            m0 += line.find(" M0 ") != std::string::npos;
            m1 += line.find(" M1 ") != std::string::npos;
            // The line without the thread count and the time.
            const size_t mode = line.find(',');
            const size_t time = line.find(" ok (");
            if (mode != std::string::npos && time != std::string::npos)
                linesByThreads[run].push_back(line.substr(0, mode) + line.substr(line.find(']'), time - line.find(']')));
        }
        EXPECT_EQ(mappedStackPages(), 0u);
        EXPECT_EQ(m0, 17);
        EXPECT_EQ(m1, 7); // problems 11 to 17: 1 to 10 have castling possibilities
        const std::string mode = "[AllSolutions," + std::string(threads < 10 ? " " : "") + std::to_string(threads) +
                                 "thrd(s)] Test #12 M0 ok (";
        EXPECT_NE(log.find(mode), std::string::npos) << log;
        // The keys of the last step of each problem (mirrored back for the mirrored step).
        for (const auto& [id, problem] : collection.m_mapProblems)
            for (size_t i = 0; i < problem->m_KeyMovesFound.Size(); ++i) {
                const TMove& key = *problem->m_KeyMovesFound.Item(i);
                keysByThreads[run][id].insert(key.from | key.to << 8 | key.PromotionKind() << 16);
            }
    }
    EXPECT_EQ(linesByThreads[0], linesByThreads[1]);
    EXPECT_EQ(keysByThreads[0], keysByThreads[1]);
    EXPECT_EQ(keysByThreads[0].size(), 17u);
}

// A stored answer that is not the key: the failed line lists what was found and what was expected.
TEST(RegressionTest, WrongAnswerIsReportedAsFailed)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TProblemCollection collection;
    LoadCollectionText(directory,
                       "1 #2\n{\n\tDescription: wrong answer\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n\tAnswer:  Qa7-a8\n}\n\n"
                       "2 #2\n{\n\tDescription: no answer\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n}\n\n",
                       collection);
    const std::string log = RunTest(environment, collection, false, false);
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 8u) << log;
    EXPECT_EQ(log.substr(0, log.find("[SnglSolution, 1thrd(s)] Prob.#2")),
              "[SnglSolution, 1thrd(s)] Test #1 M0 failed:\n\tfound:\n\n1. a7-f2\n\tshould be:\n\n1. a7-a8\n");
    EXPECT_EQ(lines[7].rfind("[SnglSolution, 1thrd(s)] Prob.#2 M0 Qa7-f2 (", 0), 0u) << lines[7];
}

// The quick test stops a long problem at its limit and notes the limit in the log.
TEST(RegressionTest, QuickTestStopsAtTheLimit)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TProblemCollection collection;
    LoadCollectionText(directory,
                       "18 #6\n{\n\tDescription: long\n\tFEN: 3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K\n"
                       "\tAnswer:  Qd8-f8\n}\n\n",
                       collection);
    const int32_t limitBefore = SolvingFlags().m_nSolvingTimeLimit.load();
    const std::string log = RunTest(environment, collection, false, true, 1);
    EXPECT_NE(log.find("[SnglSolution, 1thrd(s)] Test #18 M0 failed:\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Solving time limit hit: 1 seconds\n"), std::string::npos) << log;
    EXPECT_EQ(SolvingFlags().m_nSolvingTimeLimit.load(), limitBefore);
}

// Mirror steps: a plain problem is solved twice (M0, M1) with its answer mirrored; NoMirror only as it is;
// MirrorOnly only mirrored; without mirror steps MirrorOnly is not solved at all. The problem is given back as
// it was.
TEST(RegressionTest, MirrorStepsHonourNoMirrorAndMirrorOnly)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    const std::string entries =
        "1 #2\n{\n\tDescription: plain\n\tFEN: 1k6/8/K1R5/2p5/8/8/8/8\n\tAnswer:  Rc6:c5\n}\n\n"
        "2 #2 NoMirror\n{\n\tDescription: no mirror\n\tFEN: 1k6/8/K1R5/2p5/8/8/8/8\n\tAnswer:  Rc6:c5\n}\n\n"
        "3 #2 MirrorOnly\n{\n\tDescription: mirror only\n\tFEN: 1k6/8/K1R5/2p5/8/8/8/8\n\tAnswer:  Rc6:c5\n}\n\n";
    for (const bool mirror : {true, false}) {
        SCOPED_TRACE(mirror ? "with mirror steps" : "without mirror steps");
        TProblemCollection collection;
        LoadCollectionText(directory, entries, collection);
        const std::string log = RunTest(environment, collection, mirror, false);
        std::string steps;
        for (const std::string& line : Lines(log)) {
            EXPECT_NE(line.find(" ok ("), std::string::npos) << line;
            steps += line.substr(line.find("Test #") + 6, 4) + ";";
        }
        EXPECT_EQ(steps, mirror ? "1 M0;1 M1;2 M0;3 M1;" : "1 M0;2 M0;");
        TChessProblem& first = *collection.m_mapProblems.at(1);
        EXPECT_EQ(first.m_pRoot->GetFEN(true), "1k6/8/K1R5/2p5/8/8/8/8");
        EXPECT_EQ(first.m_wsDescription, L"plain");
        EXPECT_EQ(first.m_ExpectedKeyMoves.Item(0)->from, 42); // c6
    }
}

// A test is refused while one runs or a problem is being solved.
TEST(RegressionTest, RefusedWhileSolving)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TProblemCollection collection;
    LoadCollectionText(directory, std::string("1 #2\n") + MATE_IN_TWO, collection);
    MarkProblemSolving(true, 99);
    EXPECT_FALSE(StartRegressionTest(collection, false, TAnswer::No));
    MarkProblemSolving(false, 99);
    EXPECT_NE(environment.m_ui.m_messages.find(L"Information: Solving is pending."), std::wstring::npos);
    environment.m_ui.m_answer = TAnswer::Cancel;
    EXPECT_FALSE(StartRegressionTest(collection, false, TAnswer::No));
    EXPECT_EQ(SolvingFlags().m_bRegressionRunning.load(), 0);
}

// The summary counts the solves: a problem of another kind is refused and a start position the engine refuses
// ends its solve with an error; both are failed results with their own line, beside an ok one.
TEST(RegressionTest, RefusedAndFailingProblemsCountAsFailed)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TProblemCollection collection;
    LoadCollectionText(directory,
                       "1 s#2\n{\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n}\n\n"
                       "2 #2\n{\n\tW: Ke1, Qc7 B: Kc8\n}\n\n" +
                           std::string("3 #2\n") + MATE_IN_TWO,
                       collection);
    const std::string log = RunTest(environment, collection, false, false);
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_EQ(lines[0], "[SnglSolution, 1thrd(s)] Test #1 M0 failed: Only mate problems (type=1) supported currently.");
    EXPECT_EQ(lines[1],
              "[SnglSolution, 1thrd(s)] Test #2 M0 failed: Black king cannot be checked in the mate task starting "
              "postition.");
    EXPECT_EQ(lines[2].rfind("[SnglSolution, 1thrd(s)] Test #3 M0 ok (", 0), 0u) << lines[2];
    const TRegressionSummary summary = LastRegressionSummary();
    EXPECT_EQ(summary.m_nPassed, 1);
    EXPECT_EQ(summary.m_nFailed, 2);
    EXPECT_FALSE(summary.m_bLogFailed);
    EXPECT_FALSE(summary.m_bInterrupted);
}

// A log that cannot be written (its name is taken by a folder, the backup's by a folder that is not empty) is
// reported, and the results are counted all the same.
TEST(RegressionTest, UnwritableLogIsReported)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TProblemCollection collection;
    LoadCollectionText(directory, "1 #2\n{\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n\tAnswer:  Qa7-a8\n}\n\n", collection);
    std::filesystem::create_directories(directory.File(REGRESSION_LOG_NAME));
    std::filesystem::create_directories(directory.File(std::string(REGRESSION_LOG_NAME) + ".BAK") / "kept");
    ASSERT_TRUE(StartRegressionTest(collection, false, TAnswer::No));
    WaitForRegressionTest();
    const TRegressionSummary summary = LastRegressionSummary();
    EXPECT_TRUE(summary.m_bLogFailed);
    EXPECT_EQ(summary.m_nPassed, 0);
    EXPECT_EQ(summary.m_nFailed, 1);
}

// A run stopped before its first problem marks its log as interrupted; the next run drops that log and keeps the
// backup, the last complete log.
TEST(RegressionTest, InterruptedRunKeepsTheLastCompleteLog)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TProblemCollection collection;
    LoadCollectionText(directory, std::string("1 #2\n") + MATE_IN_TWO, collection);
    const std::string complete = RunTest(environment, collection, false, false);
    ASSERT_NE(complete.find("Test #1 M0 ok ("), std::string::npos) << complete;

    // The start of a run moves the complete log to the backup; the stop is requested before the first problem.
    std::filesystem::rename(directory.File(REGRESSION_LOG_NAME), directory.File(std::string(REGRESSION_LOG_NAME) + ".BAK"));
    SolvingFlags().m_bRegressionRunning.store(0);
    RunRegressionTest(collection, 0, false);
    EXPECT_TRUE(LastRegressionSummary().m_bInterrupted);
    EXPECT_EQ(ReadText(REGRESSION_LOG_NAME), REGRESSION_INTERRUPTED_TEXT);

    const std::string next = RunTest(environment, collection, false, false);
    EXPECT_NE(next.find("Test #1 M0 ok ("), std::string::npos) << next;
    EXPECT_EQ(next.find("interrupted"), std::string::npos) << next;
    EXPECT_EQ(ReadText(std::string(REGRESSION_LOG_NAME) + ".BAK"), complete);
}
