// Capture and exposure tests of the make-move routines, and the small geometric helpers.
#include <gtest/gtest.h>

#include <vector>

#include "core/rules/chessboard.h"
#include "common/test_position.h"

namespace {

TEST(ExposureTest, BlackKingFlightSquare)
{
    struct Case {
        const char* name;
        TPieceList pieces;
        bool expected;
    } cases[] = {
        {"h8 against a queen on g6", {{"a1", WK}, {"h8", BK}, {"g6", WQ}}, false},
        {"h8 with the queen on g5", {{"a1", WK}, {"h8", BK}, {"g5", WQ}}, true},
        // A rook checking along the rank still covers the square behind the king.
        {"king on the rook's rank", {{"a1", WK}, {"e8", BK}, {"a8", WR}, {"d6", WR}, {"e5", WR}, {"f6", WR}}, false},
        {"own pieces block every flight", {{"a1", WK}, {"h8", BK}, {"g8", BR}, {"g7", BP}, {"h7", BP}}, false},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePlayablePosition(c.pieces, 2);
        EXPECT_EQ(p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank), c.expected) << c.name;
    }
}

TEST(ExposureTest, EnPassantExposure)
{
    struct Case {
        const char* name;
        TPieceList pieces;
        bool white;
        const char* from;
        const char* to;
        bool expected;
    } cases[] = {
        {"both pawns leave the 5th rank", {{"a5", WK}, {"h8", BK}, {"d5", WP}, {"e5", BP}, {"h5", BR}}, true, "d5", "e6", true},
        {"another piece on the rank", {{"a5", WK}, {"h8", BK}, {"d5", WP}, {"e5", BP}, {"g5", BN}, {"h5", BR}}, true, "d5", "e6", false},
        {"king on the other side", {{"h5", WK}, {"h8", BK}, {"d5", WP}, {"e5", BP}, {"a5", BR}}, true, "d5", "e6", true},
        {"pinned on the file", {{"d1", WK}, {"h8", BK}, {"d5", WP}, {"e5", BP}, {"d8", BR}}, true, "d5", "e6", true},
        {"captured pawn shielded a diagonal", {{"b2", WK}, {"h7", BK}, {"d5", WP}, {"e5", BP}, {"g7", BB}}, true, "d5", "e6", true},
        {"nothing exposed", {{"e1", WK}, {"h8", BK}, {"d5", WP}, {"e5", BP}}, true, "d5", "e6", false},
        {"Black on the 4th rank", {{"a1", WK}, {"a4", BK}, {"e4", WP}, {"d4", BP}, {"h4", WQ}}, false, "d4", "e3", true},
        {"Black, diagonal", {{"a1", WK}, {"g6", BK}, {"c2", WB}, {"e4", WP}, {"f4", BP}}, false, "f4", "e3", true},
        {"Black, safe", {{"a1", WK}, {"g8", BK}, {"e4", WP}, {"f4", BP}}, false, "f4", "e3", false},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePlayablePosition(c.pieces, c.white ? 1 : 2);
        TMove move = MakeMove(Sq(c.from), Sq(c.to));
        bool exposed = c.white ? p.DoesWhiteMoveExposeKing(move) : p.DoesBlackMoveExposeKing(move);
        EXPECT_EQ(exposed, c.expected) << c.name;
    }
}

// CanBlackTakeWhitePieceOn, and the small test of the mate tests, CanBlackCaptureOn, which looks neither at the
// check state nor at en passant and leaves the king on its square for the cover test.
TEST(ExposureTest, CanBlackTakeWhitePieceOn)
{
    struct Case {
        const char* name;
        TPieceList pieces;
        const char* square;
        bool take;    // CanBlackTakeWhitePieceOn
        bool capture; // CanBlackCaptureOn
    } cases[] = {
        {"king takes an undefended piece", {{"a1", WK}, {"e8", BK}, {"e7", WN}}, "e7", true, true},
        {"king cannot take a defended piece", {{"a1", WK}, {"e8", BK}, {"e7", WN}, {"e1", WR}}, "e7", false, false},
        {"king too far away", {{"a1", WK}, {"e8", BK}, {"e6", WN}}, "e6", false, false},
        {"line piece behind the king covers", {{"a1", WK}, {"e7", BK}, {"d7", WN}, {"h7", WR}}, "d7", false, true},
        {"a piece takes", {{"a1", WK}, {"h8", BK}, {"c4", WN}, {"c8", BR}}, "c4", true, true},
        {"a pinned piece cannot", {{"a1", WK}, {"e8", BK}, {"c5", WN}, {"e5", BR}, {"e1", WR}}, "c5", false, false},
        {"in check from elsewhere only the king", {{"a1", WK}, {"e8", BK}, {"d7", WN}, {"e1", WR}}, "d7", true, true},
        {"in check from elsewhere, a piece does not",
         {{"a1", WK}, {"h8", BK}, {"c4", WN}, {"c8", BR}, {"h1", WR}}, "c4", false, true},
        {"the checking piece is taken", {{"a1", WK}, {"h8", BK}, {"h4", WR}, {"d8", BQ}}, "h4", true, true},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePlayablePosition(c.pieces, 2);
        EXPECT_EQ(p.CanBlackTakeWhitePieceOn(Sq(c.square)), c.take) << c.name;
        EXPECT_EQ(p.CanBlackCaptureOn(FileOf(Sq(c.square)), RankOf(Sq(c.square))), c.capture) << c.name;
    }
}

