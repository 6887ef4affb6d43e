// The register-backed short mate tests: every mate they report is confirmed by the brute-force oracle; the
// register is read and written only on deep problems, mates only, and never while a stop is pending.
#include <gtest/gtest.h>

#include <cstring>

#include "../core/generation_fixtures.h"
#include "../search/mate_oracle.h"
#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "heuristics/quick_checking_mate.h"
#include "heuristics/register_mate_tests.h"
#include "register/register_combined_map.h"
#include "register/temporary_register.h"

namespace {

TEST(RegisterMateTests, EveryReportedMateIsReal)
{
    const struct {
        const char* name;
        bool (*test)(TChessboard&);
        int moves;
    } tests[] = {
        {"checking mate in two", &HasWhiteCheckingMateInTwoWithRegister, 2},
        {"forcing move", &HasWhiteMateInThreeByForcingMove, 3},
        {"any move", &HasWhiteMateInThreeByCheck, 3},
        {"forcing check mate in two", &HasWhiteForcingCheckMateInTwo, 2},
        {"forcing mate in three", &HasWhiteForcingMateInThreeWithRegister, 3},
        {"mate in three with checks", &FindWhiteMateInThreeWithChecks, 3},
        {"short mate", &HasWhiteShortMateWithRegister, 3},
        {"short mate without the register", &HasWhiteShortMateNoRegister, 3},
    };
    int found[8] = {};
    for (const TChessboard& position : RandomPositions(6000, 4242)) {
        if (!position.IsWhiteToMove())
            continue;
        for (int i = 0; i < 8; ++i) {
            TChessboard start = position;
            start.m_wPliesLeft = start.m_wPliesAtRoot = 5;
            start.m_dwSpecialHeuristics = 0;
            TTestRoot root(start);
            uint8_t before[sizeof(TChessboard)];
            std::memcpy(before, &*root, sizeof before);
            if (!tests[i].test(*root))
                continue;
            ++found[i];
            EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << tests[i].name;
            EXPECT_TRUE(mate_oracle::WhiteMatesIn(*root, tests[i].moves)) << tests[i].name << " " << position.GetFEN(false);
        }
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_GE(found[i], 50) << tests[i].name;
}

// The quick detector: every mate it reports exists (within two moves, or one with a single ply left); the random
// positions include White in check.
TEST(QuickCheckingMate, AgainstTheOracle)
{
    int found = 0;
    for (const TChessboard& position : RandomPositions(6000, 99)) {
        if (!position.IsWhiteToMove())
            continue;
        for (int plies : {1, 3}) {
            TChessboard start = position;
            start.m_wPliesLeft = start.m_wPliesAtRoot = static_cast<uint16_t>(plies);
            start.m_dwSpecialHeuristics = 0;
            TTestRoot root(start);
            if (!HasWhiteQuickCheckingMate(*root))
                continue;
            ++found;
            EXPECT_TRUE(mate_oracle::WhiteMatesIn(*root, (plies + 1) / 2)) << plies << " " << position.GetFEN(false);
        }
    }
    EXPECT_GE(found, 50);
}

TEST(RegisterMateTests, Table)
{
    // Qb7 mates at once; with one ply a quiet stalemating move never counts.
    TTestRoot mate("k7/8/1K6/1Q6/8/8/8/8 w - - 0 1", {3, 3});
    EXPECT_TRUE(HasWhiteCheckingMateInTwoWithRegister(*mate));
    TTestRoot stalemate("k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", {3, 3});
    EXPECT_EQ(mate_oracle::WhiteMatesIn(*stalemate, 2), HasWhiteMateInThreeByCheck(*stalemate));
}

class RegisterMateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_register.SetBucketCount(1024, true);
        m_problem.m_pTemporaryRegister = &m_register;
    }
    const TTempRegisterItem* Item(const TChessboard& p) { return m_register.m_map.Lookup(p.m_board, PositionHash(p.m_board)); }
    void Add(const TChessboard& p, uint16_t matePlies, uint16_t noMatePlies)
    {
        m_register.m_map.Add(p.m_board, PositionHash(p.m_board), matePlies, noMatePlies);
        m_register.m_dwCount.fetch_add(1);
    }
    TAggregatedTemporaryChessboardRegister m_register;
    TChessProblem m_problem;
};

// Ra8 mates; the back rank with a defender has no short mate.
constexpr const char* MATE_FEN = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
constexpr const char* NO_MATE_FEN = "r5k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";

TEST_F(RegisterMateStoreTest, MatesStoredOnDeepProblemsOnly)
{
    TTestRoot deep(MATE_FEN, {5, 11});
    deep->m_pProblem = &m_problem;
    EXPECT_TRUE(HasWhiteCheckingMateInTwoWithRegister(*deep));
    ASSERT_NE(Item(*deep), nullptr);
    EXPECT_EQ(3, Item(*deep)->m_wFirst);

    TTestRoot noMate(NO_MATE_FEN, {5, 11});
    noMate->m_pProblem = &m_problem;
    EXPECT_FALSE(HasWhiteMateInThreeByForcingMove(*noMate));
    EXPECT_EQ(nullptr, Item(*noMate)); // no-mates are not stored

    TTestRoot shallow("6k1/5ppp/8/8/8/8/8/1R4K1 w - - 0 1", {5, 9});
    shallow->m_pProblem = &m_problem;
    EXPECT_TRUE(HasWhiteCheckingMateInTwoWithRegister(*shallow));
    EXPECT_EQ(nullptr, Item(*shallow));
}

