// The single-queen pattern's search: its key moves are mates (checked against the brute-force oracle), one and
// two threads find the same keys, a stop command ends it with no mate, and the leaf and material rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/fake_precalculated_data.h"
#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "register/temporary_register.h"
#include "search/mate_oracle.h"
#include "search/search_support.h"
#include "search/single_queen_search.h"

namespace {

std::string Name(const TMove& m)
{
    std::string s;
    s += static_cast<char>('a' + FileOf(m.from));
    s += static_cast<char>('1' + RankOf(m.from));
    s += static_cast<char>('a' + FileOf(m.to));
    s += static_cast<char>('1' + RankOf(m.to));
    return s;
}

struct TQueenSolve {
    uint8_t m_byResult = 0;
    std::vector<std::string> m_keys;
};

// One thread's search of the pattern from a fresh root (threads > 1: thread `thread` of them).
TQueenSolve Solve(const std::string& fen, int moves, int threads = 1, int thread = 0, uint8_t command = CMD_RUN)
{
    TChessProblem problem;
    problem.m_nSolveMode = SM_ALL_KEYS;
    problem.m_byCommand.store(command);
    TTestRoot root(fen, {2 * moves - 1, 2 * moves - 1});
    TChessboard& p = *root;
    p.m_pProblem = &problem;
    p.m_dwSpecialHeuristics = SH_SINGLEQUEENMATE;
    p.m_dwHeurParams = p.ComputeHeurParams();
    TSearchState& state = p.m_pSearchContext->m_state;
    state.m_byThreadCount = static_cast<uint8_t>(threads);
    state.m_shThreadId = static_cast<int16_t>(thread);
    TMoveList keys;
    keys.m_bUnique = true;
    TQueenSolve solve;
    solve.m_byResult = SearchSingleQueenMateTop(p, 0, keys);
    for (size_t i = 0; i < keys.Size(); ++i)
        solve.m_keys.push_back(Name(*keys.Item(i)));
    std::sort(solve.m_keys.begin(), solve.m_keys.end());
    EXPECT_EQ(state.m_bySingleQueenSide, 1) << "the pattern state is reset on the way out";
    EXPECT_EQ(state.m_dwSingleQueenTargets, 255u);
    return solve;
}

// The keys White's moves by the brute-force oracle: those after which Black loses within n - 1 moves.
std::vector<std::string> OracleKeys(const std::string& fen, int moves)
{
    TTestRoot root(fen, {2 * moves - 1, 2 * moves - 1});
    TChessboard& p = *root;
    TMove list[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateAllMoves(list);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = *ChildSlot(p);
        child = p;
        child.m_pParent = &p;
        TMove move = list[i];
        if (child.MakeWhiteMoveForReplay(&move) != 0 && mate_oracle::BlackLosesWithin(child, moves - 1))
            keys.push_back(Name(list[i]));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

struct TQueenCase {
    const char* fen;
    int moves;
};

// Black's king hemmed in by its own blocked pawns (a White bishop or king in front of them), the queen far away.
const TQueenCase QUEEN_CASES[] = {
    {"6k1/7p/7B/8/8/8/8/QK6 w - - 0 1", 2},
    {"6k1/7p/7B/8/8/8/8/QK6 w - - 0 1", 3},
    {"k7/p7/K7/8/8/8/8/7Q w - - 0 1", 2},
    {"k7/p7/K7/8/8/8/8/7Q w - - 0 1", 3},
    {"7k/6pp/5B1B/8/8/8/8/Q5K1 w - - 0 1", 3},
    // Every Black piece but the king frozen, every White piece but the queen held under a guarded Black pawn.
    {"Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1", 2},
    {"Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1", 3},
};

TEST(SingleQueenSearch, KeysAreMatesAndTwoThreadsFindTheSameKeys)
{
    for (const TQueenCase& c : QUEEN_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " in " + std::to_string(c.moves));
        const TQueenSolve one = Solve(c.fen, c.moves);
        ASSERT_EQ(one.m_byResult, 1);
        ASSERT_FALSE(one.m_keys.empty());
        const std::vector<std::string> oracle = OracleKeys(c.fen, c.moves);
        for (const std::string& key : one.m_keys)
            EXPECT_TRUE(std::find(oracle.begin(), oracle.end(), key) != oracle.end()) << key << " does not mate";

        // Thread t of two tries the moves i % 2 == t of the same sorted list: together they find the same keys.
        const TQueenSolve first = Solve(c.fen, c.moves, 2, 0), second = Solve(c.fen, c.moves, 2, 1);
        std::vector<std::string> both = first.m_keys;
        both.insert(both.end(), second.m_keys.begin(), second.m_keys.end());
        std::sort(both.begin(), both.end());
        both.erase(std::unique(both.begin(), both.end()), both.end());
        EXPECT_EQ(both, one.m_keys);
        EXPECT_EQ(first.m_byResult == 1 || second.m_byResult == 1, true);
    }
}

TEST(SingleQueenSearch, AnotherBlackPieceThatCanMoveRefusesTheNode)
{
    // With a free Black knight only the immediate mate remains: every longer line meets a Black node with four
    // or more plies left in which the knight could move.
    EXPECT_EQ(Solve("6k1/7p/7B/8/8/8/8/QK6 w - - 0 1", 2).m_keys.size(), 3u);
    const TQueenSolve knight = Solve("6k1/7p/7B/n7/8/8/8/QK6 w - - 0 1", 2);
    EXPECT_EQ(knight.m_keys, std::vector<std::string>{"a1g7"});
}

TEST(SingleQueenSearch, StopCommandEndsWithNoMate)
{
    const TQueenSolve stopped = Solve("6k1/7p/7B/8/8/8/8/QK6 w - - 0 1", 3, 1, 0, CMD_STOP);
    EXPECT_EQ(stopped.m_byResult, 0);
    EXPECT_TRUE(stopped.m_keys.empty());
}

TEST(SingleQueenSearch, LeafAndMaterial)
{
    // One ply left: the mate-in-one test answers, and the node is counted.
    TChessProblem problem;
    TTestRoot leaf("6k1/7p/7B/8/8/8/8/QK6 w - - 0 1", {1, 1});
    leaf->m_pProblem = &problem;
    const uint64_t nodes = problem.m_nNodeCount.load();
    EXPECT_EQ(SearchSingleQueenMate(*leaf, 0), 1);
    EXPECT_EQ(problem.m_nNodeCount.load(), nodes + 1);

    // Neither queen nor pawn: doubtful (the targets exist, the search cannot drive the king).
    EXPECT_EQ(Solve("6k1/7p/7B/8/8/8/8/RK6 w - - 0 1", 2).m_byResult, 255);
    // No target square: no mate, and the pattern is reset.
    EXPECT_EQ(Solve("8/8/8/3k4/8/8/8/QK6 w - - 0 1", 2).m_byResult, 0);
}

TEST(SingleQueenSearch, NoMateIsStoredUnderTheHeuristicKeyOnly)
{
    // An inner node whose queen cannot move answers 0; that answer rests on the pattern's narrowing of White's
    // moves, so it goes to the doubtful sub-register of the pattern's key, never to the board-keyed main table
    // that the general search reads.
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(1024, true);
    TChessProblem problem;
    problem.m_pTemporaryRegister = &reg;
    TTestRoot node("6k1/8/8/8/8/8/PP6/QNK5 w - - 0 1", {5, 11});
    node->m_pProblem = &problem;
    node->m_dwSpecialHeuristics = SH_SINGLEQUEENMATE;
    node->m_dwHeurParams = node->ComputeHeurParams();
    TSearchState& state = node->m_pSearchContext->m_state;
    state.m_bySingleQueenSide = 0;
    state.m_dwSingleQueenTargets = 255u << 8 | Sq("h8");
    state.m_bySingleQueenTarget = 0;
    EXPECT_EQ(SearchSingleQueenMate(*node, 0), 0);
    EXPECT_EQ(ProbeMainTable(*node, 5, 5), REG_NOT_FOUND);
    EXPECT_EQ(reg.Find(5, *node, node->m_dwSpecialHeuristics, node->m_dwHeurParams), REG_DOUBTFUL);
}

// A node marked for the precalculated data answers from them: a stored mate within the plies left (or within the
// allowance of a running quicker-mate search) is a mate, a longer one or none is no mate; without a value, with
// the mark clear or while Black's defences are analysed the pattern's own search answers (its queen cannot move:
// no mate).
TEST(SingleQueenSearch, PrecalculatedDataAnswerAMarkedNode)
{
    constexpr uint16_t UNKNOWN = 0xFFFF;
    struct TCase {
        uint16_t stored;
        bool marked, defenceSearch;
        uint16_t allowance;
        uint8_t result;
        bool allowanceUsed;
        const char* what;
    } cases[] = {
        {3, true, false, 0, 1, false, "a mate within the plies left"},
        {5, true, false, 0, 1, false, "a mate in exactly the plies left"},
        {7, true, false, 0, 0, false, "a longer mate"},
        {7, true, false, 1, 1, true, "a longer mate within the quicker-mate allowance"},
        {9, true, false, 1, 0, false, "a mate beyond the allowance"},
        {0, true, false, 0, 0, false, "no mate"},
        {UNKNOWN, true, false, 0, 0, false, "no value: the search answers"},
        {3, false, false, 0, 0, false, "the node is not marked"},
        {3, true, true, 0, 0, false, "Black's defences are being analysed"},
    };
    for (const TCase& c : cases) {
        TFakePrecalculatedData data;
        TChessProblem problem;
        problem.m_bDefenceSearch.store(c.defenceSearch ? 1 : 0);
        TTestRoot node("6k1/8/8/8/8/8/PP6/QNK5 w - - 0 1", {5, 11});
        node->m_pProblem = &problem;
        node->m_dwSpecialHeuristics = SH_SINGLEQUEENMATE;
        node->m_dwHeurParams = node->ComputeHeurParams();
        if (c.marked)
            node->m_shSetupFlags = static_cast<int16_t>(node->m_shSetupFlags | SETUP_PRECALCULATED_DATA);
        TSearchState& state = node->m_pSearchContext->m_state;
        state.m_bySingleQueenSide = 0;
        state.m_dwSingleQueenTargets = 255u << 8 | Sq("h8");
        state.m_bySingleQueenTarget = 0;
        state.m_byQuickerMateNesting = c.allowance != 0 ? 1 : 0;
        state.m_wQuickerMateDepth = c.allowance;
        data.Set(Sq("g8"), c.stored);
        EXPECT_EQ(SearchSingleQueenMate(*node, 0), c.result) << c.what;
        EXPECT_EQ(state.m_bQuickerMateBoundUsed, c.allowanceUsed ? 1 : 0) << c.what;
        EXPECT_EQ(data.Taken(), data.GivenBack()) << c.what;
    }
}

TEST(SmallPositionTests, EveryBlackReplyAllowsMateInTwo)
{
    TTestRoot mate("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_TRUE(EveryBlackReplyAllowsMateInTwo(*mate));
    TTestRoot stalemate("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(EveryBlackReplyAllowsMateInTwo(*stalemate));
    // King and queen against the king in the corner: the answer agrees with the brute-force oracle.
    TTestRoot forced("7k/8/5QK1/8/8/8/8/8 b - - 0 1");
    const TChessboard before = *forced;
    EXPECT_EQ(EveryBlackReplyAllowsMateInTwo(*forced), mate_oracle::BlackLosesWithin(*forced, 2));
    EXPECT_EQ(0, std::memcmp(&*forced, &before, sizeof(TChessboard)));
    TTestRoot open("4k3/8/8/8/8/8/8/4K2Q b - - 0 1");
    EXPECT_FALSE(EveryBlackReplyAllowsMateInTwo(*open));
}

} // namespace