TEST(ExposureTest, EnPassantCaptureOfADoubleStep)
{
    TChessboard parent = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"e2", WP}, {"d4", BP}}, 1);
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"e4", WP}, {"d4", BP}}, 2);
    p.m_pParent = &parent;
    p.m_lastMove = MakeMove(Sq("e2"), Sq("e4"));
    EXPECT_TRUE(p.CanBlackTakeWhitePieceOn(Sq("e4")));
    EXPECT_FALSE(p.CanBlackCaptureOn(4, 3)); // en passant is not looked at
    p.m_lastMove = MakeMove(Sq("e3"), Sq("e4"));
    EXPECT_FALSE(p.CanBlackTakeWhitePieceOn(Sq("e4")));
    // The capture would open the 4th rank to the Black king.
    TChessboard pinned = MakePlayablePosition({{"h4", WR}, {"a1", WK}, {"a4", BK}, {"e4", WP}, {"d4", BP}}, 2);
    pinned.m_lastMove = MakeMove(Sq("e2"), Sq("e4"));
    EXPECT_FALSE(pinned.CanBlackTakeWhitePieceOn(Sq("e4")));
}

TEST(ExposureTest, IsMoveAlongDirection)
{
    struct Case {
        const char* from;
        const char* to;
        int fileStep, rankStep;
        bool expected;
    } cases[] = {
        {"e2", "e4", 0, 1, true}, {"e2", "e4", 0, -1, true}, {"e2", "e4", 1, 1, false}, {"a1", "h8", 1, 1, true},
        {"h8", "a1", 1, 1, true}, {"a1", "h8", 1, -1, false}, {"b1", "c3", 1, 2, false}, {"b1", "c3", 1, 1, false},
        {"e4", "e4", 0, 0, true}, {"e4", "e4", 0, 1, false}, {"a4", "h4", -1, 0, true}, {"a4", "h4", 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TChessboard::IsMoveAlongDirection(MakeMove(Sq(c.from), Sq(c.to)), c.fileStep, c.rankStep), c.expected)
            << c.from << "-" << c.to << " (" << c.fileStep << ", " << c.rankStep << ")";
}

TEST(ExposureTest, CanBlackCaptureWhiteQueenOrRook)
{
    // Without a queen only rooks count.
    TChessboard rooks = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"c4", WR}, {"c8", BR}, {"f3", WN}, {"f6", BR}}, 2);
    EXPECT_TRUE(rooks.CanBlackCaptureWhiteQueenOrRook(64));
    EXPECT_FALSE(rooks.CanBlackCaptureWhiteQueenOrRook(Sq("c4")));
    // With a queen the rook is not looked at.
    TChessboard queen = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"c4", WR}, {"c8", BR}, {"b2", WQ}}, 2);
    EXPECT_FALSE(queen.CanBlackCaptureWhiteQueenOrRook(64));
    // Two queens: the one on the skip square is passed over, the other counts.
    TChessboard queens = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"c4", WQ}, {"c8", BR}, {"e4", WQ}, {"e7", BR}}, 2);
    EXPECT_FALSE(queens.m_chBlackKingChecker >= 0);
    EXPECT_TRUE(queens.CanBlackCaptureWhiteQueenOrRook(Sq("c4")));
    EXPECT_TRUE(queens.CanBlackCaptureWhiteQueenOrRook(Sq("e4")));
}

