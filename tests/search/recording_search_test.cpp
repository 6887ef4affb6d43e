// The node search that records the mating move, its helpers, the screening of White candidates by the special
// heuristics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "mate_oracle.h"
#include "solve_bench.h"
#include "register/temporary_register.h"
#include "search/candidate_screening.h"
#include "search/node_helpers.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"
#include "search/solve_entry.h"

namespace {

using TBench = TSolveBench;


TMove& MateSlot(TChessboard& p) { return StateOf(p).m_mateMove; }

const TMove STALE = MakeMove(Square(7, 7), Square(0, 0));

struct TMateCase {
    const char* m_fen;
    int m_nMoves;
};
const TMateCase MATE_CASES[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},             // back-rank mate in one
    {"k7/2Q5/1K6/8/8/8/8/8 w - - 0 1", 1},                // mates in one, one move stalemates
    {"k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 2},         // two promotion keys
    {"8/5P1k/5K2/8/8/8/8/8 w - - 0 1", 2},                // under-promotion, the queen stalemates
    {"5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 3},   // castling in the play
    {"k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 3},           // no mate
    {"8/8/8/8/R7/2k5/8/4K2R w - - 0 1", 3},
    {"4Rr2/3KP1Pk/5Pr1/5p2/4QqB1/8/8/8 w - - 0 1", 3},    // knight promotion key
};

} // namespace

// ---- The recording node search --------------------------------------------------------------------------------

TEST(RecordingSearchTest, VerdictsAgreeWithTheOracleAndTheRecordedMoveMates)
{
    for (const TMateCase& c : MATE_CASES) {
        for (uint16_t rootPlies : {static_cast<uint16_t>(2 * c.m_nMoves - 1), uint16_t{11}}) {
            TBench bench(c.m_fen, rootPlies);
            TChessboard& node = bench.m_root;
            node.m_wPliesLeft = static_cast<uint16_t>(2 * c.m_nMoves - 1);
            node.m_bySolveKind = PASS_FINAL;
            bench.m_register.SetBucketCount(0x4000, false);
            const bool expected = mate_oracle::WhiteMatesIn(node, c.m_nMoves);
            MateSlot(node) = STALE;
            const uint8_t result = SearchMateNodeRecordingMove(node, 1);
            ASSERT_EQ(result, expected ? NR_MATE : NR_NO_MATE) << c.m_fen;
            TMove recorded = MateSlot(node);
            if (!expected) {
                // No stale move survives a search that found nothing.
                EXPECT_EQ(recorded.from, 0) << c.m_fen;
                EXPECT_EQ(recorded.to, 0) << c.m_fen;
                continue;
            }
            // The recorded move is legal and Black loses within the remaining moves after it.
            TChessboard& child = CopyToChildSlot(node);
            ASSERT_NE(child.MakeWhiteMoveForReplay(&recorded), 0) << c.m_fen;
            EXPECT_TRUE(mate_oracle::BlackLosesWithin(child, c.m_nMoves - 1)) << c.m_fen;
            // The generic search gives the same verdict.
            TBench plain(c.m_fen, rootPlies);
            plain.m_root.m_wPliesLeft = node.m_wPliesLeft;
            plain.m_root.m_bySolveKind = PASS_FINAL;
            EXPECT_EQ(SearchMateNode(plain.m_root, 1), result) << c.m_fen;
        }
    }
}

TEST(RecordingSearchTest, OnePlyIsTheMateInOneSearch)
{
    TBench bench("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    const uint64_t nodes = bench.m_problem.m_nNodeCount.load();
    ASSERT_EQ(SearchMateNodeRecordingMove(bench.m_root, 1), NR_MATE);
    EXPECT_EQ(MoveToCoordinates(MateSlot(bench.m_root)), "a1a8");
    EXPECT_EQ(bench.m_problem.m_nNodeCount.load(), nodes + 1); // p <= 3 counts the node once
    TBench none("k7/8/1K6/8/8/8/8/7B w - - 0 1", 1);
    MateSlot(none.m_root) = STALE;
    EXPECT_EQ(SearchMateNodeRecordingMove(none.m_root, 1), NR_NO_MATE);
    EXPECT_EQ(MateSlot(none.m_root).from, MateSlot(none.m_root).to);
}

TEST(RecordingSearchTest, MatesOfDeepProblemsAreStoredAndShallowOnesAreNot)
{
    // 13 plies at the root: the node with 3 plies left is stored as mate; with 9 at the root nothing is stored.
    for (uint16_t rootPlies : {uint16_t{13}, uint16_t{9}}) {
        TBench bench("k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", rootPlies);
        bench.m_register.SetBucketCount(0x4000, false);
        bench.m_root.m_wPliesLeft = 3;
        bench.m_root.m_bySolveKind = PASS_FINAL;
        ASSERT_EQ(SearchMateNodeRecordingMove(bench.m_root, 1), NR_MATE);
        EXPECT_EQ(ProbeMainTable(bench.m_root, 3, 0xFFFF), rootPlies > 9 ? REG_MATE : REG_NOT_FOUND);
    }
}

// A postponement or a stop must never make the recording search report or store a mate it has not proven.
TEST(RecordingSearchTest, PostponementAndStopNeverGiveAnUnprovenMate)
{
    struct TCase {
        uint8_t m_byCommand;
        uint16_t m_wLevelAbove; // postponement level minus the node's plies
        const char* m_what;
    };
    const TCase cases[] = {
        {CMD_POSTPONE, 1, "postponement one ply above (the generic search answers 1 here)"},
        {CMD_POSTPONE, 3, "postponement three plies above"},
        {CMD_STOP, 0, "stop"},
    };
    for (const TCase& c : cases) {
        // A node without a mate in two: any 1 would be unproven.
        TBench bench("k7/8/1K6/8/8/8/8/7B w - - 0 1", 13);
        bench.m_register.SetBucketCount(0x4000, false);
        TChessboard& node = bench.m_root;
        node.m_wPliesLeft = 3;
        node.m_bySolveKind = PASS_FINAL;
        bench.m_problem.m_wPostponePlies = static_cast<uint16_t>(3 + c.m_wLevelAbove);
        bench.m_problem.m_byCommand.store(c.m_byCommand);
        bench.m_problem.m_shCommandThread.store(CMD_ALL_THREADS);
        MateSlot(node) = STALE;
        EXPECT_EQ(SearchMateNodeRecordingMove(node, 1), NR_NO_MATE) << c.m_what;
        EXPECT_EQ(MateSlot(node).from, MateSlot(node).to) << c.m_what;
        bench.m_problem.m_byCommand.store(CMD_RUN);
        EXPECT_EQ(ProbeMainTable(node, 3, 0xFFFF), REG_NOT_FOUND) << c.m_what;
    }
}

TEST(RecordingSearchTest, PostponementOnAMatingNodeDoesNotStoreIt)
{
    // A node with a mate: a pending postponement at its level-plus-one is answered 0, and nothing is stored.
    TBench bench("k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 13);
    bench.m_register.SetBucketCount(0x4000, false);
    bench.m_root.m_wPliesLeft = 3;
    bench.m_root.m_bySolveKind = PASS_FINAL;
    bench.m_problem.m_wPostponePlies = 4;
    bench.m_problem.m_byCommand.store(CMD_POSTPONE);
    EXPECT_EQ(SearchMateNodeRecordingMove(bench.m_root, 1), NR_NO_MATE);
    bench.m_problem.m_byCommand.store(CMD_RUN);
    EXPECT_EQ(ProbeMainTable(bench.m_root, 3, 0xFFFF), REG_NOT_FOUND);
    // Once the command is gone the search proves and stores the mate.
    EXPECT_EQ(SearchMateNodeRecordingMove(bench.m_root, 1), NR_MATE);
    EXPECT_EQ(ProbeMainTable(bench.m_root, 3, 0xFFFF), REG_MATE);
}

// ---- Node helpers ------------------------------------------------------------------------------------------------

TEST(NodeHelpersTest, BishopSquaresOfTheOneColourModes)
{
    auto squares = [](uint8_t mode, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            const uint8_t s = OneColourBishopSquare(mode, i);
            text += static_cast<char>('a' + FileOf(s));
            text += static_cast<char>('1' + RankOf(s));
            text += ' ';
        }
        return text;
    };
    EXPECT_EQ(squares(2, 6), "b1 d1 f1 h1 a2 c2 ");
    EXPECT_EQ(squares(1, 6), "a1 c1 e1 g1 b2 d2 ");
    // All 32 squares of one colour, each once.
    for (uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
        uint64_t seen = 0;
        for (int i = 0; i < 32; ++i) {
            const uint8_t s = OneColourBishopSquare(mode, i);
            EXPECT_EQ((FileOf(s) + RankOf(s)) & 1, mode == 1 ? 0 : 1);
            seen |= uint64_t{1} << s;
        }
        EXPECT_EQ(__builtin_popcountll(seen), 32);
    }
}

TEST(NodeHelpersTest, BishopProofFailsAndRestoresThePosition)
{
    // King and knight against the bare king never mate: the first placement fails, position and mode come back.
    TBench bench("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", 3);
    bench.m_root.m_byRestrictionMode = 2;
    bench.m_root.m_bySolveKind = PASS_FINAL;
    const TChessboard before = bench.m_root;
    EXPECT_FALSE(MatesWithBishopOnEverySquare(bench.m_root));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(before.m_board), 64),
              std::string(reinterpret_cast<const char*>(bench.m_root.m_board), 64));
    EXPECT_EQ(bench.m_root.m_byRestrictionMode, 2);
    EXPECT_EQ(bench.m_root.m_byPieceCount[PC_BLACK_BISHOPS], 0);
    EXPECT_EQ(bench.m_root.m_lastMove.from, before.m_lastMove.from);
}

TEST(NodeHelpersTest, RememberedMovesGoInFrontLastFirst)
{
    TBench bench("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 5);
    TMove list[8] = {MakeMove(Square(4, 0), Square(3, 0))}; // Ke1-d1
    const TMove set[] = {
        MakeMove(Square(0, 0), Square(0, 7)), // A: Ra1-a8
        MakeMove(Square(0, 0), Square(0, 1)), // B: Ra1-a2
        MakeMove(Square(4, 0), Square(3, 0)), // already listed
        MakeMove(Square(0, 0), Square(1, 1)), // not a legal move
    };
    const uint8_t count = PrependRememberedSecondMoves(bench.m_root, list, 1, set, 4);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(MoveToCoordinates(list[0]), "a1a2");
    EXPECT_EQ(MoveToCoordinates(list[1]), "a1a8");
    EXPECT_EQ(MoveToCoordinates(list[2]), "e1d1");
    EXPECT_EQ(PrependRememberedSecondMoves(bench.m_root, list, 3, nullptr, 0), 3);
}

TEST(NodeHelpersTest, BlackKingDrivenToEdge)
{
    struct TCase {
        const char* m_fen; // Black to move
        uint8_t m_from, m_to;
        bool m_bExpected;
        const char* m_what;
    };
    const uint8_t b2 = Square(1, 1), a1 = Square(0, 0), a2 = Square(0, 1);
    const TCase cases[] = {
        {"7b/8/8/8/N1B5/4K3/1k1N4/8 b - - 0 1", b2, a1, true, "inner square to the corner, no flight"},
        {"7b/8/8/8/N1B5/4K3/k2N4/8 b - - 0 1", a2, a1, false, "along the edge"},
        {"r6b/8/8/8/N1B5/4K3/1k1N4/8 b - - 0 1", b2, a1, false, "a rook on the board"},
        {"6b1/8/8/8/N1B5/4K3/1k1N4/8 b - - 0 1", b2, a1, false, "bishops on squares of one colour"},
        {"7b/8/8/8/2B5/4K3/1k1N4/8 b - - 0 1", b2, a1, false, "a flight square left"},
    };
    for (const TCase& c : cases) {
        TBench bench(c.m_fen, 18);
        TChessboard& node = CopyToChildSlot(bench.m_root);
        TMove move = MakeMove(c.m_from, c.m_to);
        ASSERT_NE(node.MakeBlackMove(&move, false), 0) << c.m_what;
        EXPECT_EQ(IsBlackKingDrivenToEdge(node), c.m_bExpected) << c.m_what;
    }
}

TEST(NodeHelpersTest, EdgePassRestoresTheWords)
{
    TBench bench("k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 3);
    TChessboard& node = bench.m_root;
    node.m_bySolveKind = PASS_FINAL;
    node.m_dwSpecialHeuristics = SH_SWEEPINGWHITEROOK;
    node.m_dwHeurParams = 0x1234;
    StateOf(node).m_bEdgePass = 0;
    EXPECT_EQ(SearchWithEdgePass(node), NR_MATE);
    EXPECT_EQ(node.m_dwSpecialHeuristics, static_cast<uint32_t>(SH_SWEEPINGWHITEROOK));
    EXPECT_EQ(node.m_dwHeurParams, 0x1234u);
    EXPECT_EQ(StateOf(node).m_bEdgePass, 0);
    EXPECT_EQ(StateOf(node).m_byEdgePassNesting, 0);
    // The recording edge pass names its mating move.
    MateSlot(node) = STALE;
    EXPECT_EQ(SearchWithEdgePassImpl<true>(node), NR_MATE);
    TMove recorded = MateSlot(node);
    TChessboard& child = CopyToChildSlot(node);
    ASSERT_NE(child.MakeWhiteMoveForReplay(&recorded), 0);
    EXPECT_TRUE(mate_oracle::BlackLosesWithin(child, 1));
    // No mate: 0, whatever the search answered.
    TBench none("k7/8/1K6/8/8/8/8/7B w - - 0 1", 3);
    none.m_root.m_bySolveKind = PASS_FINAL;
    EXPECT_EQ(SearchWithEdgePass(none.m_root), NR_NO_MATE);
}

// ---- Screening of White candidates ----------------------------------------------------------------------------------

TEST(CandidateScreeningTest, RunsOnlyInTheHeuristicPassWithAnEntryBit)
{
    // Black king e8 with five flights, White without rook or queen, analysis flag 0x2: the candidate Ng1-f3
    // leaves more flights than the limit of 2 and is skipped in pass 1 only.
    for (uint8_t pass : {PASS_HEURISTIC, PASS_FINAL}) {
        TBench bench("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", 5);
        TChessboard& node = bench.m_root;
        node.m_bySolveKind = pass;
        node.m_dwSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
        node.m_shSetupFlags = static_cast<int16_t>(node.m_shSetupFlags | 0x2);
        TChessboard& child = CopyToChildSlot(node);
        TMove move = MakeMove(Square(6, 0), Square(5, 2));
        ASSERT_NE(child.MakeWhiteMove(&move), 0);
        const TScreening screening = ScreenWhiteCandidate(node, child);
        EXPECT_EQ(screening.m_bPass, pass != PASS_HEURISTIC);
        if (!screening.m_bPass) {
            EXPECT_EQ(screening.m_dwCuttingBit, static_cast<uint32_t>(SH_ASSERTBLACKKINGSURROUNDED));
        }
    }
}

TEST(CandidateScreeningTest, LostOfficerFlagNeedsAnEntryBit)
{
    // Black's reply (marked by the heuristics) took a White knight; the flag is set only when a screening bit is
    // in the mask besides SH_DONTLOSEANYFIGURES.
    for (uint32_t extra : {0u, static_cast<uint32_t>(SH_KEEPKINGONTHEEDGE)}) {
        TBench bench("4k3/8/8/8/8/8/3n4/1N2K3 b - - 0 1", 6);
        TChessboard& node = CopyToChildSlot(bench.m_root);
        TMove capture = MakeMove(Square(3, 1), Square(1, 0)); // Nd2xb1
        ASSERT_NE(node.MakeBlackMove(&capture, false), 0);
        node.m_lastMove.kind |= 0x80;
        node.m_bySolveKind = PASS_HEURISTIC;
        node.m_dwSpecialHeuristics = SH_DONTLOSEANYFIGURES | extra;
        TChessboard& child = CopyToChildSlot(node);
        TMove move = MakeMove(Square(4, 0), Square(4, 1));
        ASSERT_NE(child.MakeWhiteMove(&move), 0);
        child.m_wStateFlags = static_cast<uint16_t>(child.m_wStateFlags & ~SF_WHITE_OFFICER_LOST);
        EXPECT_TRUE(ScreenWhiteCandidate(node, child).m_bPass);
        EXPECT_EQ((child.m_wStateFlags & SF_WHITE_OFFICER_LOST) != 0, extra != 0);
    }
}

TEST(CandidateScreeningTest, FlightLimitOfTheSurroundedKing)
{
    struct TCase {
        const char* m_fen; // White to move
        uint8_t m_from, m_to, m_promotion;
        uint32_t m_mask;
        int m_nLimit;
        const char* m_what;
    };
    const TCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Square(4, 0), Square(3, 0), 0, 0, 2, "rook, king on the edge, no queen: 2"},
        {"4k3/8/8/8/8/8/8/RQ2K3 w - - 0 1", Square(4, 0), Square(3, 0), 0, 0, 3, "rook and queen, king on the edge: 3"},
        {"8/8/3k4/8/8/8/8/R3K3 w - - 0 1", Square(4, 0), Square(3, 0), 0, 0, 2, "single rook off the edge: base 2"},
        {"8/8/3k4/8/8/8/8/R3K3 w - - 0 1", Square(4, 0), Square(3, 0), 0, SH_SAVEQUEENROOK, 3,
         "one officer under SH_SAVEQUEEN/ROOK: 3"},
        {"8/8/3k4/8/8/8/8/R3K3 w - - 0 1", Square(0, 0), Square(3, 0), 0, 0, 3, "single check: 3"},
        {"8/4P3/8/3k4/8/8/8/4K3 w - - 0 1", Square(4, 6), Square(4, 7), KIND_QUEEN, 0, 3, "queen promotion: +1"},
        {"8/8/3k4/8/8/1b6/8/R3K3 w - - 0 1", Square(0, 0), Square(0, 2), 0, 0, 2, "not a capture of b3"},
        {"8/7p/3k4/8/8/b7/8/R3K3 w - - 0 1", Square(0, 0), Square(0, 2), 0, 0, 3, "capture of a Black officer: +1"},
        // Taking the last Black piece sets the bare-king analysis flag 0x400, which raises the base as well.
        {"8/8/3k4/8/8/b7/8/R3K3 w - - 0 1", Square(0, 0), Square(0, 2), 0, 0, 4, "bare king after the capture: +2"},
    };
    for (const TCase& c : cases) {
        TBench bench(c.m_fen, 5);
        TChessboard& node = bench.m_root;
        node.m_dwSpecialHeuristics = c.m_mask;
        TChessboard& child = CopyToChildSlot(node);
        TMove move = MakeMove(c.m_from, c.m_to, c.m_promotion);
        ASSERT_NE(child.MakeWhiteMove(&move), 0) << c.m_what;
        EXPECT_EQ(AssertSurroundedFlightLimit(node, child), c.m_nLimit) << c.m_what;
    }
}
