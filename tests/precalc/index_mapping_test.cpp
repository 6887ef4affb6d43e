#include <cstring>
#include <random>

#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc_fixtures.h"

namespace {

TEST(IndexMappingTest, IndexCounts)
{
    EXPECT_EQ(TGlobalRegister("Q").GetIndexCount(), 40960u);
    EXPECT_EQ(TGlobalRegister("P").GetIndexCount(), 98304u);
    EXPECT_EQ(TGlobalRegister("Rr").GetIndexCount(), 2621440u);
    EXPECT_EQ(TGlobalRegister("RRr").GetIndexCount(), 10u * 64 * 64 * 64 * 64);
    EXPECT_EQ(TGlobalRegister("Pp").GetIndexCount(), 32u * 64 * 48 * 48);
}

// The White king's digit after the board's symmetry (the low digit of the index).
TEST(IndexMappingTest, WhiteKingDigitAfterSymmetry)
{
    const TGlobalRegister queen("Q"), pawn("P");
    struct Case {
        const TGlobalRegister* reg;
        const char* fen;
        uint64_t digit;
        uint64_t radix;
    } cases[] = {
        {&queen, "7K/8/8/8/8/2k5/8/Q7 w - - 0 1", 0, 10},  // h8: both mirrors, a1
        {&queen, "8/8/8/8/2k5/8/6K1/Q7 w - - 0 1", 4, 10}, // g2: files mirrored, b2
        {&queen, "8/8/8/8/K7/5k2/8/7Q w - - 0 1", 3, 10},  // a4: file and rank swapped, d1
        {&pawn, "8/8/8/8/1k6/4K3/P7/8 w - - 0 1", 11, 32}, // e3: files mirrored, d3 = 3 + 4 * 2
    };
    for (const Case& c : cases) {
        const TChessboard board = BoardFromFen(c.fen);
        const uint64_t index = c.reg->PositionToIndex(board);
        EXPECT_EQ(index % c.radix, c.digit) << c.fen;
        TChessboard back(false);
        ASSERT_TRUE(c.reg->IndexToPosition(index, back)) << c.fen;
        EXPECT_EQ(c.reg->PositionToIndex(back), index);
    }
}

TEST(IndexMappingTest, FirstIndexesAreNoPositions)
{
    TChessboard board(false);
    for (const char* text : {"Q", "P", "Rr"}) {
        const TGlobalRegister reg(text);
        EXPECT_FALSE(reg.IndexToPosition(0, board)) << text;
        EXPECT_FALSE(reg.IndexToPosition(1, board)) << text;
    }
}


TEST(IndexMappingTest, EveryIndexOfSmallTypesMapsBack)
{
    for (const char* text : {"Q", "R", "Rr", "P"})
        SweepType(text);
}

// With combination digits (four or five pieces besides the kings) every placement has exactly one index.
TEST(IndexMappingTest, CombinationDigitsNumberEachPlacementOnce)
{
    for (const char* text : {"RRrr", "QPPp", "NNNNq"}) {
        TGlobalRegister reg(text);
        const uint64_t plain = reg.GetIndexCount();
        ASSERT_TRUE(CreateCombinationMappings(reg)) << text;
        const uint64_t count = reg.GetIndexCount();
        EXPECT_LT(count, plain) << text;
        uint64_t strides[8];
        reg.ComputeStrides(strides);
        EXPECT_EQ(strides[reg.GetTypeText().size() + 1], 1u);
        std::mt19937_64 random(7);
        TChessboard board(false);
        int checked = 0;
        for (int n = 0; n < 20000; ++n) {
            const uint64_t i = random() % count;
            if (!reg.IndexToPosition(i, board))
                continue;
            ++checked;
            ASSERT_EQ(reg.PositionToIndex(board), i) << text;
        }
        EXPECT_GT(checked, 1000) << text;
    }
}

// The strides are the place values of the digits: moving one piece changes the index by its stride times the
// square difference.
TEST(IndexMappingTest, StridesArePlaceValues)
{
    const TGlobalRegister reg("QRr");
    const TChessboard before = BoardFromFen("8/8/8/r7/8/2k5/8/QR1K4 w - - 0 1");
    const TChessboard after = BoardFromFen("8/8/8/r7/8/2k5/1R6/Q2K4 w - - 0 1"); // the rook b1-b2
    const uint64_t* strides = reg.GetStrides();
    EXPECT_EQ(reg.PositionToIndex(after) - reg.PositionToIndex(before), 8 * strides[1]);
    EXPECT_EQ(strides[3], 10u);
    EXPECT_EQ(strides[4], 1u);
}

TEST(IndexMappingTest, NextCombinationStepsInOrder)
{
    uint8_t a[2] = {0, 1};
    std::string seen = "01";
    while (NextCombination(4, 2, a))
        seen += " " + std::to_string(a[0]) + std::to_string(a[1]);
    EXPECT_EQ(seen, "01 02 03 12 13 23");
    EXPECT_EQ(a[0] + a[1], 0);
}

} // namespace