TEST(GeometryTest, SquareBetween)
{
    struct Case {
        const char* square;
        const char* end1;
        const char* end2;
        bool expected;
    } cases[] = {
        {"d4", "a1", "h8", true}, {"a1", "a1", "h8", false}, {"h8", "a1", "h8", false}, {"e4", "a4", "h4", true},
        {"e5", "a4", "h4", false}, {"c3", "e5", "a1", true}, {"d3", "a1", "h8", false}, {"b3", "a1", "c5", false},
        {"e2", "e1", "e8", true}, {"e1", "e2", "e8", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSquareBetween(Sq(c.square), Sq(c.end1), Sq(c.end2)), c.expected)
            << c.square << " " << c.end1 << "-" << c.end2;
}

TEST(GeometryTest, LineOrKnightPathAndRays)
{
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"d4", WN}, {"d7", WR}, {"g4", WB}, {"b6", BQ}}, 1);
    EXPECT_TRUE(IsLineOrKnightPathClear(p, -1, -1, 1, 0, 2, 2));  // b1-c3 knight
    EXPECT_FALSE(IsLineOrKnightPathClear(p, -1, -1, 3, 0, 3, 7)); // d1-d8 blocked
    EXPECT_TRUE(IsLineOrKnightPathClear(p, 3, 3, 3, 0, 3, 5));    // d1-d6 with d4 emptied
    EXPECT_FALSE(IsLineOrKnightPathClear(p, 3, 3, 3, 0, 3, 7));   // d7 still blocks d8
    EXPECT_FALSE(IsLineOrKnightPathClear(p, -1, -1, 0, 0, 1, 3)); // no line
    EXPECT_EQ(p.m_board[Sq("d4")], WN);

    EXPECT_TRUE(p.IsWhiteRookOrQueenOnRay(3, 4, 0, 1));     // d5 up: d7 rook
    EXPECT_FALSE(p.IsWhiteRookOrQueenOnRay(3, 1, 0, 1));    // d2 up: the knight first
    EXPECT_FALSE(p.IsWhiteRookOrQueenOnRay(0, 3, 1, 0));    // a4 right: knight d4
    EXPECT_TRUE(p.IsWhiteBishopOrQueenOnRay(4, 1, 1, 1));   // e2 up-right: f3, g4 bishop
    EXPECT_FALSE(p.IsWhiteBishopOrQueenOnRay(0, 4, 1, 1));  // a5 up-right: b6 Black queen
    EXPECT_FALSE(p.IsWhiteBishopOrQueenOnRay(7, 0, -1, 1)); // h1 up-left: empty to a8
}

TEST(GeometryTest, CommonNeighbourSquares)
{
    TSquareList list{};
    EXPECT_EQ(ListCommonNeighbourSquares(Sq("c3"), Sq("e5"), list), 1);
    EXPECT_TRUE(list.Contains(Sq("d4")));
    EXPECT_EQ(ListCommonNeighbourSquares(Sq("c3"), Sq("e4"), list), 2);
    EXPECT_TRUE(list.Contains(Sq("d3")) && list.Contains(Sq("d4")));
    EXPECT_EQ(ListCommonNeighbourSquares(Sq("c3"), Sq("e3"), list), 3);
    EXPECT_EQ(ListCommonNeighbourSquares(Sq("a1"), Sq("c1"), list), 2); // b1, b2 clipped to the board
    EXPECT_TRUE(list.Contains(Sq("b1")) && list.Contains(Sq("b2")));
}

TEST(GeometryTest, PawnHelpers)
{
    EXPECT_TRUE(MakePlayablePosition({{"a1", WK}, {"h8", BK}}, 1).AreWhitePawnsOnOneRookFile());
    EXPECT_TRUE(MakePlayablePosition({{"c1", WK}, {"f8", BK}, {"a2", WP}, {"a5", WP}}, 1).AreWhitePawnsOnOneRookFile());
    EXPECT_TRUE(MakePlayablePosition({{"c1", WK}, {"f8", BK}, {"h3", WP}, {"a5", BP}}, 1).AreWhitePawnsOnOneRookFile());
    EXPECT_FALSE(MakePlayablePosition({{"c1", WK}, {"f8", BK}, {"a2", WP}, {"h5", WP}}, 1).AreWhitePawnsOnOneRookFile());
    EXPECT_FALSE(MakePlayablePosition({{"c1", WK}, {"f8", BK}, {"b2", WP}}, 1).AreWhitePawnsOnOneRookFile());

    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"b2", WP}, {"e6", BB}, {"e4", WP}}, 1);
    EXPECT_TRUE(p.CanWhitePawnCaptureOn(0, 2)); // a3: the bishop e6 is off the long diagonal
    TChessboard pinned = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"b2", WP}, {"f6", BB}}, 1);
    EXPECT_FALSE(pinned.CanWhitePawnCaptureOn(0, 2)); // a3 leaves the diagonal
    EXPECT_TRUE(pinned.CanWhitePawnCaptureOn(2, 2));  // c3 stays on it
    EXPECT_TRUE(p.CanWhitePawnCaptureOn(3, 4));       // d5 by e4
    EXPECT_FALSE(p.CanWhitePawnCaptureOn(4, 4));      // e5: no pawn diagonally below
}

} // namespace
