// The hold test of a Black pawn and the boxed-in tests of White officers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "heuristics/black_pawn_hold.h"

namespace {

TEST(BlackPawnHold, Table)
{
    const struct {
        const char* what;
        const char* fen;
        const char* pawn;
        int8_t excluded;
        bool expected;
        std::vector<const char*> guards;
        const char* rook; // the reported rook, nullptr: 255
    } cases[] = {
        {"a White knight the pawn may take", "7k/8/8/4p3/3N4/8/8/K7 w - - 0 1", "e5", -1, false, {}, nullptr},
        {"the pawn pinned along its file leaves the knight; the rook in front holds it",
         "4k3/8/8/4p3/3N4/8/8/K3R3 w - - 0 1", "e5", -1, true, {}, nullptr},
        {"blocked by a bishop: held, no guard", "7k/8/8/4p3/4B3/8/8/K7 w - - 0 1", "e5", -1, true, {}, nullptr},
        {"blocked by a White pawn: its square is the guard", "7k/8/8/4p3/4P3/8/8/K7 w - - 0 1", "e5", -1, true,
         {"e4"}, nullptr},
        {"two pawns can take in front: the left one is the guard", "7k/8/8/4p3/8/3P1P2/8/K7 w - - 0 1", "e5", -1,
         true, {"d3"}, nullptr},
        {"a free run", "7k/8/8/4p3/8/8/8/K7 w - - 0 1", "e5", -1, false, {}, nullptr},
        {"the rook takes post on the promotion square", "7k/5K2/8/8/8/8/p7/6R1 w - - 0 1", "a2", 8, true, {}, "g1"},
        {"no rook step with a negative excluded square", "7k/5K2/8/8/8/8/p7/6R1 w - - 0 1", "a2", -1, false, {},
         nullptr},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {7, 7});
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        const TSquareList tied{};
        TSquareList guards{};
        uint8_t rook = 0;
        const uint8_t pawn = Sq(c.pawn);
        EXPECT_EQ(c.expected, CanBlackPawnBeHeld(*root, FileOf(pawn), RankOf(pawn), tied, guards, rook, c.excluded,
                                                 false))
            << c.what;
        ASSERT_EQ(c.guards.size(), guards.m_byCount) << c.what;
        for (size_t i = 0; i < c.guards.size(); ++i)
            EXPECT_EQ(Sq(c.guards[i]), guards.m_bySquares[i]) << c.what;
        EXPECT_EQ(c.rook != nullptr ? Sq(c.rook) : 255, rook) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

TEST(BlackPawnHold, DiagonalPawnAndTiedList)
{
    // The White pawn on d4 stands where the Black pawn would take: free of tasks it holds the pawn; once counted on
    // elsewhere (tied) it does not.
    TTestRoot root("7k/8/8/4p3/3P4/8/8/K7 w - - 0 1", {7, 7});
    TSquareList tied{};
    TSquareList guards{};
    uint8_t rook = 0;
    EXPECT_TRUE(CanBlackPawnBeHeld(*root, 4, 4, tied, guards, rook, -1, false));
    ASSERT_EQ(1, guards.m_byCount);
    EXPECT_EQ(Sq("d4"), guards.m_bySquares[0]);
    tied.AddUnique(Sq("d4"));
    guards.Clear();
    EXPECT_FALSE(CanBlackPawnBeHeld(*root, 4, 4, tied, guards, rook, -1, false));
    // With the first-step flag the d4 pawn is not examined: the pawn runs.
    guards.Clear();
    EXPECT_FALSE(CanBlackPawnBeHeld(*root, 4, 4, TSquareList{}, guards, rook, -1, true));
}

TEST(BlackPawnHold, FirstRankNeverHeld)
{
    TTestRoot root("7k/8/8/8/8/8/8/K7 w - - 0 1", {7, 7});
    const TSquareList tied{};
    TSquareList guards{};
    uint8_t rook = 0;
    EXPECT_FALSE(CanBlackPawnBeHeld(*root, 4, 0, tied, guards, rook, 0, false));
    EXPECT_EQ(255, rook);
}

TEST(WhitePieceBoxedIn, Table)
{
    const struct {
        const char* what;
        const char* fen;
        const char* square;
        bool boxed;
        bool boxedWithKing;
    } cases[] = {
        {"a corner knight walled by a pawn and a rook", "7k/8/8/8/8/1P6/2R5/N6K w - - 0 1", "a1", true, true},
        {"the king as one wall counts only with the king", "7k/8/8/8/8/1P6/2K5/N7 w - - 0 1", "a1", false, true},
        {"a rook with a free neighbour", "7k/8/8/8/8/8/P7/RN5K w - - 0 1", "a1", true, true},
        {"a rook with a free neighbour above", "7k/8/8/8/8/8/8/RN5K w - - 0 1", "a1", false, false},
        {"a bishop whose free edge square next to the Black king the knight covers",
         "8/8/8/8/8/k7/2P5/1BN4K w - - 0 1", "b1", true, true},
        {"the same square left uncovered", "8/8/8/8/8/k7/2P5/1B5K w - - 0 1", "b1", false, false},
        {"a pawn is no officer", "7k/8/8/8/8/8/P7/K7 w - - 0 1", "a2", false, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, WHITE_TO_MOVE);
        EXPECT_EQ(c.boxed, IsWhitePieceBoxedIn(*root, Sq(c.square))) << c.what;
        EXPECT_EQ(c.boxedWithKing, IsWhitePieceBoxedInWithKing(*root, Sq(c.square))) << c.what;
    }
}

} // namespace
