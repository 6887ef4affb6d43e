#include <gtest/gtest.h>

#include "problems/position_distance.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

namespace {

std::unique_ptr<TChessProblem> Problem(const std::string& fen)
{
    std::string error;
    auto problem = ParseEntry("1 #2 { FEN: " + fen + " }", error);
    EXPECT_NE(problem, nullptr) << error;
    return problem;
}

} // namespace

TEST(PositionDistanceTest, DirectDistanceCountsSingleEdits)
{
    auto problem = Problem("4k3/8/8/8/8/8/3Q4/4K3");
    const TChessboard& position = *problem->m_pRoot;
    struct TCase {
        const char* m_pFen;
        uint8_t m_byDistance;
    };
    const TCase cases[] = {
        {"4k3/8/8/8/8/8/3Q4/4K3", 0},
        {"4k3/8/8/8/8/3Q4/8/4K3", 1},   // the queen moved
        {"4k3/8/8/8/8/8/3R4/4K3", 1},   // replaced by a rook
        {"4k3/8/8/8/8/8/3QP3/4K3", 1},  // a pawn added
        {"4k3/8/8/8/8/8/8/4K3", 1},     // the queen removed
        {"3k4/8/8/8/8/3Q4/8/3K4", 3},   // three pieces moved
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DistanceToFEN(position, c.m_pFen, false), c.m_byDistance) << c.m_pFen;
}

TEST(PositionDistanceTest, TransformsFindShiftedAndMirroredPositions)
{
    auto problem = Problem("4k3/8/8/8/8/8/3Q4/4K3");
    const TChessboard& position = *problem->m_pRoot;
    // The FEN shifted one file to the right of the position's, nothing on the h-file: 0 with transforms.
    EXPECT_EQ(DistanceToFEN(position, "3k4/8/8/8/8/8/2Q5/3K4", true), 0);
    EXPECT_EQ(DistanceToFEN(position, "3k4/8/8/8/8/8/2Q5/3K4", false), 3);
    // Two files, one rank.
    EXPECT_EQ(DistanceToFEN(position, "2k5/8/8/8/8/8/1Q6/2K5", true), 0);
    EXPECT_EQ(DistanceToFEN(position, "8/8/8/8/8/3Q4/4K3/8", true), 1); // up one rank: the black king is lost
    // Mirrored left to right costs 1.
    EXPECT_EQ(DistanceToFEN(position, "3k4/8/8/8/8/8/4Q3/3K4", true), 1);
}

TEST(PositionDistanceTest, ShiftsDropAndCountPiecesAndMalformedTextsStaySafe)
{
    uint8_t lost = 0;
    EXPECT_EQ(ShiftFenRight("7k/8/8/8/8/8/8/K7", lost), "8/8/8/8/8/8/8/1K6");
    EXPECT_EQ(lost, 1);
    lost = 0;
    EXPECT_EQ(ShiftFenLeft("7k/8/8/8/8/8/8/K7", lost), "6k1/8/8/8/8/8/8/8");
    EXPECT_EQ(lost, 1);
    lost = 0;
    EXPECT_EQ(ShiftFenUp("7k/8/8/8/8/8/8/K7", lost), "8/8/8/8/8/8/K7/8");
    EXPECT_EQ(lost, 1);
    lost = 0;
    EXPECT_EQ(ShiftFenDown("7k/8/8/8/8/8/8/K7", lost), "8/7k/8/8/8/8/8/8");
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(ShiftFenUp("K7", lost), "");
    EXPECT_EQ(MirrorFen("3k4/8/8/8/8/8/8/K7"), "4k3/8/8/8/8/8/8/7K");

    uint8_t codes[8];
    EXPECT_EQ(DecodeFenRank("2kq/8", 0, codes), 4u);
    EXPECT_EQ(codes[2], BK);
    EXPECT_EQ(codes[3], BQ);

    auto problem = Problem("4k3/8/8/8/8/8/8/4K3");
    const std::string bad[] = {"", "////////////", "99999999/kkkkkkkkkkkkkkkkk", "x", std::string(500, 'K')};
    for (const std::string& text : bad)
        EXPECT_LE(DistanceToFEN(*problem->m_pRoot, text, true), 64) << text;
}
