// The per-square test of the White king (AllBlackRepliesAllowMateWithWhiteKingOn): each "holds" answer that
// asks every reply is checked against the brute-force oracle on the board with the king put there; the replies
// it passes over (the sea-snake piece, pawn moves) are shown by positions where the oracle disagrees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "common/test_position.h"
#include "register/position_analysis_cache.h"
#include "search/mate_oracle.h"
#include "search/reply_tests.h"

namespace {

TSeaSnakeSquares NoSeaSnake() { return TSeaSnakeSquares{}; }

TSeaSnakeSquares SeaSnakeOn(uint8_t first, uint8_t pendulum, uint8_t piece)
{
    TSeaSnakeSquares record{};
    record.m_byFirst = first;
    record.m_byPendulum = pendulum;
    record.m_byPiece = piece;
    return record;
}

// Runs the test on the position and checks that the record comes back byte for byte.
bool RunKeepingPosition(TChessboard& position, const char* square, const TSeaSnakeSquares& seaSnake)
{
    TChessboard before;
    std::memcpy(&before, &position, sizeof(TChessboard));
    const uint8_t s = Sq(square);
    const bool holds = AllBlackRepliesAllowMateWithWhiteKingOn(position, FileOf(s), RankOf(s), seaSnake, nullptr,
                                                               false);
    EXPECT_EQ(std::memcmp(&before, &position, sizeof(TChessboard)), 0) << "position changed, square " << square;
    return holds;
}

struct TCase {
    const char* fen;       // Black to move
    const char* square;    // for the White king
    const char* placedFen; // the board with the king put there (Black to move), for the oracle
    bool holds;
    const char* shows;
};

TEST(WhiteKingSquare, AnswersAgreeWithTheOracleWhenEveryReplyIsAsked)
{
    const TCase cases[] = {
        {"k7/7R/8/8/8/8/8/4K3 b - - 0 1", "b6", "k7/7R/1K6/8/8/8/8/8 b - - 0 1", true,
         "Kb6: Kb8 is the only reply and Rh8 mates"},
        {"k7/7R/8/8/8/8/8/4K3 b - - 0 1", "d5", "k7/7R/8/3K4/8/8/8/8 b - - 0 1", false,
         "Kd5 is too far: Kb8 Rh8+ Kc7"},
        {"k7/7R/1N6/8/8/8/8/4K3 b - - 0 1", "b6", "k7/7R/1K6/8/8/8/8/8 b - - 0 1", true,
         "the White knight on the square is taken off first"},
        {"k7/7R/1p6/8/8/8/8/4K3 b - - 0 1", "b6", "k7/7R/1K6/8/8/8/8/8 b - - 0 1", true,
         "a Black pawn on the square is taken off first"},
        {"k6Q/8/8/8/8/8/8/4K3 b - - 0 1", "b6", "k6Q/8/1K6/8/8/8/8/8 b - - 0 1", true,
         "the king's arrival leaves Black mated: no reply at all"},
        {"7k/8/8/8/8/8/R7/5K2 b - - 0 1", "f7", "7k/5K2/8/8/8/8/R7/8 b - - 0 1", true,
         "Kh7 Rh2 mate"},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen, {4});
        EXPECT_EQ(RunKeepingPosition(*root, c.square, NoSeaSnake()), c.holds) << c.shows;
        TTestRoot placed(c.placedFen, {4});
        EXPECT_EQ(mate_oracle::BlackLosesWithin(*placed, 1), c.holds) << "oracle: " << c.shows;
    }
}

TEST(WhiteKingSquare, RefusedSquaresAndStalemate)
{
    TTestRoot root("k7/7R/8/8/8/8/8/4K3 b - - 0 1", {4});
    EXPECT_FALSE(RunKeepingPosition(*root, "b7", NoSeaSnake())) << "next to the Black king";
    EXPECT_FALSE(RunKeepingPosition(*root, "a8", NoSeaSnake())) << "the Black king's own square";
    EXPECT_FALSE(AllBlackRepliesAllowMateWithWhiteKingOn(*root, 8, 0, NoSeaSnake(), nullptr, false)) << "off the board";
    EXPECT_FALSE(AllBlackRepliesAllowMateWithWhiteKingOn(*root, 1, -1, NoSeaSnake(), nullptr, false)) << "off the board";
    // Kb6 with the queen on c7 stalemates Black: no reply, but no win either.
    TTestRoot stalemate("k7/2Q5/8/8/8/8/8/4K3 b - - 0 1", {4});
    EXPECT_FALSE(RunKeepingPosition(*stalemate, "b6", NoSeaSnake()));
    TTestRoot placed("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", {4});
    EXPECT_FALSE(mate_oracle::BlackLosesWithin(*placed, 1));
}

