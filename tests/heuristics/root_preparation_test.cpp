// The root preparation: the published keys of the sample collection survive it in an ordered list, the hopeless
// bishop endings give no candidate, the path gates' plain cases, and the square tests of the heuristics set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "heuristics/root_preparation.h"
#include "problems/problem_file.h"
#include "search/search_support.h"

namespace {

std::filesystem::path SampleCollectionPath()
{
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data" / "sample_problems.cp";
}

bool Contains(const TMove* moves, int count, const TMove& move)
{
    return std::any_of(moves, moves + count, [&](const TMove& m) { return IsSameMove(m, move); });
}

TEST(RootPreparation, SampleCollectionKeepsThePublishedKeys)
{
    TProblemCollection collection;
    ReadProblemFile(SampleCollectionPath().wstring(), collection, false);
    ASSERT_FALSE(collection.m_mapProblems.empty());
    int prepared = 0;
    for (const auto& [id, problem] : collection.m_mapProblems) {
        SCOPED_TRACE("problem " + std::to_string(id));
        TChessboard& root = *problem->m_pRoot;
        root.m_wPliesLeft = problem->m_nStipulationPlies;
        root.m_wPliesAtRoot = problem->m_nStipulationPlies;
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t generated = GenerateWhiteMoveList(root, moves);
        const TChessboard before = root;
        int solved = -1;
        const int count = PrepareRootCandidates(root, generated, moves, &solved);
        EXPECT_EQ(0, solved);
        ASSERT_GT(count, 0);
        ASSERT_LE(count, generated);
        for (size_t k = 0; k < problem->m_ExpectedKeyMoves.Size(); ++k)
            EXPECT_TRUE(Contains(moves, count, *problem->m_ExpectedKeyMoves.Item(k))) << k;
        // The filter path keeps every move.
        if (root.m_wPliesLeft >= 13) {
            EXPECT_EQ(generated, count);
        }
        // The root is as it was: the mask, the parameters and the board.
        EXPECT_EQ(before.m_dwSpecialHeuristics, root.m_dwSpecialHeuristics);
        EXPECT_EQ(before.m_dwHeurParams, root.m_dwHeurParams);
        EXPECT_TRUE(std::equal(before.m_board, before.m_board + 64, root.m_board));
        EXPECT_EQ(0, GetRootPreparationDepth());
        ++prepared;
    }
    EXPECT_EQ(18, prepared);
}

TEST(RootPreparation, OrderedPathSortsByTrialScore)
{
    // Without a heavy piece the score is the trial's: here the number of Black's legal replies. The king's moves
    // that cannot be made are left out; the score byte carries the key.
    TTestRoot root("k7/p7/2K5/8/8/8/8/2B1N3 w - - 0 1", {11, 11});
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t generated = GenerateWhiteMoveList(root.m_position, moves);
    int legal = 0;
    for (int i = 0; i < generated; ++i) {
        TChessboard& after = CopyToChildSlot(root.m_position);
        TMove m = moves[i];
        legal += after.MakeWhiteMove(&m) != 0 ? 1 : 0;
    }
    int solved = 0;
    const int count = PrepareRootCandidates(root.m_position, generated, moves, &solved);
    EXPECT_EQ(legal, count);
    for (int i = 1; i < count; ++i)
        EXPECT_LE(moves[i - 1].extra, moves[i].extra) << i;
}

TEST(RootPreparation, FilterPathKeepsEveryCandidate)
{
    // At most 5 men with 13 plies: the node filter orders the list; the candidates it does not keep follow the
    // ones it keeps, and the mask and set-up flags are as before.
    for (const char* fen : {"7k/8/8/8/8/8/R7/K6R w - - 0 1", "8/8/8/3k4/8/8/8/KQ6 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        TTestRoot root(fen, {13, 13});
        TChessboard& p = root.m_position;
        ASSERT_EQ(TRootPath::Filter, ChooseRootPath(p, false));
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t generated = GenerateWhiteMoveList(p, moves);
        const std::vector<TMove> before(moves, moves + generated);
        const uint32_t mask = p.m_dwSpecialHeuristics;
        const int16_t setup = p.m_shSetupFlags;
        int solved = -1;
        const int count = PrepareRootCandidates(p, generated, moves, &solved);
        ASSERT_EQ(generated, count);
        for (const TMove& m : before)
            EXPECT_TRUE(Contains(moves, count, m));
        EXPECT_EQ(0, solved);
        EXPECT_EQ(mask, p.m_dwSpecialHeuristics);
        EXPECT_EQ(setup, p.m_shSetupFlags);
    }
}

TEST(RootPreparation, BishopsThatCannotMateGiveNoCandidate)
{
    const struct {
        const char* fen;
        bool hopeless;
    } cases[] = {
        {"7k/8/8/8/8/8/8/KB6 w - - 0 1", true},          // one bishop
        {"7k/8/8/8/8/8/2B5/KB6 w - - 0 1", true},        // b1 and c2: both light squares
        {"7k/8/8/8/8/8/8/KBB5 w - - 0 1", false},        // b1 and c1: both colours
        {"7k/7p/8/8/8/8/2B5/KB6 w - - 0 1", false},      // Black has more than its king
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TTestRoot root(c.fen, {13, 13});
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t generated = GenerateWhiteMoveList(root.m_position, moves);
        int solved = 0;
        const int count = PrepareRootCandidates(root.m_position, generated, moves, &solved);
        EXPECT_EQ(c.hopeless, count == 0);
    }
}

TEST(RootPreparation, RefusedHeuristicsChoiceStopsTheProblem)
{
    for (const uint8_t answer : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(answer);
        TTestRoot root("7k/8/8/8/8/8/R7/K6R w - - 0 1", {11, 11});
        TChessProblem problem;
        problem.m_settings.m_bPromptHeuristics = 1;
        problem.m_pfnChooseHeuristics = answer == 1 ? +[](TChessboard*, uint8_t, TMoveList*) -> uint8_t { return 1; }
                                                    : +[](TChessboard*, uint8_t, TMoveList*) -> uint8_t { return 0; };
        root.m_position.m_pProblem = &problem;
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t generated = GenerateWhiteMoveList(root.m_position, moves);
        int solved = 0;
        const int count = PrepareRootCandidates(root.m_position, generated, moves, &solved);
        EXPECT_EQ(answer == 0, count == 0);
        EXPECT_EQ(answer == 0, problem.m_bStoppedByUser != 0);
        EXPECT_EQ(answer == 0, problem.m_byCommand.load() == CMD_STOP);
        root.m_position.m_pProblem = nullptr;
    }
}

TEST(RootPreparation, PathGatesOfPliesAndMen)
{
    const struct {
        const char* fen;
        int plies;
        TRootPath path;
    } cases[] = {
        {"7k/8/8/8/8/8/R7/K6R w - - 0 1", 11, TRootPath::Ordered}, // fewer than 13 plies
        {"7k/8/8/8/8/8/R7/K6R w - - 0 1", 13, TRootPath::Filter},  // 4 men
        {"7k/8/8/8/8/8/R7/K6R w - - 0 1", 25, TRootPath::Filter},
        // King, rook and two pawns against king and two pawns, the Black king off the edge with many flights, no
        // White pawn near it, the kings far apart: the filter.
        {"8/pp6/8/4k3/8/8/6PP/K6R w - - 0 1", 13, TRootPath::Filter},
        // King, queen, knight and pawn against king, bishop and pawn, the Black king on the edge with nothing
        // beside it, the White king far away: the filter.
        {"2b4k/p7/8/8/8/K7/1P6/1N1Q4 w - - 0 1", 13, TRootPath::Filter},
        // Two heavy pieces and no set-up findings: the final gate orders.
        {"7k/pp6/8/8/8/8/6PP/KR5R w - - 0 1", 13, TRootPath::Ordered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TTestRoot root(c.fen, {c.plies, c.plies});
        EXPECT_EQ(c.path, ChooseRootPath(root.m_position, false));
    }
}

TEST(RootPreparation, SafePromotionAndMaterial)
{
    const struct {
        const char* fen;
        bool safe;
    } cases[] = {
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", true},     // e8 is out of Black's reach
        {"k6r/4P3/8/8/8/8/8/K7 w - - 0 1", false},   // the rook takes on e8
        {"k2r4/4P3/8/8/8/8/K7/7r w - - 0 1", true},  // e8 is taken, but e7xd8 is safe
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", false},   // the king takes on e8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TTestRoot root(c.fen, {13, 13});
        EXPECT_EQ(c.safe, HasRootSafePromotion(root.m_position));
    }
    TTestRoot root("r2qk3/1p6/8/8/8/8/PB6/K1N1R3 w - - 0 1", {13, 13});
    EXPECT_EQ(1 + 3 + 3 + 5, WhiteMaterial(root.m_position));
    EXPECT_EQ(5 + 9 + 1, BlackMaterial(root.m_position));
}

TEST(SetUpSquareTests, BlackPawnRaceAndOpenLines)
{
    // A Black pawn on its starting rank needs 5 moves (the double step): 5 Black moves are too few, 6 enough.
    EXPECT_FALSE(CanBlackPawnPromoteInTime(PositionFromFen("4k3/p7/8/8/8/8/8/4K3 w - - 0 1", {11, 11})));
    EXPECT_TRUE(CanBlackPawnPromoteInTime(PositionFromFen("4k3/p7/8/8/8/8/8/4K3 w - - 0 1", {13, 13})));
    // Only the first pawn from a1 upward decides: a2 needs one move.
    EXPECT_TRUE(CanBlackPawnPromoteInTime(PositionFromFen("4k3/8/8/1p6/8/8/p7/4K3 w - - 0 1", {5, 5})));
    EXPECT_FALSE(CanBlackPawnPromoteInTime(PositionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1", {41, 41})));

    const struct {
        const char* fen;
        const char* square;
        bool open;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "a7", true},    // b7, c7 empty, no White pawn on d7
        {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", "a7", false}, // a White pawn on the square beside the king's field
        {"4k3/2n5/8/8/8/8/8/4K3 w - - 0 1", "a7", false}, // a Black knight between
        {"4k3/R1n5/8/8/8/8/8/4K3 w - - 0 1", "a7", true}, // a White rook on the square sees through
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e3", true},    // along the file down to e7
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "d7", true},    // next to the king
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "c6", false},   // two files and two ranks away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        EXPECT_EQ(c.open, HasOpenLineToBlackKingZone(PositionFromFen(c.fen, {13, 13}), Sq(c.square)));
    }

    const TChessboard p = PositionFromFen("4k3/R1n5/8/8/8/8/8/1q2K3 w - - 0 1", {13, 13});
    TSquareList in{};
    for (const char* s : {"c6", "a7", "b1", "d7"})
        in.AddUnique(Sq(s));
    TSquareList out{};
    FilterSquaresWithOpenLine(p, out, in);
    ASSERT_EQ(2, out.m_byCount);
    EXPECT_EQ(Sq("a7"), out.m_bySquares[0]);
    EXPECT_EQ(Sq("d7"), out.m_bySquares[1]);
    KeepRookOrQueenSquares(p.m_board, out, in);
    ASSERT_EQ(2, out.m_byCount);
    EXPECT_EQ(Sq("a7"), out.m_bySquares[0]);
    EXPECT_EQ(Sq("b1"), out.m_bySquares[1]);
}

} // namespace
