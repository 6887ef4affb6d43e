#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "register/chessboard_register.h"
#include "search/solve_entry.h"
#include "solving/solved_problems.h"
#include "solving/solving_driver.h"
#include "heuristics/start_position_check.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

namespace {

TMove Move(const char* from, const char* to)
{
    return MakeMove(Square(from[0] - 'a', from[1] - '1'), Square(to[0] - 'a', to[1] - '1'));
}

// A problem of its own for the FEN, mate in `moves`.
struct TDatabaseProblem {
    TChessProblem m_problem;
    TDatabaseProblem(const char* fen, int moves, uint8_t solveMode)
    {
        TChessboard& root = *m_problem.m_pRoot;
        LoadFen(root, fen);
        root.m_pProblem = &m_problem;
        m_problem.SetMateInMoves(moves);
        m_problem.m_nSolveMode = solveMode;
        CheckStartPosition(root, m_problem.m_nStipulationPlies, 1, nullptr);
    }
    TMoveList Solve(bool storedSolutionRequest, TSolveProblemResult& result)
    {
        TSolveProblemArgs args;
        args.m_bWindow = false;
        args.m_bStoredSolutionRequest = storedSolutionRequest;
        return SolveProblem(m_problem, args, result);
    }
};

constexpr const char* ROOK_MATE = "k7/8/1K6/8/8/8/8/7R w - - 0 1";    // every first move mates within 7 moves
constexpr const char* BISHOP_ONLY = "k7/8/1K6/8/8/8/8/6B1 w - - 0 1"; // no mate at all

} // namespace

// A mate in 7 is stored; a second solve of the same problem (a new problem object, as after reloading the file)
// takes it from the database instead of searching.
TEST(SolvedProblemsDatabase, SingleSolutionIsStoredAndFoundAgain)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TMove key{};
    {
        TDatabaseProblem first(ROOK_MATE, 7, SM_FIRST_KEY);
        TSolveProblemResult result;
        const TMoveList keys = first.Solve(true, result);
        ASSERT_EQ(keys.Size(), 1u);
        key = *keys.Item(0);
        EXPECT_EQ(result.m_storedRecord.m_dwDate, 0u) << "nothing was stored before";
        EXPECT_GT(first.m_problem.m_nProgressRootMoves, 0u) << "the search ran over the root moves";
        const TSolvedProblemHeader& header = GetSolvedProblemsRegister(first.m_problem).m_header;
        EXPECT_EQ(header.m_bSingleSolution, 1);
        EXPECT_EQ(header.m_shPlies, 13);
        EXPECT_TRUE(std::filesystem::exists(GetSolvedProblemsRegister(first.m_problem).m_sProblemFileName));
    }
    {
        TDatabaseProblem second(ROOK_MATE, 7, SM_FIRST_KEY);
        TSolveProblemResult result;
        const TMoveList keys = second.Solve(true, result);
        ASSERT_EQ(keys.Size(), 1u);
        EXPECT_TRUE(IsSameMove(*keys.Item(0), key));
        EXPECT_GT(result.m_storedRecord.m_dwDate, 20000101u);
        EXPECT_EQ(result.m_storedRecord.m_dwVersion, PROGRAM_VERSION);
        EXPECT_EQ(second.m_problem.m_nProgressRootMoves, 0u) << "no search ran";
        // The stored key also answers a longer stipulation, not a shorter one.
        TChessboardRegister<bool>& reg = GetSolvedProblemsRegister(second.m_problem);
        EXPECT_TRUE(HasSolution(reg, 15));
        EXPECT_FALSE(HasSolution(reg, 11));
        EXPECT_FALSE(HasAllSolutions(reg, -1));
    }
    {
        // Without the stored-solution request the problem is solved again.
        TDatabaseProblem third(ROOK_MATE, 7, SM_FIRST_KEY);
        TSolveProblemResult result;
        EXPECT_EQ(third.Solve(false, result).Size(), 1u);
        EXPECT_EQ(result.m_storedRecord.m_dwDate, 0u);
    }
}

// All solutions are stored with their moves; a search without a key is stored as well and answers shorter
// stipulations only.
TEST(SolvedProblemsDatabase, AllSolutionsAndNoSolution)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    size_t keyCount = 0;
    {
        TDatabaseProblem first(ROOK_MATE, 7, SM_ALL_KEYS);
        TSolveProblemResult result;
        keyCount = first.Solve(true, result).Size();
        EXPECT_EQ(keyCount, 20u);
    }
    {
        TDatabaseProblem second(ROOK_MATE, 7, SM_ALL_KEYS);
        TSolveProblemResult result;
        const TMoveList keys = second.Solve(true, result);
        EXPECT_EQ(keys.Size(), keyCount);
        EXPECT_NE(result.m_storedRecord.m_dwDate, 0u);
        EXPECT_EQ(second.m_problem.m_nProgressRootMoves, 0u);
        const TMove mate = Move("h1", "h8");
        EXPECT_TRUE(MoveListContains(keys, mate.from, mate.to, 0));
    }
    {
        TDatabaseProblem none(BISHOP_ONLY, 7, SM_FIRST_KEY);
        TSolveProblemResult result;
        EXPECT_EQ(none.Solve(true, result).Size(), 0u);
        TChessboardRegister<bool>& reg = GetSolvedProblemsRegister(none.m_problem);
        EXPECT_TRUE(HasSolution(reg, 13));
        EXPECT_TRUE(HasSolution(reg, 11));
        EXPECT_FALSE(HasSolution(reg, 15));
    }
}

// A mate in 6 (11 plies) is not stored.
TEST(SolvedProblemsDatabase, ShortStipulationsAreNotStored)
{
    TScratchDirectory directory;
    TSolvingEnvironment environment;
    TDatabaseProblem problem(ROOK_MATE, 6, SM_FIRST_KEY);
    TSolveProblemResult result;
    EXPECT_EQ(problem.Solve(true, result).Size(), 1u);
    EXPECT_EQ(GetSolvedProblemsRegister(problem.m_problem).m_header.m_bSingleSolution, 0);
    EXPECT_FALSE(std::filesystem::exists(directory.File("SolvedProblemsDB")));
}