TEST(WhiteKingSquare, WhiteToMovePassesFirstAndReportFlagAnswersThroughTheOutByte)
{
    // Three plies, White to move: after the pass Black has two plies, the same question as above.
    TTestRoot white("k7/7R/8/8/8/8/8/4K3 w - - 0 1", {3});
    EXPECT_TRUE(RunKeepingPosition(*white, "b6", NoSeaSnake()));
    EXPECT_FALSE(RunKeepingPosition(*white, "d5", NoSeaSnake()));
    TTestRoot tooShort("k7/7R/8/8/8/8/8/4K3 w - - 0 1", {1});
    EXPECT_FALSE(RunKeepingPosition(*tooShort, "b6", NoSeaSnake())) << "no ply left for White's mate";

    TTestRoot root("k7/7R/8/8/8/8/8/4K3 b - - 0 1", {4});
    uint8_t out = 0;
    EXPECT_FALSE(AllBlackRepliesAllowMateWithWhiteKingOn(*root, 1, 5, NoSeaSnake(), nullptr, true, &out));
    EXPECT_EQ(out, 1) << "b6 holds";
    out = 0;
    EXPECT_FALSE(AllBlackRepliesAllowMateWithWhiteKingOn(*root, 3, 4, NoSeaSnake(), nullptr, true, &out));
    EXPECT_EQ(out, 0) << "d5 does not hold";
    EXPECT_FALSE(AllBlackRepliesAllowMateWithWhiteKingOn(*root, 1, 5, NoSeaSnake(), nullptr, true, nullptr));
}

TEST(WhiteKingSquare, SeaSnakePieceRepliesArePassedOver)
{
    // The Black rook's checks refute Kb6 (the oracle agrees) unless it is the sea-snake piece, found on the
    // record's first square, on its pendulum square, or through the record's list.
    const char* fen = "k7/7R/8/8/8/8/4K3/r7 b - - 0 1";
    TTestRoot placed("k7/7R/1K6/8/8/8/8/r7 b - - 0 1", {4});
    EXPECT_FALSE(mate_oracle::BlackLosesWithin(*placed, 1));

    TTestRoot root(fen, {4});
    EXPECT_FALSE(RunKeepingPosition(*root, "b6", NoSeaSnake()));
    EXPECT_TRUE(RunKeepingPosition(*root, "b6", SeaSnakeOn(Sq("a1"), Sq("a2"), BR))) << "first square";
    EXPECT_TRUE(RunKeepingPosition(*root, "b6", SeaSnakeOn(Sq("a2"), Sq("a1"), BR))) << "pendulum square";
    EXPECT_FALSE(RunKeepingPosition(*root, "b6", SeaSnakeOn(Sq("a1"), Sq("a2"), BB))) << "another piece code";
    TSeaSnakeSquares unset = SeaSnakeOn(255, Sq("a1"), BR);
    EXPECT_FALSE(RunKeepingPosition(*root, "b6", unset)) << "first square unset: no sea-snake piece";
    TSeaSnakeSquares listed = SeaSnakeOn(Sq("c3"), Sq("c4"), BR);
    listed.m_bHasList = 1;
    listed.m_list.AddUnique(Sq("h1"));
    listed.m_list.AddUnique(Sq("a1"));
    EXPECT_TRUE(RunKeepingPosition(*root, "b6", listed)) << "found through the list";
}

TEST(WhiteKingSquare, PawnRepliesAskedOnlyWhenThePawnCouldCaptureAndNoOfficerMoves)
{
    // d3-d2 refutes Kf7 in each (the oracle agrees), but it is asked only with a White piece for the pawn to take
    // from d2 and no Black officer able to move.
    struct TPawnCase { const char* fen; const char* placedFen; bool holds; const char* shows; };
    const TPawnCase cases[] = {
        {"7k/8/8/8/8/3p4/R7/4NK2 b - - 0 1", "7k/5K2/8/8/8/3p4/R7/4N3 b - - 0 1", false, "knight on e1: asked"},
        {"7k/8/8/8/8/3p4/R7/5K2 b - - 0 1", "7k/5K2/8/8/8/3p4/R7/8 b - - 0 1", true, "nothing to take: passed over"},
        {"n6k/8/8/8/8/3p4/R7/4NK2 b - - 0 1", "n6k/5K2/8/8/8/3p4/R7/4N3 b - - 0 1", true,
         "the knight on a8 (the sea-snake piece) can move: passed over"},
    };
    for (const TPawnCase& c : cases) {
        TTestRoot placed(c.placedFen, {4});
        EXPECT_FALSE(mate_oracle::BlackLosesWithin(*placed, 1)) << "oracle: " << c.shows;
        TTestRoot root(c.fen, {4});
        EXPECT_EQ(RunKeepingPosition(*root, "f7", SeaSnakeOn(Sq("a8"), Sq("b6"), BN)), c.holds) << c.shows;
    }
}

TEST(WhiteKingSquare, PositionRestoredAfterRemovingATrackedPieceUnderTheUnblockHeuristic)
{
    // Two White rooks (the first tracked one on b6), the unblock heuristic on and b6 listed as a moved Black
    // piece's square: the record comes back whole, mask and parameters included, whatever the answer.
    TTestRoot root("k7/7R/1R6/8/8/8/8/4K3 b - - 0 1", {4});
    root->RebuildWhitePieceSquares();
    ASSERT_EQ(root->m_bPieceSquaresValid, 1);
    ASSERT_EQ(root->m_byWhiteRookSquares[0], Sq("b6"));
    root->m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    root->m_dwHeurParams = root->ComputeHeurParams();
    std::memset(root->m_byMovedBlackPieces, 255, sizeof(root->m_byMovedBlackPieces));
    root->m_byMovedBlackPieces[3] = Sq("b6");
    EXPECT_TRUE(RunKeepingPosition(*root, "b6", NoSeaSnake()));
    EXPECT_EQ(root->m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK, SH_DONTLETFIGUREUNBLOCK);
    EXPECT_FALSE(RunKeepingPosition(*root, "d5", NoSeaSnake()));
}

} // namespace
