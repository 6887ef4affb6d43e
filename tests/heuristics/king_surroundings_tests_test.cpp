// Building blocks of the Black king's flight counts, on table positions; the record is unchanged after each.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "heuristics/king_surroundings_tests.h"

namespace {

TEST(KingSurroundings, CornerFlightPattern)
{
    const uint8_t a1b1c1[] = {Sq("a1"), Sq("b1"), Sq("c1")};
    const uint8_t a1c1[] = {Sq("a1"), Sq("c1")};
    const uint8_t a1b1b2[] = {Sq("a1"), Sq("b1"), Sq("b2")};
    const uint8_t h8g8h7[] = {Sq("h8"), Sq("g8"), Sq("h7")};
    EXPECT_TRUE(IsCornerFlightPattern(a1b1c1, 3));
    EXPECT_FALSE(IsCornerFlightPattern(a1c1, 2));
    EXPECT_FALSE(IsCornerFlightPattern(a1b1b2, 3));
    EXPECT_TRUE(IsCornerFlightPattern(h8g8h7, 3));
}

TEST(KingSurroundings, LinesSeenByRookOrQueen)
{
    EXPECT_TRUE(IsRankSeenByWhiteRookOrQueen(PositionFromFen("8/8/R7/4k3/8/8/8/K7 w - - 0 1"), 5));
    EXPECT_FALSE(IsRankSeenByWhiteRookOrQueen(PositionFromFen("8/8/R1r5/4k3/8/8/8/K7 w - - 0 1"), 5));
    EXPECT_TRUE(IsRankSeenByWhiteRookOrQueen(PositionFromFen("8/8/R1r4Q/4k3/8/8/8/K7 w - - 0 1"), 5));
    EXPECT_TRUE(IsFileSeenByWhiteRookOrQueen(PositionFromFen("8/8/8/4k3/8/8/8/K2R4 w - - 0 1"), 3));
    EXPECT_FALSE(IsFileSeenByWhiteRookOrQueen(PositionFromFen("8/8/8/4k3/8/3r4/8/K2R4 w - - 0 1"), 3));
    EXPECT_FALSE(IsFileSeenByWhiteRookOrQueen(PositionFromFen("8/8/8/4k3/8/8/8/K2R4 w - - 0 1"), 8));
}

TEST(KingSurroundings, CountsAroundTheKing)
{
    EXPECT_EQ(3, CountBlackKingSecondRingFreeSquares(PositionFromFen("8/8/8/4k3/8/8/8/K7 w - - 0 1")));
    // Rooks on the 7th and 3rd ranks and the c- and g-files cover the whole ring.
    EXPECT_EQ(0, CountBlackKingSecondRingFreeSquares(PositionFromFen("2R5/R7/8/4k3/8/R7/8/K5R1 w - - 0 1")));
    // Flights of the lifted king from b1: a1, c1 and a2 free, all on the edge: 3 - 3 / 2 = 2.
    TChessboard edge = PositionFromFen("8/8/8/8/8/8/1nn5/1k5K w - - 0 1");
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &edge, sizeof before);
    EXPECT_EQ(2, CountFlightsFromSquareEdgeHalf(edge, 1, 0));
    EXPECT_EQ(0, std::memcmp(before, &edge, sizeof before));
    // From a1 with a2, b1 on the edge and b2 inside: 3 - 1 = 2.
    TChessboard corner = PositionFromFen("8/8/8/8/8/8/8/k6K w - - 0 1");
    EXPECT_EQ(2, CountFlightsFromSquareEdgeHalf(corner, 0, 0));
    // Officer guards: a Black rook on d8 guards d6 and d4 (the king on e5 and a pawn's guard do not count).
    const TChessboard guarded = PositionFromFen("3r4/8/8/4k3/3p4/8/8/K7 w - - 0 1");
    EXPECT_TRUE(IsBlackKingNeighbourGuardedByBlackOfficer(guarded));
    EXPECT_EQ(3, CountBlackOfficerGuardsAroundBlackKing(guarded));
    EXPECT_FALSE(IsBlackKingNeighbourGuardedByBlackOfficer(PositionFromFen("8/8/8/4k3/3p4/8/8/K7 w - - 0 1")));
}

TEST(KingSurroundings, RookOrQueenCutsOffTheKing)
{
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/K2R4 w - - 0 1", true},   // the d-file swept through the 6th rank
        {"8/8/8/4k3/8/3p4/8/K2R4 w - - 0 1", false}, // a pawn on d3 stops it
        {"8/8/8/4k3/8/8/8/K3R3 w - - 0 1", false},   // on the king's own file, not next to it
        {"8/8/8/3Rk3/8/8/8/K7 b - - 0 1", false},    // next to the king, Black to move, unguarded
        {"8/8/8/3Rk3/8/8/8/K2R4 b - - 0 1", true},   // the same, guarded from d1
        {"8/8/8/3Rk3/8/8/8/K7 w - - 0 1", true},     // White to move: nothing more needed
    };
    for (const auto& c : cases) {
        TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, DoesWhiteRookOrQueenCutOffBlackKing(p)) << c.fen;
    }
}

TEST(KingSurroundings, QueenReachesALine)
{
    // The target e4 on the 4th rank.
    EXPECT_FALSE(CanWhiteQueenReachRankSquare(PositionFromFen("7k/8/8/8/Q7/8/8/K7 w - - 0 1"), 4, 3, Sq("a4")));
    EXPECT_TRUE(CanWhiteQueenReachRankSquare(PositionFromFen("7k/8/8/8/Q1P5/8/8/K7 w - - 0 1"), 4, 3, Sq("a4")));
    EXPECT_TRUE(CanWhiteQueenReachRankSquare(PositionFromFen("7k/8/8/8/8/8/8/Q6K w - - 0 1"), 4, 3, Sq("a1")));
    // a4 covered by a Black rook on a8: the straight move fails; the diagonal d4 is free.
    EXPECT_TRUE(CanWhiteQueenReachRankSquare(PositionFromFen("r6k/8/8/8/8/8/8/Q6K w - - 0 1"), 4, 3, Sq("a1")));
    // The file mirror: target e5 on the e-file, queen on a1 goes to e1.
    EXPECT_TRUE(CanWhiteQueenReachFileSquare(PositionFromFen("7k/8/8/8/8/8/8/Q6K w - - 0 1"), 4, 4, Sq("a1")));
}

} // namespace
