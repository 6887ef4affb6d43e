// The solve entry and the searches below it, checked against published problems (keys confirmed by two
// independent solvers) and against a brute-force oracle; plus the small helpers of the mate search core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "mate_oracle.h"
#include "solve_bench.h"
#include "register/temporary_register.h"
#include "search/chain_tests.h"
#include "search/fixed_depth.h"
#include "search/heur_params.h"
#include "search/mate_in_n.h"
#include "search/node_search.h"
#include "search/quicker_mate.h"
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

std::string Solve(const char* fen, int moves, bool all, bool useRegister)
{
    TSolveRequest request;
    request.m_fen = fen;
    request.m_nMoves = moves;
    request.m_bAllKeys = all;
    request.m_bUseRegister = useRegister;
    return SortedKeys(SolveMateFromFen(request).m_keys);
}

struct TPublishedProblem {
    const char* m_id;
    const char* m_fen;
    int m_nMoves;
    const char* m_keys; // sorted, coordinate form; empty: no mate
    const char* m_shows;
};

// Rows of the public benchmark suite whose FEN fields agree with what the squares imply (castling follows the
// king and rook squares here; a FEN's en-passant square cannot be posed without the previous move).
const TPublishedProblem PUBLISHED[] = {
    {"P001", "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 2, "a7f2", "castling right matters for Black's defence"},
    {"P016", "k3N3/P7/K6p/8/8/8/8/8 w - - 0 1", 2, "a6b6 e8c7", "two keys"},
    {"P026", "k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 2, "d7d8q d7d8r", "promotion keys of two kinds"},
    {"P043", "7n/8/Q7/8/8/1k6/2N5/R3K3 w Q - 0 1", 2, "e1c1 e1d2", "long castling is a key"},
    {"P063", "8/4pp2/1p5P/8/N4Kb1/2bbpQ1R/3PPp1N/6k1 w - - 0 1", 2, "f3g3 f3g4 h3g3", "three keys"},
    {"P021", "8/5P1k/5K2/8/8/8/8/8 w - - 0 1", 2, "f7f8r", "under-promotion (queen stalemates)"},
    {"P002", "5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 3, "f8e7", "castling in the play"},
    {"P008", "8/2Pp4/8/N1P5/4p3/P1k5/8/R3K3 w Q - 0 1", 3, "e1c1", "castling key"},
    {"P022", "k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 3, "", "no mate"},
    {"P053", "r3k2r/2PR1N2/1b1p1K2/1pQ2b1B/8/8/8/8 w kq - 0 1", 3, "c5d6 c7c8q c7c8r", "Black may castle"},
    {"P067", "4Rr2/3KP1Pk/5Pr1/5p2/4QqB1/8/8/8 w - - 0 1", 3, "e7f8n", "knight promotion key"},
    {"P072", "5kb1/2P1rqRP/4R3/1K2B3/8/pP1P4/7r/8 w - - 0 1", 3, "g7g8 h7g8q h7g8r", "three keys"},
    {"P076", "8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2 w - - 0 1", 3, "d6f8 g7g8b g7g8q", "bishop promotion key"},
    {"P012", "5k2/7R/8/Pn6/8/8/8/R3K3 w Q - 0 1", 4, "e1c1", "castling key, mate in 4"},
    {"P032", "8/4PPrk/4P2p/6pK/8/8/8/8 w - - 0 1", 4, "e7e8q e7e8r", "two keys, mate in 4"},
    {"P049", "8/N7/6Q1/6bp/5P2/3r1k2/B7/R3K2R w KQ - 0 1", 4, "e1g1 g6d3 h1f1", "castling among three keys"},
    {"P088", "8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 4, "d7e7 f6e7", "two keys, mate in 4"},
    {"P092", "n2B4/k1pB1B2/1p6/1r6/1QNR3R/2K5/8/8 w - - 0 1", 4, "b4b5", "single key, mate in 4"},
};

TEST(SolveTest, AllKeysModeFindsExactlyThePublishedKeys)
{
    for (const TPublishedProblem& p : PUBLISHED)
        EXPECT_EQ(Solve(p.m_fen, p.m_nMoves, true, true), p.m_keys) << p.m_id << ": " << p.m_shows;
}

TEST(SolveTest, RegisterOnAndOffGiveTheSameKeys)
{
    for (const TPublishedProblem& p : PUBLISHED)
        EXPECT_EQ(Solve(p.m_fen, p.m_nMoves, true, false), p.m_keys) << p.m_id;
    // Mate in 6: from 10 plies at the root on, the register is probed and filled.
    const char* fen = "4r1k1/4Pppp/3PppP1/4P1P1/3K4/8/P7/8 w - - 0 1"; // P105, single key d6d7
    EXPECT_EQ(Solve(fen, 6, true, true), "d6d7");
    EXPECT_EQ(Solve(fen, 6, true, false), "d6d7");
}

TEST(SolveTest, FirstKeyModeStopsAtTheFirstKey)
{
    const std::string key = Solve("r3k2r/2PR1N2/1b1p1K2/1pQ2b1B/8/8/8/8 w kq - 0 1", 3, false, true);
    EXPECT_TRUE(key == "c5d6" || key == "c7c8q" || key == "c7c8r") << key;
}

TEST(SolveTest, ShorterMatesCountAndTooFewMovesFindNothing)
{
    // Mate in 2 is also a mate in 3; the mate in 3 is no mate in 2.
    EXPECT_EQ(Solve("k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 3, true, true).find("d7d8q"), 0u);
    EXPECT_EQ(Solve("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 2, true, true), "");
    // Mate in one: only checking moves are tried.
    EXPECT_EQ(Solve("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, true, true), "a1a8");
}

TEST(SolveTest, BadRequestsAreRefusedBeforeSearching)
{
    const char* fen = "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1";
    EXPECT_THROW(Solve(fen, 0, true, true), ChessException);
    EXPECT_THROW(Solve(fen, MAX_SOLVE_MOVES + 1, true, true), ChessException);
    EXPECT_THROW(Solve("8/Q7/8/8/8/8/8/2k1K2R b K - 0 1", 2, true, true), ChessException);
    EXPECT_THROW(Solve("8/8/8/8/8/8/8/8 w - - 0 1", 2, true, true), ChessException);
    EXPECT_THROW(Solve("8/Q7/8/8/8/8/8/2k1K2X w - - 0 1", 2, true, true), ChessException);
    // Black in check with White to move.
    EXPECT_THROW(Solve("2k5/8/8/8/8/8/8/2R1K3 w - - 0 1", 2, true, true), ChessException);
}


TEST(SolveTest, EnPassantKeyAfterTheDoubleStep)
{
    // P014 of the suite: after Black's g7-g5, White mates in 2 only by taking en passant (h5xg6).
    TSolveBench bench("7R/6pp/5P1k/4PK1P/8/8/8/8 b - - 0 1", 4);
    TChessboard& after = CopyToChildSlot(bench.m_root);
    TMove doubleStep = MakeMove(Square(6, 6), Square(6, 4));
    ASSERT_EQ(after.MakeBlackMove(&doubleStep, false), 1);
    TMoveList keys;
    EXPECT_EQ(FindMateInPlies(after, 3, &keys, false, false, true, false, false, PASS_HEURISTIC), NR_MATE);
    std::vector<TMove> found;
    for (size_t i = 0; i < keys.Size(); ++i)
        found.push_back(*keys.Item(i));
    EXPECT_EQ(SortedKeys(found), "h5g6");
}

TEST(SolveTest, RootMoveResultsAndTheSolutionsCallback)
{
    static std::vector<uint32_t> reported;
    static int ends = 0;
    reported.clear();
    ends = 0;
    TSolveBench bench("k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 3);
    bench.m_problem.m_pfnSolutionFound = [](uint32_t move, const wchar_t* text, uint32_t, const wchar_t*) {
        if (text == nullptr)
            ++ends;
        else
            reported.push_back(move);
    };
    TMoveList keys;
    EXPECT_EQ(FindMateInPlies(bench.m_root, 3, &keys, false, false, true, false, true, PASS_HEURISTIC), NR_MATE);
    EXPECT_EQ(keys.Size(), 2u);
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(ends, 1);
    std::vector<TMove> found;
    bench.m_problem.GetKeyMovesFound(found);
    EXPECT_EQ(SortedKeys(found), "d7d8q d7d8r");
    // Preparation only, and a required heuristic that the mask lacks.
    EXPECT_EQ(FindMateInPlies(bench.m_root, 3, nullptr, false, false, false, true, false, PASS_HEURISTIC),
              SOLVE_PREPARED_ONLY);
    bench.m_problem.m_dwRequiredHeuristics = SH_KEEPKINGONTHEEDGE;
    EXPECT_EQ(FindMateInPlies(bench.m_root, 3, nullptr, false, false, false, false, false, PASS_HEURISTIC),
              SOLVE_REQUIRED_HEURISTICS_MISSING);
}

TEST(SolveTest, SolutionLimitEndsTheSolve)
{
    TSolveBench bench("8/4pp2/1p5P/8/N4Kb1/2bbpQ1R/3PPp1N/6k1 w - - 0 1", 3); // three keys
    bench.m_problem.m_dwFileOptions = FO_STOPONDUAL;
    TMoveList keys;
    EXPECT_EQ(FindMateInPlies(bench.m_root, 3, &keys, false, false, true, false, false, PASS_HEURISTIC), NR_MATE);
    EXPECT_EQ(keys.Size(), 2u);
}

TEST(SolveTest, QuickPassConfirmsKeysFromTheShortMateTests)
{
    // Without clearing the register the entry starts with the quick pass (mate in one to three tests).
    TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 5);
    TMoveList keys;
    EXPECT_EQ(FindMateInPlies(bench.m_root, 5, &keys, false, false, false, false, false, PASS_HEURISTIC), NR_MATE);
    ASSERT_EQ(keys.Size(), 1u);
    EXPECT_EQ(MoveToCoordinates(*keys.Item(0)), "f8e7");
}

TEST(SolveTest, StopCommandEndsTheSolveWithoutAKey)
{
    TSolveBench bench("8/1K1Qpk2/p2ppP2/2P1b3/4R3/5P2/5N2/8 w - - 0 1", 7);
    // The entry resets the slot at its start; a stop posted from the progress callback ends the passes.
    static TChessProblem* problem = nullptr;
    problem = &bench.m_problem;
    SetProgressCallback([](TChessboard*, const void*) { problem->PostCommand(CMD_STOP, CMD_ALL_THREADS); });
    TMoveList keys;
    const uint8_t result = FindMateInPlies(bench.m_root, 7, &keys, false, false, true, false, false, PASS_HEURISTIC);
    SetProgressCallback(nullptr);
    EXPECT_LE(keys.Size(), 1u);
    EXPECT_EQ(result, keys.Size() == 1 ? NR_MATE : NR_NO_MATE);
}

// ---- Fixed-depth tests and node search against the brute-force oracle -----------------------------------------

struct TOracleCase {
    const char* m_fen;
    int m_nMoves;
};
const TOracleCase ORACLE_CASES[] = {
    {"5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 3}, {"k7/P7/K7/5p2/8/7B/4p1P1/8 w - - 0 1", 3},
    {"4Rr2/3KP1Pk/5Pr1/5p2/4QqB1/8/8/8 w - - 0 1", 3},  {"8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2 w - - 0 1", 3},
    {"8/8/8/8/R7/2k5/8/4K2R w - - 0 1", 3},              {"k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 2},
    {"8/4PPrk/4P2p/6pK/8/8/8/8 w - - 0 1", 3},           {"8/5P1k/5K2/8/8/8/8/8 w - - 0 1", 2},
};

TEST(FixedDepthTest, MateInThreeAgreesWithTheOracle)
{
    for (const TOracleCase& c : ORACLE_CASES) {
        for (uint16_t plies : {5, 21}) {
            TSolveBench bench(c.m_fen, plies);
            const bool expected = mate_oracle::WhiteMatesIn(bench.m_root, 3);
            EXPECT_EQ(HasWhiteMateInThree(bench.m_root), expected) << c.m_fen << " plies " << plies;
            EXPECT_EQ(HasWhiteMateInThreeForFilter(bench.m_root), expected) << c.m_fen;
            if (expected) {
                EXPECT_TRUE(HasWhiteMateInFour(bench.m_root)) << c.m_fen;
            }
        }
    }
}

TEST(FixedDepthTest, FewerPliesLeftBoundTheTest)
{
    // A mate in three is no mate within the 3 plies the position has left.
    TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 3);
    EXPECT_FALSE(HasWhiteMateInThree(bench.m_root));
    TSolveBench deep("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 7);
    EXPECT_TRUE(HasWhiteMateInFourWithoutProbe(deep.m_root));
    // The recorded move is a mate in four (the oracle plays it and lets Black lose within three).
    TChessboard& child = CopyToChildSlot(deep.m_root);
    TMove recorded = StateOf(deep.m_root).m_mateMove;
    ASSERT_NE(child.MakeWhiteMoveForReplay(&recorded), 0);
    EXPECT_TRUE(mate_oracle::BlackLosesWithin(child, 3));
    // A mate in four of the suite (two keys) that is no mate in three.
    TSolveBench four("8/4PPrk/4P2p/6pK/8/8/8/8 w - - 0 1", 7);
    EXPECT_TRUE(HasWhiteMateInFour(four.m_root));
    EXPECT_FALSE(HasWhiteMateInThree(four.m_root));
}

TEST(FixedDepthTest, DeepProblemsFillTheRegisterWithTheTestDepth)
{
    TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 11);
    bench.m_register.SetBucketCount(0x4000, false);
    EXPECT_TRUE(HasWhiteMateInThree(bench.m_root));
    EXPECT_EQ(ProbeMainTable(bench.m_root, 5, 5), REG_MATE);
    EXPECT_EQ(ProbeMainTable(bench.m_root, 4, 0xFFFF), REG_NOT_FOUND); // stored as mate in 5 plies, not fewer
    TSolveBench shallow("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 9);
    shallow.m_register.SetBucketCount(0x4000, false);
    EXPECT_TRUE(HasWhiteMateInThree(shallow.m_root));
    EXPECT_EQ(ProbeMainTable(shallow.m_root, 5, 5), REG_NOT_FOUND);
}

TEST(FixedDepthTest, MateOrSafePromotion)
{
    // A queen promotion that Black cannot take at once counts; one next to the Black king, unprotected, does not.
    TSolveBench safe("k7/6P1/8/8/8/8/8/K7 w - - 0 1", 3);
    EXPECT_TRUE(HasWhiteMateOrSafePromotionInTwo(safe.m_root));
    TSolveBench unsafe("8/1P3Pk1/8/8/8/8/8/K7 w - - 0 1", 1);
    // b7-b8Q is safe (far from the king), f7-f8Q is not; with both pawns the answer holds through b8.
    EXPECT_TRUE(HasWhiteMateOrSafePromotionInTwo(unsafe.m_root));
    TSolveBench taken("8/5Pk1/8/8/8/8/8/K7 w - - 0 1", 1);
    EXPECT_FALSE(HasWhiteMateOrSafePromotionInTwo(taken.m_root));
}

TEST(NodeSearchTest, SearchMateNodeAgreesWithTheOracle)
{
    for (const TOracleCase& c : ORACLE_CASES) {
        const uint16_t plies = static_cast<uint16_t>(2 * c.m_nMoves - 1);
        TSolveBench bench(c.m_fen, plies);
        bench.m_root.m_bySolveKind = PASS_FINAL;
        const bool expected = mate_oracle::WhiteMatesIn(bench.m_root, c.m_nMoves);
        EXPECT_EQ(SearchMateNode(bench.m_root, 1), expected ? NR_MATE : NR_NO_MATE) << c.m_fen;
    }
}

TEST(NodeSearchTest, ReplyLoopEdgeCases)
{
    // No plies left: 1 only when Black is mated.
    TSolveBench mated("k7/1Q6/1K6/8/8/8/8/8 w - - 0 1", 2);
    TChessboard& board = mated.m_root;
    board.m_wPliesLeft = 0;
    board.m_chBlackKingChecker = static_cast<int8_t>(Square(1, 6));
    EXPECT_EQ(SearchReplies(board), NR_MATE);
    // Stalemate: Black to move without a legal reply and not in check.
    TSolveBench stalemate("k7/2Q5/1K6/8/8/8/8/8 w - - 0 1", 2);
    stalemate.m_root.m_chBlackKingChecker = -1;
    EXPECT_EQ(SearchReplies(stalemate.m_root), NR_NO_MATE);
}

TEST(MateInNTest, ShortCutsAndSoundMates)
{
    // N = 1: the mate-in-one test; N = 2 on a node with more plies: mate in two on a copy cut to 3 plies.
    TSolveBench mateInOne("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 9);
    EXPECT_EQ(SearchMateInN(mateInOne.m_root, 1), 1);
    TSolveBench mateInTwo("k7/pp1P4/1n6/1K6/4N3/8/8/7B w - - 0 1", 7);
    EXPECT_EQ(SearchMateInN(mateInTwo.m_root, 2), 1);
    EXPECT_EQ(SearchMateInN(mateInTwo.m_root, 1), 0);
    // Whatever the candidates, a mate it reports is a mate (the oracle agrees).
    for (const TOracleCase& c : ORACLE_CASES) {
        const uint16_t plies = static_cast<uint16_t>(2 * c.m_nMoves - 1);
        TSolveBench bench(c.m_fen, plies);
        if (SearchMateInN(bench.m_root, static_cast<uint16_t>(c.m_nMoves)) == 1) {
            EXPECT_TRUE(mate_oracle::WhiteMatesIn(bench.m_root, c.m_nMoves)) << c.m_fen;
        }
    }
}

// ---- Quicker-mate drivers ----------------------------------------------------------------------------------

TEST(QuickerMateTest, KindLimitsAndRestoredState)
{
    TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 9);
    TSearchState& state = StateOf(bench.m_root);
    bench.m_problem.m_nNodeCount = 1234;
    const TChessboard before = bench.m_root;
    EXPECT_FALSE(LookForQuickerMateByKind(bench.m_root, 0));
    EXPECT_FALSE(LookForQuickerMateByKind(bench.m_root, 19));
    EXPECT_FALSE(LookForQuickerMateByKind(bench.m_root, -1));
    EXPECT_FALSE(LookForQuickerMateByKind(bench.m_root, 4)); // cap 3: mate in 3 needs 5 plies
    EXPECT_TRUE(LookForQuickerMateByKind(bench.m_root, 6));
    EXPECT_TRUE(LookForQuickerMateUpTo13(bench.m_root)); // up to the 9 plies left
    EXPECT_EQ(std::memcmp(&before, &bench.m_root, sizeof(TChessboard)), 0);
    EXPECT_EQ(bench.m_problem.m_nNodeCount.load(), 1234u);
    EXPECT_EQ(state.m_byQuickerMateNesting, 0);
    EXPECT_EQ(state.m_shQuickerMateBound, 0);
    EXPECT_EQ(state.m_wQuickerMateDepth, 0);
}

TEST(QuickerMateTest, AutomaticCap)
{
    TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 21);
    bool giveUp = true;
    EXPECT_EQ(QuickerMateCap(bench.m_root, &giveUp), 11); // 13, lowered to 11 with an empty mask
    EXPECT_FALSE(giveUp);
    bench.m_root.m_wPliesLeft = 7;
    EXPECT_EQ(QuickerMateCap(bench.m_root, &giveUp), 6);
    bench.m_problem.m_shLFQMDepth = 3;
    EXPECT_EQ(QuickerMateCap(bench.m_root, &giveUp), 3);
    // Inside the quicker-refutation loop the driver answers false at once.
    StateOf(bench.m_root).m_byQuickerRefutationNesting = 1;
    bench.m_problem.m_shLFQMDepth = -1;
    EXPECT_FALSE(LookForQuickerMateByLFQMDepth(bench.m_root));
    EXPECT_EQ(StateOf(bench.m_root).m_byQuickerMateNesting, 0);
}

// With one ply left the cap is 0 (there is nothing to deepen) unless the sweeping rook's start or the one-colour
// raise lifts it; the driver then searches nothing and leaves the state as it found it.
TEST(QuickerMateTest, CapWithOnePlyLeft)
{
    struct TCase {
        const char* m_name;
        uint32_t m_dwMask;
        uint16_t m_wSetupBits;
        uint16_t m_wCap;
    };
    const TCase cases[] = {
        {"no heuristics", 0, 0, 0},
        {"edge heuristics", SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE, 0, 0},
        {"sweeping rook", SH_SWEEPINGWHITEROOK, 0, 1},
        {"one colour", SH_ONECOLORPLAYPOSSIBLE, 0, 1},
        {"zugzwang with the one-colour setup bit", SH_ZUGZWANG, 0x80, 1},
        {"zugzwang alone", SH_ZUGZWANG, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 1);
        bench.m_root.m_dwSpecialHeuristics = c.m_dwMask;
        bench.m_root.m_shSetupFlags |= c.m_wSetupBits;
        bool giveUp = true;
        EXPECT_EQ(QuickerMateCap(bench.m_root, &giveUp), c.m_wCap);
        EXPECT_FALSE(giveUp);
    }
    TSolveBench bench("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w KQ - 0 1", 1);
    TSearchState& state = StateOf(bench.m_root);
    bench.m_problem.m_nNodeCount = 77;
    EXPECT_FALSE(LookForQuickerMateByLFQMDepth(bench.m_root));
    EXPECT_EQ(bench.m_problem.m_nNodeCount.load(), 77u);
    EXPECT_EQ(state.m_byQuickerMateNesting, 0);
    EXPECT_EQ(state.m_shQuickerMateBound, 0);
    EXPECT_EQ(state.m_wQuickerMateDepth, 0);
    EXPECT_EQ(bench.m_root.m_wPliesLeft, 1);
}

// ---- Heuristic-parameters word, chain tests, helpers ------------------------------------------------------------

TEST(HeurParamsTest, WordsOfSingleHeuristics)
{
    TChessboard position(false);
    THeurParamSettings settings;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 0u);
    position.m_dwSpecialHeuristics = SH_AREKINGSNEAR;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 0u);
    settings.m_bDynamicFigures = 1;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 1u);
    settings.m_bDynamicFigures = 0;
    position.m_dwSpecialHeuristics = SH_SKIPWORSTWHITEMOVES;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 1u);
    position.m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
    settings.m_byFFMMode = 3;
    settings.m_byVerifyHeuristics = 1;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 22u);
    settings.m_bFFMCustom = 1;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 30u);
    position.m_dwSpecialHeuristics = SH_KEEPKINGNEARCORNER;
    settings.m_chKeepNearCorner = -1;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 1u);
    settings.m_chKeepNearCorner = 0;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), 1u);
    // Ascending bit order: the edge word first, then the one-colour mode.
    position.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_ONECOLORPLAYPOSSIBLE;
    settings.m_bEdgeStrict = 1;
    position.m_byRestrictionMode = 2;
    EXPECT_EQ(ComputeHeurParamsWord(position, settings), (16u * 0 + 8) * 4 + 2);
}

TEST(HeurParamsTest, FigureListWordDependsOnTheSquaresWhenNotActivatedAtTheRoot)
{
    TSolveBench bench("k7/8/2r5/8/8/5b2/8/K7 w - - 0 1", 9);
    TChessboard& position = bench.m_root;
    position.m_dwSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    THeurParamSettings settings;
    settings.m_pReference = &position;
    settings.m_byFigureCount = 1;
    settings.m_byFigureRootSquares[0] = Square(5, 2); // f3: the first figure from a1 (n = 0)
    settings.m_byFigureSquares[0] = Square(5, 2);
    const uint32_t unmoved = ComputeHeurParamsWord(position, settings);
    EXPECT_EQ(unmoved, 2u * (2u * 1 + 1)); // A = 1 << 0, then 2A + 1, W = 2A
    settings.m_byFigureSquares[0] = Square(4, 1);
    EXPECT_NE(ComputeHeurParamsWord(position, settings), unmoved);
    settings.m_bRootActivation = 1;
    settings.m_byFigureSquares[0] = Square(5, 2);
    const uint32_t activated = ComputeHeurParamsWord(position, settings);
    settings.m_byFigureSquares[0] = Square(2, 5); // c6, the other figure: a different ordinal
    EXPECT_NE(ComputeHeurParamsWord(position, settings), activated);
}

TEST(ChainTestsTest, CheapestPieceAndBlockedOfficers)
{
    TSolveBench bench("nb6/pp6/8/8/8/8/8/K6k w - - 0 1", 9);
    const uint8_t* board = bench.m_root.m_board;
    const uint8_t squares[] = {Square(0, 7), Square(1, 7), 70, Square(0, 6)};
    EXPECT_EQ(LeastValuablePieceSquare(board, 2, squares), Square(0, 7)); // knight and bishop: the first wins
    EXPECT_EQ(LeastValuablePieceSquare(board, 4, squares), Square(0, 6)); // the pawn, skipping the marked entry
    const uint8_t empty[] = {Square(4, 4), Square(0, 6)};
    EXPECT_EQ(LeastValuablePieceSquare(board, 2, empty), Square(4, 4));
    EXPECT_EQ(LeastValuablePieceSquare(board, 0, squares), 255);
    // The a8 knight needs b6 and c7 filled; the b8 bishop a7 and c7.
    EXPECT_FALSE(AreBlackOfficersBlocked(bench.m_root));
    // The c7 pawn in front of the bishop can step aside (d6 lies beyond it), so the bishop is not shut in until a
    // White pawn on c6 holds it.
    TSolveBench movable("nb6/ppp5/1p6/8/8/8/8/K6k w - - 0 1", 9);
    EXPECT_FALSE(AreBlackOfficersBlocked(movable.m_root));
    TSolveBench boxed("nb6/ppp5/1pP5/8/8/8/8/K6k w - - 0 1", 9);
    EXPECT_TRUE(AreBlackOfficersBlocked(boxed.m_root));
    TSolveBench none("8/pp6/8/8/8/8/8/K6k w - - 0 1", 9);
    EXPECT_TRUE(AreBlackOfficersBlocked(none.m_root));
}

TEST(ChainTestsTest, FoundKeyMovesAreReadUpToThePublishedCount)
{
    TKeyMoveExchangeSlot slot;
    const TMove key = MakeMove(Square(4, 6), Square(4, 7), KIND_QUEEN);
    EXPECT_FALSE(ContainsFoundKeyMove(slot, key));
    slot.m_dwMoves[0].store(MoveToWord(key));
    slot.m_byReserved.store(1);
    EXPECT_FALSE(ContainsFoundKeyMove(slot, key)); // reserved, not yet published
    slot.m_byPublished.store(1);
    EXPECT_TRUE(ContainsFoundKeyMove(slot, key));
    EXPECT_FALSE(ContainsFoundKeyMove(slot, MakeMove(Square(4, 6), Square(4, 7), KIND_ROOK)));
}

TEST(SolveHelpersTest, CoordinatesAndListMembership)
{
    EXPECT_EQ(MoveToCoordinates(MakeMove(Square(4, 0), Square(6, 0))), "e1g1");
    EXPECT_EQ(MoveToCoordinates(MakeMove(Square(4, 6), Square(4, 7), KIND_KNIGHT)), "e7e8n");
    TMoveList list;
    list.Add(MakeMove(Square(4, 6), Square(4, 7), KIND_QUEEN | MOVE_MARK_NODE_FILTER));
    EXPECT_TRUE(MoveListContains(list, Square(4, 6), Square(4, 7), KIND_QUEEN));
    EXPECT_FALSE(MoveListContains(list, Square(4, 6), Square(4, 7), KIND_ROOK));
}

} // namespace
