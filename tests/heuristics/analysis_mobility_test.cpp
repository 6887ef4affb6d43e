// The problem analysis' tests that play moves: Black pieces' safe and unwinnable moves, White's forcing moves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_position.h"
#include "heuristics/chess_oracles.h"
#include "core/generation_fixtures.h"
#include "core/rules/fen.h"
#include "heuristics/analysis_mobility.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

} // namespace

TEST(AnalysisMobility, SafeMovesAgreeWithTheMoveMaker)
{
    // Black to move, not in check: the pieces other than pawns with a legal move after which White has no mate in
    // one; with White to move the same board gives the same answers after White's pass.
    int checked = 0;
    for (const TChessboard& position : RandomPositions(160, 2011)) {
        if (position.IsWhiteToMove() || position.m_chBlackKingChecker >= 0)
            continue;
        int expected = 0, withReply = 0;
        TChessboard child;
        for (uint8_t sq = 0; sq < 64; ++sq) {
            const uint8_t code = position.m_board[sq];
            if ((code & BLACK) == 0)
                continue;
            bool safe = false;
            for (const TMove& m : LegalMoves(position))
                if (m.from == sq && PlayForTest(position, m, child) && !OracleMateInOne(child))
                    safe = true;
            withReply += safe ? 1 : 0;
            expected += safe && code != BP ? 1 : 0;
        }
        TTestRoot root(position);
        const TChessboard before = *root;
        EXPECT_EQ(expected, CountBlackNonPawnPiecesWithSafeMove(*root)) << Placement(position);
        TSquareList list;
        EXPECT_EQ(withReply, ListBlackPiecesWithSafeReply(*root, &list)) << Placement(position);
        EXPECT_EQ(withReply, list.m_byCount);
        EXPECT_UNCHANGED(*root, before);

        TChessboard flipped = position;
        ++flipped.m_wPliesLeft;
        flipped.m_wPliesAtRoot = flipped.m_wPliesLeft;
        if (!flipped.RecountPosition(false) || flipped.m_chWhiteKingChecker >= 0)
            continue;
        TTestRoot white(flipped);
        EXPECT_EQ(expected, CountBlackNonPawnPiecesWithSafeMove(*white)) << Placement(position);
        EXPECT_EQ(CountBlackPiecesWithUnwinnableMove(*root), CountBlackPiecesWithUnwinnableMove(*white));
        EXPECT_EQ(HasBlackOfficerUnwinnableMove(*root), HasBlackOfficerUnwinnableMove(*white));
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST(AnalysisMobility, PassInCheck)
{
    // White passes in check: the checking piece counts at once, other examined pieces by a legal move.
    TTestRoot rook("4r2k/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(1, HasBlackOfficerUnwinnableMove(*rook));
    EXPECT_EQ(2, CountBlackPiecesWithUnwinnableMove(*rook));
    TTestRoot pawn("7k/8/8/8/8/8/3p4/4K3 w - - 0 1");
    EXPECT_EQ(2, ListBlackPiecesWithSafeReply(*pawn, nullptr));
    EXPECT_EQ(0, HasBlackOfficerUnwinnableMove(*pawn));
    EXPECT_EQ(0, HasBlackOfficerMoveAvoidingMateInFour(*pawn));
    EXPECT_EQ(1, CountBlackPiecesWithUnwinnableMove(*pawn));
}

TEST(AnalysisMobility, FirstDoubtfulPieceIsSpared)
{
    // Both knights can only move into a capture; the king cannot move.
    TTestRoot two("7k/4N1pp/8/8/8/8/P7/n2KB2n b - - 0 1", BLACK_TO_MOVE);
    const TChessboard before = *two;
    EXPECT_EQ(1, CountBlackPiecesWithUnwinnableMove(*two));
    EXPECT_EQ(1, HasBlackOfficerUnwinnableMove(*two));
    EXPECT_UNCHANGED(*two, before);
    TTestRoot one("7k/4N1pp/8/8/8/8/P7/n2KB3 b - - 0 1", BLACK_TO_MOVE);
    EXPECT_EQ(0, CountBlackPiecesWithUnwinnableMove(*one));
    EXPECT_EQ(0, HasBlackOfficerUnwinnableMove(*one));
}

TEST(AnalysisMobility, WhiteThreats)
{
    // Ra8 mates: a forcing move with no reply to test, but a check, so never a boxing threat; every quiet move
    // leaves the king f8 or h8.
    TTestRoot backRank("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const TChessboard before = *backRank;
    EXPECT_TRUE(HasWhiteForcingMoveTowardsMateInTwo(*backRank));
    EXPECT_FALSE(HasSafeBoxingWhiteMoveThreateningMateInOne(*backRank));
    EXPECT_UNCHANGED(*backRank, before);
    // The knight holds g8: a quiet king move keeps the box and threatens Ra8.
    TTestRoot boxed("7k/4N1pp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_TRUE(HasSafeBoxingWhiteMoveThreateningMateInOne(*boxed));
    // With one ply left nothing forces.
    TTestRoot last("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {1, 1});
    EXPECT_FALSE(HasWhiteForcingMoveTowardsMateInTwo(*last));
}
