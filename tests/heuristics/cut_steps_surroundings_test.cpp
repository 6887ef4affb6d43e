// The Black king's surroundings tests of the flight counts, on small boards with their answers worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_waiting.h"

namespace {

TEST(CutStepsSurroundings, CornerFlightCluster)
{
    const struct {
        std::vector<const char*> squares;
        bool expected;
    } cases[] = {
        {{"a1", "b1", "c1"}, true},  // one near-corner flight with an edge flight next to it
        {{"a1", "c1"}, false},       // no near-corner flight
        {{"a1", "b1", "a2"}, true},  // two near-corner flights
        {{"b1", "c1", "a2"}, false}, // no corner
        {{"h8", "g8", "h6"}, false}, // h6 is not next to g8
        {{"h8", "g8", "f8"}, true},
        {{"a1", "b1", "b2"}, false}, // b2 is no edge square
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> list;
        for (const char* s : c.squares)
            list.push_back(Sq(s));
        EXPECT_EQ(c.expected, HasCornerFlightCluster(list.data(), static_cast<int>(list.size()))) << c.squares[0];
    }
}

TEST(CutStepsSurroundings, LinesHeldAndReached)
{
    const struct {
        const char* fen;
        bool holdF, holdRank6, reach, contact;
    } cases[] = {
        // Black king e5; rook f1 sees f5 from below and slides to f6 beside the king; two files away it does not.
        {"8/8/8/4k3/8/8/8/K4R2 w - - 0 1", true, false, false, true},
        // a Black rook on f3 ends the look from below; the White queen on f8 decides from above
        {"5Q2/8/8/4k3/8/5r2/8/K4R2 w - - 0 1", true, false, false, true},
        {"8/8/8/4k3/8/5r2/8/K4R2 w - - 0 1", false, false, false, false},
        // rook a6 sees the sixth rank up to the king's file and slides along it past the king: contact
        {"8/8/R7/4k3/8/8/8/K7 w - - 0 1", false, true, false, true},
        // rook c1 two files from the king with an open path up its file to the king's rank: it reaches the line
        {"8/8/8/4k3/8/8/8/K1R5 w - - 0 1", false, false, true, false},
        {"8/8/8/4k3/8/2p5/8/K1R5 w - - 0 1", false, false, false, false},
        // rook next to the king on its file, White to move: contact
        {"8/8/8/4k3/4R3/8/8/K7 w - - 0 1", false, false, false, true},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.holdF, DoesWhiteRookOrQueenHoldFile(*root, 5)) << c.fen;
        EXPECT_EQ(c.holdRank6, DoesWhiteRookOrQueenHoldRank(*root, 5)) << c.fen;
        EXPECT_EQ(c.reach, CanWhiteRookOrQueenReachBlackKingLine(*root)) << c.fen;
        EXPECT_EQ(c.contact, HasWhiteRookOrQueenContactWithBlackKing(*root)) << c.fen;
    }
    TTestRoot root("8/8/8/4k3/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE(DoesWhiteRookOrQueenHoldFile(*root, 8));
    EXPECT_FALSE(DoesWhiteRookOrQueenHoldRank(*root, -1));
}

TEST(CutStepsSurroundings, Counts)
{
    // Edge-half count from a1 with the king there lifted: a2, b1, b2 free, two on the edge: 3 - 1 = 2.
    TTestRoot corner("8/8/8/8/8/8/8/k6K w - - 0 1");
    EXPECT_EQ(2, CountBlackKingFlightsFromEdgeHalf(*corner, 0, 0));
    // From b1 the lifted king's own square a1 counts: a1, a2, b2, c2, c1 free, three on the edge: 5 - 1 = 4.
    EXPECT_EQ(4, CountBlackKingFlightsFromEdgeHalf(*corner, 1, 0));
    // Second ring: capped at 3 on an open board; h8 with a White rook on the sixth rank leaves f8 and f7.
    EXPECT_EQ(3, CountBlackKingSecondRingSquaresCapped(*corner));
    TTestRoot rank6("7k/8/R7/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(2, CountBlackKingSecondRingSquaresCapped(*rank6));
}

TEST(CutStepsSurroundings, BlackGuardsAndQueenDoubleAttack)
{
    TTestRoot knight("6n1/8/8/4k3/8/8/8/K7 w - - 0 1"); // Ng8 covers f6 next to the king
    EXPECT_TRUE(CanBlackOfficerReachBlackKingZone(*knight));
    TTestRoot pawn("8/3p4/8/4k3/8/8/8/K7 w - - 0 1"); // a pawn guarding e6 does not count
    EXPECT_FALSE(CanBlackOfficerReachBlackKingZone(*pawn));
    // g7 next to h8: the queen on d4 and the rook on g1 both attack it, no Black piece guards it.
    TTestRoot both("7k/8/8/8/3Q4/8/8/K5R1 w - - 0 1");
    EXPECT_TRUE(HasQueenDoubleAttackNextTo(*both, Sq("h8")));
    TTestRoot queenOnly("7k/8/8/8/3Q4/8/8/K7 w - - 0 1");
    EXPECT_FALSE(HasQueenDoubleAttackNextTo(*queenOnly, Sq("h8")));
    TTestRoot guarded("5b1k/8/8/8/3Q4/8/8/K5R1 w - - 0 1"); // Bf8 guards g7
    EXPECT_FALSE(HasQueenDoubleAttackNextTo(*guarded, Sq("h8")));
}

TEST(CutStepsSurroundings, QueenReachesLineNextToKing)
{
    const struct {
        const char* what;
        const char* fen;
        const char* queen;
        const char* target; // seen along its rank
        bool expected;
    } cases[] = {
        {"already sees it", "7k/8/Q7/8/8/8/8/K7 w - - 0 1", "a6", "e6", false},
        {"through one White piece", "7k/8/Q1P5/8/8/8/8/K7 w - - 0 1", "a6", "e6", true},
        {"through an unguarded Black knight", "7k/8/Q1n5/8/8/8/8/K7 w - - 0 1", "a6", "e6", true},
        {"through a guarded Black knight", "7k/1p6/Q1n5/8/8/8/8/K7 w - - 0 1", "a6", "e6", false},
        {"straight up its file", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "a1", "e6", true},
        {"straight up covered, diagonal blocked", "r6k/8/8/8/8/2P5/8/Q6K w - - 0 1", "a1", "e6", false},
        {"straight up covered, diagonal to f6", "r6k/8/8/8/8/8/8/Q6K w - - 0 1", "a1", "e6", true},
        {"diagonally when the file is blocked", "7k/8/8/8/8/3P4/8/K2Q4 w - - 0 1", "d1", "a5", true},
        {"diagonal landing next to the Black king", "8/8/7k/8/8/3P4/8/K2Q4 w - - 0 1", "d1", "a5", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(c.expected, CanWhiteQueenReachRankNextToBlackKing(*root, FileOf(t), RankOf(t), Sq(c.queen))) << c.what;
    }
    // The file form mirrors it: the queen on e1 sees e6 through one White piece on e3, not over an empty file.
    TTestRoot through("7k/8/8/8/8/4P3/8/K3Q3 w - - 0 1");
    EXPECT_TRUE(CanWhiteQueenReachFileNextToBlackKing(*through, 4, 5, Sq("e1")));
    TTestRoot open("7k/8/8/8/8/8/8/K3Q3 w - - 0 1");
    EXPECT_FALSE(CanWhiteQueenReachFileNextToBlackKing(*open, 4, 5, Sq("e1")));
}

TEST(CutStepsSurroundings, CornerClusterInTheFlightCount)
{
    // Kb2 with the flights a1, b1, c1 and a2 (a corner pocket) and a White queen: four flights count as three
    // against a limit of three; against a limit of four they are not examined.
    TTestRoot root("8/4Q3/8/8/3N4/3K4/1k6/8 w - - 0 1");
    EXPECT_EQ(4, CountBlackKingFlightSquares(*root));
    EXPECT_EQ(3, CountEffectiveBlackKingFlightsWithReach(*root, 3, -1));
    EXPECT_EQ(4, CountEffectiveBlackKingFlightsWithReach(*root, 4, -1));
}

} // namespace