TEST_F(RegisterMateStoreTest, NothingStoredUnderAStopCommand)
{
    TTestRoot deep(MATE_FEN, {5, 11});
    deep->m_pProblem = &m_problem;
    m_problem.m_byCommand = CMD_STOP;
    m_problem.m_shCommandThread = CMD_ALL_THREADS;
    EXPECT_TRUE(HasWhiteMateInThreeByCheck(*deep));
    EXPECT_EQ(nullptr, Item(*deep));
    m_problem.m_byCommand = CMD_RUN;
    deep->m_pSearchContext->m_state.m_byStopLevel = 2;
    EXPECT_TRUE(HasWhiteMateInThreeByCheck(*deep));
    EXPECT_EQ(nullptr, Item(*deep));
}

TEST_F(RegisterMateStoreTest, StoredAnswersWithinTheirRange)
{
    // A mate stored with 5 plies answers the three-move tests but not the checking mate in two.
    TTestRoot noMate(NO_MATE_FEN, {5, 11});
    noMate->m_pProblem = &m_problem;
    Add(*noMate, 5, 0);
    EXPECT_TRUE(HasWhiteMateInThreeByCheck(*noMate));
    EXPECT_FALSE(HasWhiteCheckingMateInTwoWithRegister(*noMate));
    // A stored no-mate over 5 plies answers false without a search.
    TTestRoot mate(MATE_FEN, {5, 11});
    mate->m_pProblem = &m_problem;
    Add(*mate, 0, 5);
    EXPECT_FALSE(HasWhiteMateInThreeByForcingMove(*mate));
    EXPECT_FALSE(HasWhiteCheckingMateInTwoWithRegister(*mate)); // no-mate over 3 plies or more: false too
}

TEST_F(RegisterMateStoreTest, ShortProbesAndTheRegister)
{
    // A stored no-mate over 4 plies: the forcing check mate in two answers false at once, the mate in three
    // searches (its bound is 5) and finds Ra8.
    TTestRoot mate(MATE_FEN, {5, 11});
    mate->m_pProblem = &m_problem;
    Add(*mate, 0, 4);
    EXPECT_FALSE(HasWhiteForcingCheckMateInTwo(*mate));
    EXPECT_TRUE(HasWhiteForcingMateInThreeWithRegister(*mate));
    // A stored mate over 9 plies is beyond the bound 5: the probe searches.
    TTestRoot noMate(NO_MATE_FEN, {5, 11});
    noMate->m_pProblem = &m_problem;
    Add(*noMate, 9, 0);
    EXPECT_FALSE(HasWhiteForcingMateInThreeWithRegister(*noMate));
    EXPECT_TRUE(HasWhiteShortMateWithRegister(*noMate)); // within its bound 9
    EXPECT_FALSE(HasWhiteShortMateNoRegister(*noMate));   // searches
    // The mate in three with checks names its first move; an immediate mate through a check is not stored.
    TTestRoot other("6k1/5ppp/8/8/8/8/8/2R3K1 w - - 0 1", {5, 11});
    other->m_pProblem = &m_problem;
    ASSERT_TRUE(FindWhiteMateInThreeWithChecks(*other));
    EXPECT_EQ(Sq("c8"), other->m_pSearchContext->m_state.m_mateMove.to);
    TTestRoot immediate("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", {5, 11});
    immediate->m_pProblem = &m_problem;
    EXPECT_TRUE(HasWhiteForcingCheckMateInTwo(*immediate));
    EXPECT_EQ(nullptr, Item(*immediate));
}

// A probe's no-mate goes to the board-keyed table only when no special heuristic could have refused a move.
TEST_F(RegisterMateStoreTest, NoMateStoredOnlyWithoutHeuristics)
{
    TTestRoot masked(NO_MATE_FEN, {5, 11});
    masked->m_pProblem = &m_problem;
    masked->m_dwSpecialHeuristics = 0x4; // SH_KEEPKINGONTHEEDGE
    EXPECT_FALSE(HasWhiteForcingMateInThreeWithRegister(*masked));
    EXPECT_EQ(nullptr, Item(*masked));
    TTestRoot plain(NO_MATE_FEN, {5, 11});
    plain->m_pProblem = &m_problem;
    EXPECT_FALSE(HasWhiteForcingMateInThreeWithRegister(*plain));
    ASSERT_NE(nullptr, Item(*plain));
    EXPECT_EQ(3, Item(*plain)->m_wSecond);
}

TEST(RegisterMateTests, ForcingCheckMateInTwoReplies)
{
    const struct {
        const char* what;
        const char* fen;
        bool expected;
    } cases[] = {
        // Rh8+ leaves Kxh8 and Kf8: no single reply.
        {"two replies", "6k1/6p1/6K1/8/8/8/8/7R w - - 0 1", false},
        // Qe8+ Rf8 (the single interposition onto an empty square), Qxf8 mate.
        {"a single interposition", "7k/6pp/8/8/8/8/5r2/4Q1K1 w - - 0 1", true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {5, 5});
        EXPECT_EQ(c.expected, HasWhiteForcingCheckMateInTwo(*root)) << c.what;
    }
}

} // namespace
