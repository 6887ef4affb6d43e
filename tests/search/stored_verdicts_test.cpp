// Stored-verdict lookups outside the search: the validity test, the temporary-register lookup, the proven mating
// move, and the mate-in-one-or-safe-queen-promotion test.
#include <gtest/gtest.h>

#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/texts/play_move_texts.h"
#include "core/text_board_fixture.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/stored_verdicts.h"

namespace {

TEST(StoredVerdictApplicableTest, EnPassant)
{
    TTestRoot beside("4k3/3p4/8/4P3/8/8/8/4K3", BLACK_TO_MOVE);
    EXPECT_TRUE(IsStoredVerdictApplicable(*beside)) << "no parent";
    TChessboard* stepped = MakeMove(*beside, "d7-d5", nullptr);
    ASSERT_NE(stepped, nullptr);
    EXPECT_FALSE(IsStoredVerdictApplicable(*stepped));
    TChessboard* single = MakeMove(*beside, "d7-d6", nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(IsStoredVerdictApplicable(*single));

    // The double step uncovers a check by the bishop on c8: White cannot take en passant.
    TTestRoot discovered("2b1k3/3p4/8/4P3/8/7K/8/8", BLACK_TO_MOVE);
    stepped = MakeMove(*discovered, "d7-d5", nullptr);
    ASSERT_NE(stepped, nullptr);
    ASSERT_EQ(stepped->m_chWhiteKingChecker, Sq("c8"));
    EXPECT_TRUE(IsStoredVerdictApplicable(*stepped));

    // White's double step beside a Black pawn, Black to move.
    TTestRoot black("4k3/8/8/8/3p4/8/4P3/4K3");
    stepped = MakeMove(*black, "e2-e4", nullptr);
    ASSERT_NE(stepped, nullptr);
    EXPECT_FALSE(IsStoredVerdictApplicable(*stepped));
}

TEST(StoredVerdictApplicableTest, Castling)
{
    TTestRoot moved("4k3/8/8/8/8/8/8/4K2R");
    TChessboard* back = PlayMoveList(*moved, "Rh1-h2 Ke8-d8 Rh2-h1 Kd8-e8");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(IsStoredVerdictApplicable(*back));

    TTestRoot untouched("4k3/8/8/8/8/8/P7/4K2R");
    TChessboard* later = PlayMoveList(*untouched, "a2-a3 Ke8-d8");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(IsStoredVerdictApplicable(*later));

    TTestRoot noRook("4k3/8/8/8/8/8/P7/4K3");
    back = PlayMoveList(*noRook, "Ke1-d1 Ke8-d8 Kd1-e1 Kd8-e8");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(IsStoredVerdictApplicable(*back));

    TTestRoot blackRook("r3k3/8/8/8/8/8/P7/4K3");
    back = PlayMoveList(*blackRook, "a2-a3 Ra8-a7 a3-a4 Ra7-a8");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(IsStoredVerdictApplicable(*back));
}

class TemporaryRegisterLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_register.SetBucketCount(1024, true);
        m_problem.m_pTemporaryRegister = &m_register;
    }

    TAggregatedTemporaryChessboardRegister m_register;
    TChessProblem m_problem;
};

TEST_F(TemporaryRegisterLookupTest, MateWithinThePliesLeft)
{
    TTestRoot board("k7/8/1K6/8/8/8/8/7R", {3, 41});
    EXPECT_FALSE(IsProvenMateInTemporaryRegister(*board)) << "no register";
    board->m_pProblem = &m_problem;
    EXPECT_FALSE(IsProvenMateInTemporaryRegister(*board)) << "not found";
    m_register.Insert(3, *board, true);
    EXPECT_TRUE(IsProvenMateInTemporaryRegister(*board));
    board->m_wPliesLeft = 1;
    EXPECT_FALSE(IsProvenMateInTemporaryRegister(*board)) << "longer than the plies left";

    TTestRoot doubtful("k7/8/1K6/8/8/8/8/6R1", {5, 41});
    doubtful->m_pProblem = &m_problem;
    doubtful->m_dwSpecialHeuristics = 0x21;
    m_register.InsertDoubtful(5, *doubtful, 0x21, doubtful->m_dwHeurParams);
    ASSERT_EQ(m_register.Find(5, *doubtful, 0x21, doubtful->m_dwHeurParams), REG_DOUBTFUL);
    EXPECT_FALSE(IsProvenMateInTemporaryRegister(*doubtful));
}

