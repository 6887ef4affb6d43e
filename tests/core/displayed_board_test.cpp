// Legality, mate, mate quality, pins and check kind on a position outside the search.
#include <gtest/gtest.h>

#include <cstring>

#include "core/texts/displayed_board.h"
#include "core/texts/play_move_texts.h"
#include "text_board_fixture.h"

namespace {

TEST(IsLegalMoveTest, GeneratedMovesOnly)
{
    TTestRoot promotion("8/4P3/8/8/8/8/k7/4K3");
    EXPECT_TRUE(IsLegalMove(*promotion, MakeMove(Sq("e7"), Sq("e8"), KIND_KNIGHT)));
    EXPECT_FALSE(IsLegalMove(*promotion, MakeMove(Sq("e7"), Sq("e8"), 0))) << "no promotion kind";
    EXPECT_FALSE(IsLegalMove(*promotion, MakeMove(Sq("e7"), Sq("e8"), KIND_KING)));
    EXPECT_FALSE(IsLegalMove(*promotion, MakeMove(Sq("a2"), Sq("a3")))) << "Black's piece";
    EXPECT_FALSE(IsLegalMove(*promotion, MakeMove(Sq("d4"), Sq("d5")))) << "empty square";
    EXPECT_FALSE(IsLegalMove(*promotion, MakeMove(64, Sq("d5"))));

    TTestRoot pinned("4k3/4r3/8/8/8/8/4N3/4K3");
    EXPECT_FALSE(IsLegalMove(*pinned, MakeMove(Sq("e2"), Sq("c3"))));
    EXPECT_TRUE(IsLegalMove(*pinned, MakeMove(Sq("e1"), Sq("d1"))));
    const TChessboard before = *pinned;
    IsLegalMove(*pinned, MakeMove(Sq("e1"), Sq("f2")));
    EXPECT_TRUE(SameRecord(before, pinned.m_position));
}

TEST(IsLegalMoveTest, CastlingFollowsTheRookHistory)
{
    TTestRoot board("4k3/8/8/8/8/8/8/4K2R");
    EXPECT_TRUE(IsLegalMove(*board, MakeMove(Sq("e1"), Sq("g1"))));
    TChessboard* back = PlayMoveList(*board, "Rh1-h2 Ke8-d8 Rh2-h1 Kd8-e8");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(IsLegalMove(*back, MakeMove(Sq("e1"), Sq("g1"))));
    TTestRoot attacked("4k3/8/8/8/8/8/6r1/4K2R");
    EXPECT_FALSE(IsLegalMove(*attacked, MakeMove(Sq("e1"), Sq("g1"))));
}

TEST(IsLegalMoveTest, BlackMoveEndingWhitesMateIsLegal)
{
    // Taking White's pawn leaves two knights against the bare king in the middle: White can no longer mate.
    TTestRoot board("8/8/4k3/4P3/8/8/8/KN5N", BLACK_TO_MOVE);
    TChessboard* child = ChildSlot(*board);
    *child = *board;
    child->m_pParent = &board.m_position;
    TMove capture = MakeMove(Sq("e6"), Sq("e5"));
    // The search form answers 255; the move is still legal here, and MakeMove (which plays with the search form)
    // refuses it exactly when that routine answers 255.
    const uint8_t made = child->MakeBlackMove(&capture, false);
    ASSERT_NE(made, 0);
    EXPECT_TRUE(IsLegalMove(*board, MakeMove(Sq("e6"), Sq("e5"))));
    EXPECT_EQ(MakeMove(*board, "Ke6:e5", nullptr) == nullptr, made == 255);
}

struct TMateCase {
    const char* name;
    const char* placement;
    char side;
    uint8_t mate;        // IsMate without quality
    uint8_t withQuality; // IsMate with quality
};

const TMateCase MateCases[] = {
    {"not in check", START_PLACEMENT, 'b', 0, 0},
    {"Black stalemated", "k7/2Q5/1K6/8/8/8/8/8", 'b', 0, 0},
    {"White stalemated", "8/8/8/8/8/1k6/2q5/K7", 'w', 0, 0},
    {"White mated", "8/8/8/8/8/1k6/1q6/K7", 'w', 1, 1},
    {"White in check with a reply", "8/8/8/8/8/2q5/8/K6k", 'w', 0, 0},
    {"ideal: queen and king, each flight covered once", "7k/6Q1/5K2/8/8/8/8/8", 'b', 1, 3},
    {"model: an idle pawn", "7k/6Q1/5K2/8/8/8/P7/8", 'b', 1, 2},
    {"impure: g8 covered twice", "R6k/6Q1/5K2/8/8/8/8/8", 'b', 1, 1},
    {"double check, pieces idle", "6rk/5N1p/8/8/8/8/P7/BK6", 'b', 1, 2},
    {"Black in check with a reply", "7k/8/8/8/8/8/8/K5R1", 'b', 0, 0},
};

TEST(IsMateTest, MatesAndQuality)
{
    for (const TMateCase& c : MateCases) {
        SCOPED_TRACE(c.name);
        TTestRoot board(c.placement, SideToMove(c.side));
        const TChessboard before = *board;
        EXPECT_EQ(IsMate(*board, false), c.mate);
        EXPECT_EQ(IsMate(*board, true), c.withQuality);
        EXPECT_TRUE(SameRecord(before, board.m_position));
    }
}

TEST(MateQualityTest, EssentialPins)
{
    // Nf7 mates the king on h8; Ne7 covers g8, Kf6 covers g7. The Black knight on d8 could take f7 but for the
    // rook on a8 pinning it: the rook takes part, and the mate is ideal.
    TTestRoot pinned("R2n3k/4NN1p/5K2/8/8/8/8/8", BLACK_TO_MOVE);
    const TChessboard before = *pinned;
    EXPECT_EQ(GetPinnedBlackPiece(*pinned, Sq("a8")), Sq("d8"));
    EXPECT_EQ(IsMate(*pinned, true), 3);
    EXPECT_TRUE(SameRecord(before, pinned.m_position));
    // A pinned bishop that could not reach f7 anyway: the rook is idle.
    TTestRoot idle("R2b3k/4NN1p/5K2/8/8/8/8/8", BLACK_TO_MOVE);
    EXPECT_EQ(IsMate(*idle, true), 2);
}

TEST(PinnedBlackPieceTest, Cases)
{
    TTestRoot board("4k3/8/4n3/8/8/8/8/4R1K1");
    EXPECT_EQ(GetPinnedBlackPiece(*board, Sq("e1")), Sq("e6"));
    EXPECT_EQ(GetPinnedBlackPiece(*board, Sq("g1")), 0) << "not a line piece on a line";
    TTestRoot white("4k3/8/4n3/8/4N3/8/8/4R1K1");
    EXPECT_EQ(GetPinnedBlackPiece(*white, Sq("e1")), 0) << "first piece is White";
    TTestRoot rook("4k3/8/4r3/8/8/8/8/4R1K1");
    EXPECT_EQ(GetPinnedBlackPiece(*rook, Sq("e1")), 0) << "a Black rook on a file can take the rook";
    TTestRoot bishopOnFile("4k3/8/4b3/8/8/8/8/4R1K1");
    EXPECT_EQ(GetPinnedBlackPiece(*bishopOnFile, Sq("e1")), Sq("e6"));
    TTestRoot second("4k3/4p3/4n3/8/8/8/8/4R1K1");
    EXPECT_EQ(GetPinnedBlackPiece(*second, Sq("e1")), 0) << "second piece between";
    TTestRoot check("4k3/8/8/8/8/8/8/4R1K1", BLACK_TO_MOVE);
    EXPECT_EQ(GetPinnedBlackPiece(*check, Sq("e1")), 0) << "gives check, pins nothing";
    TTestRoot diagonal("4k3/8/2n5/8/Q7/8/8/6K1");
    EXPECT_EQ(GetPinnedBlackPiece(*diagonal, Sq("a4")), Sq("c6"));
    TTestRoot rookOnDiagonal("4k3/8/2n5/8/R7/8/8/6K1");
    EXPECT_EQ(GetPinnedBlackPiece(*rookOnDiagonal, Sq("a4")), 0);
}

TEST(CheckKindTest, SideToMove)
{
    TTestRoot none(START_PLACEMENT);
    EXPECT_EQ(GetCheckKind(*none), 0);
    TTestRoot single("4k3/8/8/8/8/8/8/4R1K1", BLACK_TO_MOVE);
    EXPECT_EQ(GetCheckKind(*single), 1);
    TTestRoot twice("4k3/8/3N4/8/8/8/8/4R1K1", BLACK_TO_MOVE);
    EXPECT_EQ(GetCheckKind(*twice), 2);
    // White to move reads White's field only.
    TTestRoot whiteToMove("4k3/8/8/8/8/8/8/4R1K1");
    whiteToMove->m_chBlackKingChecker = 4;
    whiteToMove->m_chWhiteKingChecker = -1;
    EXPECT_EQ(GetCheckKind(*whiteToMove), 0);
}

} // namespace
