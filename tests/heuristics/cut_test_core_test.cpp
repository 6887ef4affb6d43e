// The special-heuristic cut test: verdicts and reason codes of its own steps, the agreement of the silent and the
// logging forms, the nesting counter, and the White-mated step against the move maker.
#include <gtest/gtest.h>

#include <cstring>

#include "../core/generation_fixtures.h"
#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_test.h"

namespace {

constexpr int32_t UNTOUCHED = 12345;

struct TCutCase {
    const char* what;
    const char* fen;
    TPlies plies;
    uint32_t mask;
    uint8_t verdict;
    int32_t reason; // the logging form's reason word after the call (UNTOUCHED: left as it was)
    int8_t cornerLimit = 0;
};

// Runs both forms on copies of one root; checks the record, the nesting counter and the reason word.
void CheckCase(const TCutCase& c)
{
    for (int log = 0; log < 2; ++log) {
        TTestRoot root(c.fen, c.plies);
        root->m_dwSpecialHeuristics = c.mask;
        TSearchState& state = root->m_pSearchContext->m_state;
        state.KingNearCornerLimit = c.cornerLimit;
        state.m_nDoubtfulReason = UNTOUCHED;
        state.m_byCutTestNesting = 3;
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        const uint8_t verdict = log ? HeuristicCutTestLog(*root) : HeuristicCutTest(*root);
        EXPECT_EQ(c.verdict, verdict) << c.what << (log ? " (logging form)" : "");
        EXPECT_EQ(3, state.m_byCutTestNesting) << c.what;
        EXPECT_EQ(log ? c.reason : UNTOUCHED, state.m_nDoubtfulReason) << c.what << (log ? " (logging form)" : "");
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

TEST(HeuristicCutTest, VerdictsAndReasons)
{
    const TCutCase cases[] = {
        // White mated: 2 whatever the mask, the reason word left alone.
        {"White mated by a supported queen", "8/8/8/8/8/5k2/6q1/7K w - - 0 1", {3, 5}, 0, 2, UNTOUCHED},
        {"double check without flight", "8/8/8/8/8/1k6/2n5/K2r4 w - - 0 1", {3, 5}, 0, 2, UNTOUCHED},
        {"a knight check whose knight White takes", "1r6/8/8/8/8/k7/2n5/K1R5 w - - 0 1", {3, 5}, 0, 0, UNTOUCHED},
        {"a rook check White blocks", "r7/8/8/8/8/1k6/3nB3/K7 w - - 0 1", {3, 5}, 0, 0, UNTOUCHED},

        // The impossibility tests: mask 0 runs them only from 6 plies at the root.
        {"KR v K far apart, mate in two at the root", "8/8/8/8/8/2k3K1/8/R7 w - - 0 1", {3, 5}, 0, 0, UNTOUCHED},
        {"KR v K: d 4 + 2e 4 - 2 > m 2", "8/8/8/8/8/2k3K1/8/R7 w - - 0 1", {3, 7}, 0, 2, -2},
        {"KR v K with the Black king on the edge, d 3", "8/8/8/8/8/7R/3K4/k7 w - - 0 1", {3, 7}, 0, 0, UNTOUCHED},
        {"KR and a pawn on the 7th rank: no test fires", "8/1P6/8/8/8/2k3K1/8/R7 w - - 0 1", {3, 7}, 0, 0,
         UNTOUCHED},
        {"a lone bishop against the bare king", "8/8/8/3k4/8/8/8/K1B5 w - - 0 1", {5, 7}, 0, 2, -3},
        {"a lone bishop, a Black pawn by the king, five flights at d 2", "8/8/4p3/4k3/8/2K5/8/2B5 w - - 0 1",
         {3, 7}, 0, 1, -4},
        {"two knights, d 4 > m 2 + 1", "8/8/8/4k3/8/8/8/K1NN4 w - - 0 1", {3, 7}, 0, 2, -9},
        {"two knights, d 3", "8/8/8/4k3/8/8/1K6/2NN4 w - - 0 1", {3, 7}, 0, 0, UNTOUCHED},
        {"a mask runs them in a short problem too", "8/8/8/8/8/2k3K1/8/R7 w - - 0 1", {3, 5}, SH_KEYLINE, 2, -2},
        {"no plies left: heuristic steps skipped, the tests run", "8/8/8/8/8/2k3K1/8/R7 w - - 0 1", {0, 5},
         SH_KEEPKINGNEARCORNER, 2, -2},

        // Three moves to mate, part B: a free Black king in the centre against a lone rook.
        {"three moves: a free king, 5 plies", "8/8/8/4k3/8/8/8/K6R w - - 0 1", {5, 9}, SH_3MOVESTOMATE, 1,
         static_cast<int32_t>(SH_3MOVESTOMATE)},
        {"three moves: 15 plies skip part B", "8/8/8/4k3/8/8/8/K6R w - - 0 1", {15, 17}, SH_3MOVESTOMATE, 0,
         UNTOUCHED},
        {"three moves: a Black piece beside the king", "8/8/4n3/4k3/3n4/8/8/K6R w - - 0 1", {5, 9},
         SH_3MOVESTOMATE, 0, UNTOUCHED},

        // Kings near: WK a1 / c1, the Black king far away.
        {"kings near: Black king in the corner, no mate in one", "7k/r5pp/8/8/8/8/8/R1K5 w - - 0 1", {1, 7},
         SH_AREKINGSNEAR, 1, SH_AREKINGSNEAR},
        {"kings near: corner king and Ra8 mate keep at once", "7k/6pp/8/8/8/8/8/R1K5 w - - 0 1", {1, 7},
         SH_AREKINGSNEAR, 0, UNTOUCHED},
        {"kings near: a king with a flight is cut without a mate test", "8/8/8/7k/8/8/8/K5R1 w - - 0 1", {5, 7},
         SH_AREKINGSNEAR, 1, SH_AREKINGSNEAR},
        {"kings near: distance 5 with 7 plies passes", "8/8/8/7k/8/8/R7/2K5 w - - 0 1", {7, 9}, SH_AREKINGSNEAR,
         0, UNTOUCHED},
        {"kings near: two queens pass", "7k/8/8/8/8/8/Q7/1QK5 w - - 0 1", {1, 7}, SH_AREKINGSNEAR, 0, UNTOUCHED},

        // King near a corner: "2S" and "1M".
        {"corner 2S: b2 inside", "7K/8/8/8/8/8/1k6/8 w - - 0 1", {15, 15}, SH_KEEPKINGNEARCORNER, 0, UNTOUCHED, 2},
        {"corner 2S: c2 outside", "7K/8/8/8/8/8/2k5/8 w - - 0 1", {15, 15}, SH_KEEPKINGNEARCORNER, 1,
         SH_KEEPKINGNEARCORNER, 2},
        {"corner 1M: b2 inside", "7K/8/8/8/8/8/1k6/8 w - - 0 1", {15, 15}, SH_KEEPKINGNEARCORNER, 0, UNTOUCHED, -1},
        {"corner 1M: c1 outside", "7K/8/8/8/8/8/8/2k5 w - - 0 1", {15, 15}, SH_KEEPKINGNEARCORNER, 1,
         SH_KEEPKINGNEARCORNER, -1},
        {"corner 2S: c2 outside, Black to move (no mate in one asked)", "7K/8/8/8/8/8/2k5/8 b - - 0 1", {14, 15},
         SH_KEEPKINGNEARCORNER, 1, SH_KEEPKINGNEARCORNER, 2},
        {"corner 0: only a corner square", "7K/8/8/8/8/8/1k6/8 w - - 0 1", {15, 15}, SH_KEEPKINGNEARCORNER, 1,
         SH_KEEPKINGNEARCORNER, 0},
    };
    for (const TCutCase& c : cases)
        CheckCase(c);
}

// Both forms give one verdict on random positions under several masks; the silent form leaves the reason word,
// and the counter and the record are back as they were.
TEST(HeuristicCutTest, FormsAgreeOnRandomPositions)
{
    const uint32_t masks[] = {0, SH_AREKINGSNEAR | SH_KEEPKINGNEARCORNER, SH_3MOVESTOMATE,
                              SH_DONTLETBLACKQUEENCHECKTWICE | SH_ONECOLORPLAYPOSSIBLE | SH_KEYLINE};
    int cuts = 0;
    for (const TChessboard& position : RandomPositions(600, 31)) {
        for (uint32_t mask : masks) {
            for (int plies : {3, 9}) {
                TChessboard start = position;
                start.m_dwSpecialHeuristics = mask;
                start.m_wPliesLeft = static_cast<uint16_t>(position.IsWhiteToMove() ? plies : plies - 1);
                start.m_wPliesAtRoot = static_cast<uint16_t>(plies + 4);
                TTestRoot silent(start), logging(start);
                silent->m_pSearchContext->m_state.m_nDoubtfulReason = UNTOUCHED;
                logging->m_pSearchContext->m_state.m_nDoubtfulReason = UNTOUCHED;
                const uint8_t a = HeuristicCutTest(*silent);
                const uint8_t b = HeuristicCutTestLog(*logging);
                EXPECT_EQ(a, b) << position.GetFEN(false) << " mask " << mask;
                EXPECT_EQ(UNTOUCHED, silent->m_pSearchContext->m_state.m_nDoubtfulReason);
                EXPECT_EQ(0, silent->m_pSearchContext->m_state.m_byCutTestNesting);
                EXPECT_EQ(0, logging->m_pSearchContext->m_state.m_byCutTestNesting);
                EXPECT_TRUE(a == 0 || a == 1 || a == 2 || a == 255);
                EXPECT_EQ(0, std::memcmp(&start.m_board, &silent->m_board, sizeof start.m_board));
                cuts += a == 1 || a == 2;
            }
        }
    }
    EXPECT_GT(cuts, 20);
}

// The en-passant parry of a pawn's double-step check, and the same check without it.
TEST(HeuristicCutTest, EnPassantParry)
{
    const struct {
        const char* fen;
        uint8_t verdict;
    } cases[] = {
        {"8/3p4/p3p3/2P1p3/1PK5/1PPP4/8/k7 b - - 0 1", 0},
        {"8/3p4/p3p3/2B1p3/1PK5/1PPP4/8/k7 b - - 0 1", 2},
    };
    for (const auto& c : cases) {
        const TChessboard parent = PositionFromFen(c.fen, {4, 5});
        TChessboard child = PlayText(parent, "d7d5");
        ASSERT_GE(child.m_chWhiteKingChecker, 0);
        EXPECT_EQ(c.verdict == 2, LegalMoves(child).empty()) << c.fen;
        EXPECT_EQ(c.verdict, HeuristicCutTest(child)) << c.fen;
    }
}

// White in check on random positions: the step says "mated" exactly when the move maker finds no legal move.
TEST(HeuristicCutTest, WhiteMatedAgainstMoveMaker)
{
    int checks = 0, mates = 0;
    for (const TChessboard& position : RandomPositions(4000, 2026)) {
        if (!position.IsWhiteToMove() || position.m_chWhiteKingChecker < 0)
            continue;
        ++checks;
        TChessboard p = position;
        p.m_dwSpecialHeuristics = 0;
        p.m_wPliesAtRoot = 5;
        const bool mated = LegalMoves(position).empty();
        mates += mated;
        EXPECT_EQ(mated, !p.HasWhiteKingFlightSquare() && !CanWhiteParryCheckWithoutKing(p)) << position.GetFEN(false);
        EXPECT_EQ(mated ? CUT_IMPOSSIBLE : CUT_KEEP, HeuristicCutTest(p)) << position.GetFEN(false);
    }
    EXPECT_GT(checks, 100);
    EXPECT_GT(mates, 5);
}

// The Black queen checks again right after a check: cut unless White can win her.
TEST(HeuristicCutTest, BlackQueenCheckingTwice)
{
    const struct {
        const char* what;
        const char* fen;
        uint8_t verdict;
    } cases[] = {
        {"Qb1+ Kh2 Qb8+ with nothing to take her", "8/k7/8/8/8/8/1q6/7K b - - 0 1", 1},
        {"a White rook on e8 takes her on b8", "4R3/k7/8/8/8/8/1q6/7K b - - 0 1", 0},
    };
    for (const auto& c : cases) {
        const TChessboard start = PositionFromFen(c.fen, {20, 21});
        const TChessboard checked = PlayText(start, "b2b1");
        const TChessboard stepped = PlayText(checked, "h1h2");
        TChessboard again = PlayText(stepped, "b1b8");
        ASSERT_GE(again.m_chWhiteKingChecker, 0) << c.what;
        again.m_dwSpecialHeuristics = SH_DONTLETBLACKQUEENCHECKTWICE;
        EXPECT_EQ(c.verdict, HeuristicCutTest(again)) << c.what;
        // The first check of the line is never cut.
        TChessboard first = checked;
        first.m_dwSpecialHeuristics = SH_DONTLETBLACKQUEENCHECKTWICE;
        EXPECT_EQ(0, HeuristicCutTest(first)) << c.what;
    }
}

TEST(HeuristicCutTest, KeyLineAndDiagonal)
{
    TChessProblem problem;
    problem.m_nKeyLine = 4;                                                    // the e-file
    problem.m_shKeyDiagonal = static_cast<int16_t>((Sq("h8") << 8) | Sq("a1")); // a1-h8
    const struct {
        const char* what;
        const char* fen;
        const char* move;
        uint32_t mask;
        uint8_t verdict;
    } cases[] = {
        {"a rook along the key file", "7k/8/8/8/8/8/8/K3R3 w - - 0 1", "e1e7", SH_KEYLINE, 1},
        {"a rook arriving on the key file", "7k/8/8/8/8/8/8/K2R4 w - - 0 1", "d1e1", SH_KEYLINE, 0},
        {"a king along the key file", "7k/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", SH_KEYLINE, 0},
        {"a Black rook along the key file", "4r2k/8/8/8/8/8/8/K7 b - - 0 1", "e8e2", SH_KEYLINE, 1},
        {"a queen along the key diagonal", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "a1d4", SH_KEYDIAGONAL, 1},
        {"a queen along another diagonal", "7k/8/8/8/8/8/1Q6/7K w - - 0 1", "b2a3", SH_KEYDIAGONAL, 0},
        {"a bishop h1-a8 is not the key diagonal", "k7/8/8/8/8/8/1R6/K6B w - - 0 1", "h1c6", SH_KEYDIAGONAL, 0},
    };
    for (const auto& c : cases) {
        TChessboard start = PositionFromFen(c.fen, {16, 17});
        start.m_pProblem = &problem;
        TChessboard after = PlayText(start, c.move);
        after.m_pProblem = &problem;
        after.m_dwSpecialHeuristics = c.mask;
        EXPECT_EQ(c.verdict, HeuristicCutTest(after)) << c.what;
    }
}

TEST(HeuristicCutTest, ImpossibilityPredicates)
{
    // Officers boxed in by their own pieces; a free knight jump spoils it.
    EXPECT_TRUE(AreBlackOfficersHemmedIn(PositionFromFen("4k3/8/8/8/8/8/ppp5/rb5K w - - 0 1")));
    EXPECT_FALSE(AreBlackOfficersHemmedIn(PositionFromFen("4k3/8/8/8/8/8/pp6/r6K w - - 0 1")));
    EXPECT_TRUE(AreBlackOfficersHemmedIn(PositionFromFen("4k3/8/8/8/8/8/8/7K w - - 0 1")));
    // The Black officers next to the Black king.
    EXPECT_EQ(3, CountBlackOfficersAroundBlackKing(PositionFromFen("8/8/3nbr2/4k3/8/8/8/K7 w - - 0 1")));
    // The rook next to its king, on its diagonal, or at a knight-fork distance is within reach.
    EXPECT_FALSE(IsBlackRookOutOfReach(PositionFromFen("8/8/8/3rk3/8/8/8/KNB5 w - - 0 1")));
    EXPECT_FALSE(IsBlackRookOutOfReach(PositionFromFen("8/8/8/4k3/8/2r5/8/KNB5 w - - 0 1")));
    EXPECT_FALSE(IsBlackRookOutOfReach(PositionFromFen("8/8/8/r3k3/8/8/8/KNB5 w - - 0 1")));
    EXPECT_TRUE(IsBlackRookOutOfReach(PositionFromFen("8/8/8/r3k3/8/8/8/KBB5 w - - 0 1")));
    // A queen in the corner behind her pawns and covered exits; a queen in the open.
    TChessboard boxed = PositionFromFen("6k1/8/8/8/8/8/pp6/qb4K1 w - - 0 1");
    EXPECT_TRUE(IsBlackQueenTrapped(boxed, Sq("a1")));
    TChessboard free = PositionFromFen("6k1/8/8/3q4/8/8/8/2K5 w - - 0 1");
    EXPECT_FALSE(IsBlackQueenTrapped(free, Sq("d5")));
}

} // namespace