TEST_F(TemporaryRegisterLookupTest, RestrictionMarker)
{
    TTestRoot board("k7/8/1K6/8/8/8/8/R7", {3, 41});
    board->m_pProblem = &m_problem;
    board->m_byRestrictionMode = 2;
    TChessboard marked = *board;
    marked.m_board[Sq("c1")] = BB; // a1 is taken: the first free even square
    m_register.Insert(3, marked, true);
    const TChessboard before = *board;
    EXPECT_TRUE(IsProvenMateInTemporaryRegister(*board));
    EXPECT_TRUE(SameRecord(before, board.m_position));
    board->m_byRestrictionMode = 0;
    EXPECT_FALSE(IsProvenMateInTemporaryRegister(*board));
}

TEST(FindProvenMatingMoveTest, MateInTwoByMatesInOne)
{
    TTestRoot board("k7/8/1K6/8/8/8/8/7R", {3, 41});
    board->m_wPliesAtRoot = 11;
    TMove move{1, 2, 3, 9};
    FindProvenMatingMove(*board, move, 0);
    ASSERT_NE(move.from, move.to);
    EXPECT_EQ(move.from, Sq("h1"));
    EXPECT_EQ(move.extra, 9);
    TChessboard* child = ChildSlot(*board);
    *child = *board;
    child->m_pParent = &board.m_position;
    ASSERT_EQ(child->MakeWhiteMove(&move), 1);
    EXPECT_TRUE(AllBlackRepliesAllowMateInOne(*child) || (child->m_chBlackKingChecker >= 0 &&
                                                           !child->HasBlackLegalEvasion()));

    board->m_wPliesAtRoot = 9;
    move = TMove{1, 2, 3, 9};
    FindProvenMatingMove(*board, move, 0);
    EXPECT_EQ(move.from, 0);
    EXPECT_EQ(move.to, 0);
    EXPECT_EQ(move.kind, 0);
    EXPECT_EQ(move.extra, 9);

    TTestRoot none("k7/8/8/8/8/8/P7/K7", {3, 41});
    none->m_wPliesAtRoot = 11;
    move = TMove{1, 2, 3, 9};
    FindProvenMatingMove(*none, move, 0);
    EXPECT_EQ(move.from, 0);
    EXPECT_EQ(move.to, 0);
}

TEST(SafeQueenPromotionTest, Cases)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    } cases[] = {
        {"queen next to the king unprotected, rook never counts", "8/3kP3/8/8/8/8/8/K7", false},
        {"queen next to the king protected by a bishop", "8/3kP3/8/7B/8/8/8/K7", true},
        {"queen checking from afar but taken by the rook", "r6k/4P3/8/8/8/8/8/K7", false},
        {"queen checking from afar", "7k/4P3/8/8/8/8/8/K7", true},
        {"knight promotion only blocked: nothing", "4n2k/4P3/8/8/8/8/8/K7", false},
        {"mate in one", "k7/8/1K6/8/8/8/8/7R", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot board(c.placement, {5, 41});
        const TChessboard before = *board;
        EXPECT_EQ(HasWhiteMateInOneOrSafeQueenPromotion(*board), c.expected);
        EXPECT_TRUE(SameRecord(before, board.m_position));
    }
}

TEST(SingleQueenPatternBoardTest, OnlyABitAlreadySetCounts)
{
    TTestRoot board("k7/8/1K6/8/8/8/8/7Q");
    EXPECT_FALSE(ApplySingleQueenMateHeuristicForBoard(*board));
    EXPECT_EQ(board->m_pSearchContext->m_state.m_bySingleQueenSide, 255);
    board->m_dwSpecialHeuristics = 0x100000;
    EXPECT_TRUE(ApplySingleQueenMateHeuristicForBoard(*board));
    EXPECT_FALSE(IsSingleQueenPatternStrict(*board));
}

} // namespace