// Fixed-piece types: every index is a placement of the free pieces beside the fixed ones and maps back to itself,
// or is refused exactly when two pieces would share a square; the count of placements is worked out by hand.
TEST(IndexMappingTest, FixedPieceIndexesRoundTrip)
{
    struct Case {
        const char* text;
        uint64_t count;      // radices: 64 - |F| per free piece, the range of each origin pawn
        uint64_t placements; // the pawn's squares times the other pieces on the free squares left
    } cases[] = {
        {"Qkp(a7)+Kg1+Pe4+pe5", 61u * 61 * 6, 6u * 60 * 59}, // a7 down to a2
        {"Kkp(c7)+Qd1+Pc4", 62u * 62 * 3, 3u * 61 * 60},    // c7 down to c5: c4 is fixed
    };
    for (const Case& c : cases) {
        const TGlobalRegister reg(c.text);
        ASSERT_TRUE(reg.IsFixedPiece()) << c.text;
        ASSERT_EQ(reg.GetIndexCount(), c.count) << c.text;
        uint64_t placed = 0;
        for (uint64_t index = 0; index < c.count; ++index) {
            TChessboard board(false);
            if (!reg.IndexToPosition(index, board))
                continue;
            ++placed;
            ASSERT_EQ(reg.PositionToIndex(board), index) << c.text;
            for (int i = 0; i < reg.GetFixedSquares().m_byCount; ++i)
                ASSERT_NE(board.m_board[reg.GetFixedSquares().m_bySquares[i]], EMPTY);
        }
        EXPECT_EQ(placed, c.placements) << c.text;
    }
}

TEST(IndexMappingTest, FixedPieceDigitsAndFiles)
{
    const TGlobalRegister reg("Qkp(a7)+Kg1+Pe4+pe5");
    EXPECT_EQ(reg.GetPieceCount(), 6);
    struct Case {
        const char* fen;
        uint64_t index;
    } cases[] = {
        {"k7/p7/8/4p3/4P3/8/8/Q5K1 w - - 0 1", (0u * 61 + 53) * 6 + 0}, // a8 is the 54th free square
        {"k7/8/8/p3p3/4P3/8/8/Q5K1 w - - 0 1", (0u * 61 + 53) * 6 + 2}, // the pawn two ranks below a7
        {"k7/8/8/4p3/4P3/7p/8/Q5K1 w - - 0 1", UINT64_MAX},             // h3 is not on the pawn's file
        {"k7/p7/8/4p3/4P3/8/8/6K1 w - - 0 1", UINT64_MAX},             // no queen
    };
    for (const Case& c : cases)
        EXPECT_EQ(reg.PositionToIndex(BoardFromFen(c.fen)), c.index) << c.fen;
    const std::string name = reg.GetFileName(PRECALC_RAW, false, false);
    EXPECT_NE(name.find("CustomPrecalc"), std::string::npos) << name;
    EXPECT_EQ(std::filesystem::path(name).filename().string(), "Qk_p_(a7)+Kg1+Pe4+p_e5.precalc");
}
