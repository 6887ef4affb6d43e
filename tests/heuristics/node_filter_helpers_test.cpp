// The chess tests of the node filter and the root preparation around the Black king.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "heuristics/node_filter_helpers.h"
#include "search/search_support.h"

namespace {

// A table of positions with the answer a test must give, each named by what it shows.
struct TFenCase {
    const char* what;
    const char* fen;
    bool expected;
};
template <typename Test>
void ExpectAnswers(std::initializer_list<TFenCase> cases, TPlies plies, Test&& test)
{
    for (const TFenCase& c : cases) {
        TTestRoot root(c.fen, plies);
        EXPECT_EQ(c.expected, test(*root)) << c.what;
    }
}

// The same for a test of one piece's square on a board without a search context.
struct TPieceCase {
    const char* what;
    const char* fen;
    const char* piece;
    bool expected;
};
template <typename Test>
void ExpectPieceAnswers(std::initializer_list<TPieceCase> cases, Test&& test)
{
    for (const TPieceCase& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, test(p, Sq(c.piece))) << c.what;
    }
}

TEST(KingZoneCounts, GuardsAndDefenders)
{
    struct {
        const char* what;
        const char* fen;
        int guards;
        bool next;
    } cases[] = {
        {"the king alone", "7k/8/8/8/8/8/8/K7 w - - 0 1", 0, false},
        {"a pawn next to the king does not guard", "7k/6p1/8/8/8/8/8/K7 w - - 0 1", 0, true},
        {"a knight does", "7k/6n1/8/8/8/8/8/K7 w - - 0 1", 1, true},
        {"a rook two squares away does not", "5r1k/8/8/8/8/8/8/K7 w - - 0 1", 0, false},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.guards, CountBlackKingGuards(p)) << c.what;
        EXPECT_EQ(c.next, HasBlackPieceNextToKing(p)) << c.what;
    }
    // The rook on e1 defends e5, e6, e7 and e8 of the zone of the king on g7, once each.
    const TChessboard rook = PositionFromFen("8/6k1/8/8/8/8/8/K3r3 w - - 0 1");
    EXPECT_EQ(4, CountBlackDefenceOfKingZone(rook) - CountBlackDefenceOfKingZone(PositionFromFen("8/6k1/8/8/8/8/8/K7 w - - 0 1")));
}

TEST(KingZoneCounts, WhiteAttacksNearTheKing)
{
    // The rook on g1 reaches g7 and g8 of the king's neighbourhood, and g6 as well of its zone.
    const TChessboard bare = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    const TChessboard rook = PositionFromFen("7k/8/8/8/8/8/8/K5R1 w - - 0 1");
    EXPECT_EQ(0, CountWhiteAttacksNearBlackKing(bare));
    EXPECT_EQ(2, CountWhiteAttacksNearBlackKing(rook)); // g7, g8
    EXPECT_EQ(2, CountWhiteAttackersNearBlackKing(rook));
    EXPECT_EQ(3, CountWhiteAttackOnKingZone(rook));
}

TEST(KingZoneCounts, CommonNeighbours)
{
    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/8/K2R4 w - - 0 1");
    EXPECT_TRUE(AreCommonNeighboursAttackedByWhite(p, 0, 4, 3, 4)); // three files apart: none
    EXPECT_TRUE(AreCommonNeighboursAttackedByWhite(p, 2, 4, 4, 4)); // d3, d4, d5: the rook's file
    EXPECT_FALSE(AreCommonNeighboursAttackedByWhite(p, 5, 4, 7, 4)); // g3..g5 unattacked
}

TEST(KingZoneCounts, EdgeDistances)
{
    struct {
        const char* what;
        const char* fen;
        const char* square;
        int one, two;
    } cases[] = {
        {"king in the centre", "8/8/8/4k3/8/8/8/K7 w - - 0 1", "a5", 255, 255},
        {"king on the 8th rank: file distance", "4k3/8/8/8/8/8/8/K7 w - - 0 1", "g8", 1, 0},
        {"king on the 8th rank, next square", "4k3/8/8/8/8/8/8/K7 w - - 0 1", "f1", 0, 0},
        {"king on the h-file: rank distance", "8/8/8/7k/8/8/8/K7 w - - 0 1", "h1", 1, 1},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.one, IsBeyondOneAlongEdge(p, Sq(c.square))) << c.what;
        EXPECT_EQ(c.two, IsBeyondTwoAlongEdge(p, Sq(c.square))) << c.what;
    }
}

TEST(KingZoneCounts, ControlledSquaresInABox)
{
    // The box a1..b2 is held by the White king; f1 by nothing.
    TChessboard king = PositionFromFen("7k/8/8/8/8/8/8/1K6 w - - 0 1");
    EXPECT_TRUE(HasControlledSquareInBox(king, 0, 0, 1, 1));
    EXPECT_FALSE(HasControlledSquareInBox(king, 5, 0, 5, 0));
    TChessboard rook = PositionFromFen("7k/8/8/8/8/8/8/K4R2 w - - 0 1");
    EXPECT_TRUE(HasControlledSquareInBox(rook, 5, 0, 5, 3));
    TChessboard guarded = PositionFromFen("7k/8/8/8/8/8/3n4/K4R2 w - - 0 1"); // the knight takes f1 and f3
    EXPECT_TRUE(HasControlledSquareInBox(guarded, 5, 0, 5, 3));           // f2 and f4 stay
    EXPECT_FALSE(HasControlledSquareInBox(guarded, 5, 0, 5, 0));
    // Lifting the rook: nothing on the f-file is held; the board comes back unchanged.
    EXPECT_FALSE(HasControlledSquareInBoxWithout(rook, 5, 0, 5, 3, Sq("f1")));
    EXPECT_EQ(WR, rook.m_board[Sq("f1")]);
    EXPECT_TRUE(IsBoxAttackedByWhiteWithout(rook, 5, 0, 5, 3, Sq("a1")));
    EXPECT_FALSE(IsBoxAttackedByWhiteWithout(rook, 5, 1, 5, 3, Sq("f1")));
    EXPECT_EQ(WR, rook.m_board[Sq("f1")]);
}

TEST(DiagonalReach, BoxAroundTheBlackKing)
{
    ExpectPieceAnswers(
        {
            {"inside the box", "7k/8/8/8/4B3/8/8/K7 w - - 0 1", "e4", true},
            {"one step outside", "7k/8/8/8/8/3B4/8/K7 w - - 0 1", "d3", true},
            {"free diagonal toward the box", "7k/8/8/8/8/8/1B6/K7 w - - 0 1", "b2", true},
            {"the diagonal blocked", "7k/8/8/8/8/2P5/1B6/K7 w - - 0 1", "b2", false},
        },
        [](const TChessboard& p, uint8_t s) { return CanReachBlackKingBoxDiagonally(p, s, p.BlackKingSquare()); });
}

TEST(DiagonalReach, CentralAndInnerSteps)
{
    // Next to the Black king the step counts even onto a White piece; a bishop in the corner has only b2 (inner,
    // not central); a bishop pinned on a file moves nowhere.
    const TChessboard near = PositionFromFen("8/8/8/8/4k3/3P4/2B5/K7 w - - 0 1");
    EXPECT_TRUE(HasCentralDiagonalStep(near, Sq("c2")));
    const TChessboard corner = PositionFromFen("7k/8/8/8/8/8/8/B1K5 w - - 0 1");
    EXPECT_FALSE(HasCentralDiagonalStep(corner, Sq("a1")));
    EXPECT_TRUE(HasInnerDiagonalStep(corner, Sq("a1")));
    const TChessboard pinned = PositionFromFen("4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1");
    EXPECT_FALSE(HasInnerDiagonalStep(pinned, Sq("e2")));
    EXPECT_TRUE(HasInnerDiagonalStep(PositionFromFen("7k/8/8/8/8/8/4B3/4K3 w - - 0 1"), Sq("e2")));
}

TEST(DiagonalReach, KnightJumpsOnBlackPieces)
{
    EXPECT_TRUE(AreKnightJumpsOnBlackPieces(PositionFromFen("7k/8/8/8/8/1p6/2p5/K7 w - - 0 1"), 0, 0));
    EXPECT_FALSE(AreKnightJumpsOnBlackPieces(PositionFromFen("7k/8/8/8/8/1p6/8/K7 w - - 0 1"), 0, 0));
    EXPECT_FALSE(AreKnightJumpsOnBlackPieces(PositionFromFen("8/8/8/8/8/1k6/2p5/K7 w - - 0 1"), 0, 0)); // the king
}

TEST(ShortMateReplies, EveryReplyAllowsAShortMate)
{
    ExpectAnswers(
        {
            {"the only king move is mated", "7k/8/6K1/8/8/8/8/R7 b - - 0 1", true},
            {"the king takes White's last piece", "7k/6Q1/8/8/8/8/8/K7 b - - 0 1", false},
            {"the king walks away", "7k/8/8/8/8/8/8/K6R b - - 0 1", false},
        },
        {6, 7}, [](TChessboard& p) { return DoAllBlackRepliesAllowShortMate(p, nullptr); });
    // With the knight's quiet moves exempt only the king's move counts: Kg8 is met by Ra8 mate.
    TTestRoot knight("7k/8/6K1/n7/8/8/8/1R6 b - - 0 1", {6, 7});
    const uint8_t pair[2] = {Sq("a5"), 255};
    EXPECT_TRUE(DoAllBlackRepliesAllowShortMate(*knight, pair));
}

TEST(ShortMateReplies, FollowUpAfterMateAndStalemate)
{
    TTestRoot mated("R6k/8/6K1/8/8/8/8/8 b - - 0 1", {6, 7});
    EXPECT_TRUE(DoAllBlackRepliesAllowWhiteFollowUp(*mated));
    TTestRoot stalemated("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {6, 7});
    EXPECT_FALSE(DoAllBlackRepliesAllowWhiteFollowUp(*stalemated));
    // Kg8 is met by a queen mate on the 8th rank or g7; the a-pawn's step by Qg7 mate.
    TTestRoot queen("7k/p7/6K1/8/8/8/8/3Q4 b - - 0 1", {6, 7});
    EXPECT_TRUE(DoAllBlackRepliesAllowWhiteFollowUp(*queen));
}

TEST(ShortMateReplies, PawnThreatsToOfficers)
{
    struct {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool threat;
    } cases[] = {
        {"attacks a knight at once", "7k/p7/8/1N6/8/8/8/K7 b - - 0 1", "a7", "a6", true},
        {"one step more attacks it", "7k/p7/8/8/1N6/8/8/K7 b - - 0 1", "a7", "a6", true},
        {"nothing within reach", "7k/p7/8/8/8/1N6/8/K7 b - - 0 1", "a7", "a6", false},
        {"a pawn is no officer", "7k/p7/8/1P6/8/8/8/K7 b - - 0 1", "a7", "a6", false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {6, 7});
        TChessboard& after = CopyToChildSlot(*root);
        TMove move = MakeMove(Sq(c.from), Sq(c.to));
        ASSERT_NE(0, after.MakeBlackMove(&move, false)) << c.what;
        EXPECT_EQ(c.threat, DoesMovedBlackPawnThreatenWhiteOfficer(after)) << c.what;
    }
}

TEST(PawnRaceHelpers, ForwardCone)
{
    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    const struct {
        int fx, rx, fy, ry;
        bool inside;
    } cases[] = {
        {3, 5, 4, 2, false}, {3, 1, 3, 4, true}, {3, 4, 3, 2, true}, // same file, two ranks back: ry >= 1
        {3, 4, 3, 1, false}, {3, 2, 5, 4, true}, {0, 0, 3, 7, false}, {3, 1, 4, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, IsInForwardCone(p, Square(c.fx, c.rx), Square(c.fy, c.ry)))
            << c.fx << c.rx << " " << c.fy << c.ry;
}

TEST(PawnRaceHelpers, OfficerStopsPawn)
{
    struct {
        const char* what;
        const char* fen;
        bool stops;
    } cases[] = {
        {"only White pawns", "7k/8/8/8/p7/8/7P/K7 w - - 0 1", false},
        {"a rook on the pawn's file", "7k/8/8/8/p7/8/8/R3K3 w - - 0 1", true},
        {"a rook two moves away", "7k/8/8/8/p7/8/8/4K2R w - - 0 1", true},
        {"a knight too far", "7k/8/8/8/p7/8/8/4K2N w - - 0 1", false},
        {"a bishop on the path's diagonal", "7k/8/8/8/p7/8/2B5/4K3 w - - 0 1", true},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.stops, CanWhiteOfficerStopPawn(p, Sq("a4"))) << c.what;
    }
}

TEST(PawnRaceHelpers, LoosePawnsAndRays)
{
    // The pawn on g7 stands next to the Black king and is ignored; a5 is the only one left.
    const TChessboard p = PositionFromFen("7k/6p1/8/p7/8/8/1P6/K7 w - - 0 1");
    TSquareList64 considered{};
    uint8_t toBlackKing = 0;
    EXPECT_EQ(16 * 4 + 4 + 0, FindBlackPawnNearestWhiteKing(p, considered, &toBlackKing));
    EXPECT_EQ(1, considered.m_byCount);
    EXPECT_EQ(16 * 7 + 3 + 7, toBlackKing);
    TSquareList64 none{};
    EXPECT_EQ(127, FindBlackPawnNearestWhiteKing(PositionFromFen("7k/6p1/8/8/8/8/8/K7 w - - 0 1"), none, nullptr));
    TSquareList64 white{};
    EXPECT_EQ(16 * 1 + 1 + 1, FindLooseWhitePawnFarthestFromKing(p, white));
    EXPECT_EQ(1, CountBlackPawnsNear(p, Sq("b6")));
    EXPECT_EQ(1, CountBlackPawnsNear(p, Sq("h6")));
    EXPECT_EQ(0, CountBlackPawnsNear(p, Sq("d2")));
    // Along the first rank Black controls nothing. Up the b-file from b2 the king controls nothing either, and b4,
    // attacked only by the unprotected a5 pawn, still counts: all six squares.
    EXPECT_EQ(7, CountUncontrolledRaySquares(p, 0, 0, 1, 0));
    EXPECT_EQ(6, CountUncontrolledRaySquares(p, 1, 1, 0, 1));
    // With the a5 pawn protected by a b6 pawn, b4 is controlled.
    const TChessboard guarded = PositionFromFen("7k/6p1/1p6/p7/8/8/1P6/K7 w - - 0 1");
    EXPECT_EQ(5, CountUncontrolledRaySquares(guarded, 1, 1, 0, 1));
}

TEST(ReplyTests, ShortMatesAfterEveryReply)
{
    ExpectAnswers(
        {
            {"the only reply is mated at once", "7k/8/6K1/8/8/8/8/R7 b - - 0 1", true},
            {"a refutation by the move maker", "7k/6Q1/8/8/8/8/8/K7 b - - 0 1", false},
            {"the king escapes", "8/8/8/3k4/8/8/8/K6R b - - 0 1", false},
        },
        {8, 9}, [](TChessboard& p) { return DoAllRepliesAllowShortMate(p); });
}

TEST(ReplyTests, KingDrivenToTheEdge)
{
    // Black in check may only move its king: toward the edge the moves are passed over, the others mated.
    TTestRoot driven("6k1/8/6K1/8/8/8/8/R7 b - - 0 1", {8, 9});
    driven->m_chBlackKingChecker = -1; // not in check: false
    EXPECT_FALSE(IsKingDrivenToEdgeMate(*driven));
    // An interposition is possible: false.
    TTestRoot interpose("k7/8/1K6/8/8/8/7r/R7 b - - 0 1", {8, 9});
    EXPECT_FALSE(IsKingDrivenToEdgeMate(*interpose));
    // The checking rook next to the king, unprotected: false.
    TTestRoot hanging("k7/1R6/8/8/8/8/8/6K1 b - - 0 1", {8, 9});
    EXPECT_FALSE(IsKingDrivenToEdgeMate(*hanging));
    // Ra1+ against the king on a5 with the White king on c5... only king moves, each mated soon.
    TTestRoot edge("8/8/8/k1K5/8/8/8/R7 b - - 0 1", {8, 9});
    EXPECT_TRUE(IsKingDrivenToEdgeMate(*edge));
}

TEST(ReplyTests, MateAfterAPassAndMobilePawns)
{
    TTestRoot pass("7k/8/6K1/8/8/8/8/R7 b - - 0 1", {8, 9});
    EXPECT_TRUE(FindWhiteMateInOneAfterPass(*pass));
    EXPECT_TRUE(IsSameMove(MakeMove(Sq("a1"), Sq("a8")), pass->m_pSearchContext->m_state.m_mateMove));
    TTestRoot none("7k/8/8/8/8/8/8/K5R1 b - - 0 1", {8, 9});
    EXPECT_FALSE(FindWhiteMateInOneAfterPass(*none));

    ExpectAnswers(
        {
            {"a free push", "7k/p7/8/8/8/8/8/K7 b - - 0 1", true},
            {"the push square attacked", "7k/p7/1P6/8/8/8/8/K7 b - - 0 1", true}, // it takes b6 instead
            {"blocked and nothing to take", "7k/p7/P7/8/8/8/8/K7 b - - 0 1", false},
            {"pinned on the king's file pushes to a defended square", "4k3/4pb2/8/8/8/8/8/K3R3 b - - 0 1", true},
            {"pinned on a diagonal, the push leaves it", "8/8/8/8/1B6/8/3p4/4k2K b - - 0 1", false},
            {"push square covered by White", "7k/8/8/p7/8/1P6/8/K7 b - - 0 1", false},
        },
        {8, 9}, [](TChessboard& p) { return HasMobileBlackPawn(p); });
}

TEST(KingZoneReach, WhitePieces)
{
    ExpectPieceAnswers(
        {
            {"knight three files and two ranks away", "7k/8/4N3/8/8/8/8/K7 w - - 0 1", "e6", true},
            {"knight three files and three ranks away", "7k/8/8/4N3/8/8/8/K7 w - - 0 1", "e5", false},
            {"rook off both lines", "7k/8/8/8/8/8/3R4/K7 w - - 0 1", "d2", false},
            {"rook up the g-file", "7k/8/8/8/8/8/8/K5R1 w - - 0 1", "g1", true},
            {"rook up the g-file, blocked", "7k/8/8/8/6P1/8/8/K5R1 w - - 0 1", "g1", false},
            {"bishop on the long diagonal", "7k/8/8/8/8/8/1B6/K7 w - - 0 1", "b2", true},
            {"bishop, the diagonal blocked", "7k/8/8/8/3P4/8/1B6/K7 w - - 0 1", "b2", false},
        },
        [](const TChessboard& p, uint8_t s) { return CanWhitePieceReachKingZone(p, FileOf(s), RankOf(s)); });
}

TEST(KingZoneReach, BlackHelpersAndRookSwings)
{
    ExpectPieceAnswers(
        {
            {"knight jumps next to its king", "7k/8/5n2/8/8/8/8/K7 w - - 0 1", "f6", true},
            {"knight too far", "7k/8/8/8/8/2n5/8/K7 w - - 0 1", "c3", false},
            {"rook along the 7th rank", "7k/r7/8/8/8/8/8/K7 w - - 0 1", "a7", true},
            {"rook along the 7th rank, blocked", "7k/r1P5/8/8/8/8/8/K7 w - - 0 1", "a7", false},
        },
        [](const TChessboard& p, uint8_t s) { return CanPieceReachBlackKingZone(p, FileOf(s), RankOf(s)); });
    // A rook on c1 goes up to c7 (safe) and along the 7th rank hits the knight on g7 beside the king on h8.
    EXPECT_TRUE(CanRookHitGuardNextToKing(PositionFromFen("7k/6n1/8/8/8/8/8/K7 w - - 0 1"), Sq("c1")));
    // A pawn on c5 blocks the file; a rook on the g-file is less than two files from the king.
    EXPECT_FALSE(CanRookHitGuardNextToKing(PositionFromFen("7k/6n1/8/2p5/8/8/8/K7 w - - 0 1"), Sq("c1")));
    EXPECT_FALSE(CanRookHitGuardNextToKing(PositionFromFen("7k/6n1/8/8/8/8/8/K7 w - - 0 1"), Sq("g1")));
}

TEST(CaptureTests, SafeForcingCaptures)
{
    ExpectAnswers(
        {
            {"Rxb8+ takes a knight with check, safe", "1n5k/8/8/8/8/8/8/KR6 w - - 0 1", true},
            {"only a pawn to take", "7k/1p6/8/8/8/8/8/KR6 w - - 0 1", false},
            {"the knight next to the king, unprotected", "6nk/8/8/8/8/8/8/K5R1 w - - 0 1", false},
            {"the knight next to the king, protected", "6nk/8/8/8/8/8/6R1/K5R1 w - - 0 1", true},
        },
        {9, 9}, [](TChessboard& p) { return HasSafeForcingCapture(p); });
}

TEST(CaptureTests, AllowedSquaresAttackersAndRatings)
{
    // The rook takes the knight on b8 (file + rank even: mode 2's colour, not mode 1's).
    TTestRoot root("1n5k/8/8/8/8/8/8/KR6 w - - 0 1", {9, 9});
    EXPECT_TRUE(CanCaptureBlackPieceOnAllowedSquare(*root));
    root->m_byRestrictionMode = 1;
    EXPECT_FALSE(CanCaptureBlackPieceOnAllowedSquare(*root));
    root->m_byRestrictionMode = 2;
    EXPECT_TRUE(CanCaptureBlackPieceOnAllowedSquare(*root));
    root->m_byRestrictionMode = 0;

    EXPECT_FALSE(HasOtherWhiteAttacker(*root, Sq("h5"), Sq("b1")));
    EXPECT_FALSE(HasOtherWhiteAttacker(*root, Sq("b5"), Sq("b1")));
    EXPECT_TRUE(HasOtherWhiteAttacker(*root, Sq("b5"), Sq("a1")));

    TTestRoot two("7k/8/8/8/3n4/8/8/KR1n4 w - - 0 1", {9, 9});
    TSquareList inner{};
    inner.AddUnique(Sq("d4"));
    EXPECT_EQ(0, RateCapturableSquares(*two, inner));
    TSquareList both{};
    both.AddUnique(Sq("d4"));
    both.AddUnique(Sq("d1"));
    EXPECT_EQ(2, RateCapturableSquares(*two, both));
}

TEST(BlackOfficers, ListedTargets)
{
    struct {
        const char* what;
        const char* fen;
        int listed;
        int flag;
    } cases[] = {
        {"a defended knight attacked by a bishop", "7k/8/8/3p4/4n3/8/6B1/K7 w - - 0 1", 0, 0},
        {"a defended knight a White pawn takes", "7k/8/8/3p4/4n3/3P4/8/K7 w - - 0 1", 1, 1},
        {"the defended queen and a rook", "7k/8/8/3p4/4q3/8/8/K3R3 w - - 0 1", 1, 1},
        {"the defended queen and only the White queen", "7k/8/8/3p4/4q3/8/8/K3Q3 w - - 0 1", 0, 0},
        {"an undefended rook and a cheaper bishop", "7k/8/8/8/4r3/8/6B1/K7 w - - 0 1", 1, 1},
        {"an undefended knight and a rook", "7k/8/8/8/4n3/8/8/K3R3 w - - 0 1", 1, 0},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        uint8_t squares[15], flags[15];
        const int n = ListAttackedBlackOfficers(p, squares, flags);
        EXPECT_EQ(c.listed, n) << c.what;
        if (n == 1) {
            EXPECT_EQ(c.flag, flags[0]) << c.what;
        }
        EXPECT_EQ(c.listed != 0, HasAttackableBlackOfficer(p)) << c.what;
    }
}

TEST(BlackOfficers, KeepingAnOfficer)
{
    // The knight on e4, attacked by the rook, can be defended by the d-pawn's step; without the pawn, and with only
    // unattacked squares to go to, it is not kept.
    TTestRoot pawn("7k/8/3p4/8/4n3/8/8/K3R3 b - - 0 1", {8, 9});
    EXPECT_TRUE(CanBlackKeepOfficer(*pawn, Sq("e4")));
    TTestRoot alone("7k/8/8/8/4n3/8/8/K3R3 b - - 0 1", {8, 9});
    EXPECT_FALSE(CanBlackKeepOfficer(*alone, Sq("e4")));
    // Tracked blocking pieces need SH_DONTLETFIGUREUNBLOCK.
    EXPECT_FALSE(IsTrackedBlockingPiece(*alone, Sq("e4")));
}

TEST(ThreatMoves, SafeQuietThreatsOfOnePiece)
{
    // With the king on g6 holding g7 and h7, the rook's quiet moves along the b-file and first rank keep the
    // threat of a mate on the 8th rank; Rb8+ itself checks and is left out.
    TTestRoot root("7k/8/6K1/8/8/8/8/1R6 w - - 0 1", {9, 9});
    TMove moves[64];
    const int n = CollectSafeThreatMovesOfPiece(*root, Sq("b1"), 0, moves);
    EXPECT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        TChessboard& after = CopyToChildSlot(*root);
        TMove made = moves[i];
        ASSERT_NE(0, after.MakeWhiteMove(&made));
        EXPECT_LT(after.m_chBlackKingChecker, 0) << int(moves[i].to);
    }
    EXPECT_EQ(n, CountSafeThreatMoves(*root, n, moves));
    // The checking Rb8+ is no quiet threat.
    const TMove check = MakeMove(Sq("b1"), Sq("b8"));
    EXPECT_EQ(0, CountSafeThreatMoves(*root, 1, &check));
    // A second call on the same array adds nothing twice.
    EXPECT_EQ(n, CollectSafeThreatMovesOfPiece(*root, Sq("b1"), n, moves));
    // A rook move onto a square the Black rook takes is not stored.
    TTestRoot guarded("7k/8/6K1/8/8/8/8/1R5r w - - 0 1", {9, 9});
    TMove g[64];
    const int m = CollectSafeThreatMovesOfPiece(*guarded, Sq("b1"), 0, g);
    for (int i = 0; i < m; ++i)
        EXPECT_NE(0, RankOf(g[i].to)) << "on the rook's rank";
}

TEST(EvasionEscapes, QuickMateAfterTakingTheChecker)
{
    ExpectAnswers(
        {
            {"no legal reply", "R6k/8/6K1/8/8/8/8/8 b - - 0 1", false},
            {"the only reply is mated", "7k/8/6K1/8/8/8/8/R7 b - - 0 1", false},
            {"the king runs free", "8/8/8/3k4/8/8/8/K6R b - - 0 1", true},
            {"the king takes White's last piece", "7k/6Q1/8/8/8/8/8/K7 b - - 0 1", true},
            {"a pawn push is not tried", "7k/p7/6K1/8/8/8/8/R7 b - - 0 1", false},
        },
        {10, 11}, [](TChessboard& p) { return CanBlackEscapeQuickMate(p); });
}

TEST(SeventhRankPawns, PromotionTests)
{
    struct {
        const char* what;
        const char* fen;
        bool promotes, nearKing;
    } cases[] = {
        {"the Black king far away", "7k/1P6/8/8/8/8/8/K7 w - - 0 1", true, false},
        {"two squares away, next to the unprotected pawn", "8/2P5/3k4/8/8/8/8/K7 w - - 0 1", false, true},
        {"two squares away, the pawn protected", "8/2P5/1P1k4/8/8/8/8/K7 w - - 0 1", true, true},
        {"next to the promotion square, held once from an unprotected square", "3k4/2P5/QP6/8/8/8/8/1K6 w - - 0 1",
         false, true},
        {"next to the promotion square, held from a protected square", "3k4/2P5/QP6/8/8/8/8/RK6 w - - 0 1", true,
         true},
        {"the promotion square taken", "1n5k/1P6/8/8/8/8/8/K7 w - - 0 1", false, false},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.promotes, CanSeventhRankPawnPromote(p)) << c.what;
        EXPECT_EQ(c.nearKing, HasSeventhRankPawnNearBlackKing(p)) << c.what;
    }
    TChessboard free = PositionFromFen("7k/1P6/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(HasFreeSeventhRankPawn(free));
    TChessboard guarded = PositionFromFen("7k/1P6/8/8/8/8/1r6/7K w - - 0 1"); // the rook on b2 attacks b7
    EXPECT_FALSE(HasFreeSeventhRankPawn(guarded));
}

std::vector<std::string> AttackMoves(const char* fen, const char* piece, const char* target)
{
    TTestRoot root(fen, {8, 9});
    TMove moves[64];
    const int n = CollectBlackPieceMovesToAttackSquare(*root, Sq(piece), Sq(target), moves);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        std::string name;
        for (uint8_t s : {moves[i].from, moves[i].to}) {
            name += static_cast<char>('a' + FileOf(s));
            name += static_cast<char>('1' + RankOf(s));
        }
        names.push_back(name);
    }
    return names;
}

TEST(BlackAttackMoves, ByPieceKind)
{
    using V = std::vector<std::string>;
    // The king two squares from the target: the common neighbours White does not attack; three squares: none.
    V king = AttackMoves("8/8/8/4k3/8/8/8/KR6 b - - 0 1", "e5", "c4");
    std::sort(king.begin(), king.end());
    EXPECT_EQ((V{"e5d4", "e5d5"}), king);
    // With a White rook on the 4th rank d4 is attacked: only d5.
    EXPECT_EQ(V{"e5d5"}, AttackMoves("8/8/8/4k3/7R/8/8/K7 b - - 0 1", "e5", "c4"));
    EXPECT_EQ(V{}, AttackMoves("8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5", "b4"));
    // A pawn on the 7th rank three ranks above an adjacent-file target: the double step when both squares are empty.
    EXPECT_EQ(V{"d7d5"}, AttackMoves("7k/3p4/8/8/8/8/8/K7 b - - 0 1", "d7", "e4"));
    EXPECT_EQ(V{}, AttackMoves("7k/3p4/3P4/8/8/8/8/K7 b - - 0 1", "d7", "e4"));
    // A rook pinned on its file: no crossing move along its rank (the file crossing stays).
    EXPECT_EQ(V{"e5e3"}, AttackMoves("4k3/8/8/4r3/8/8/8/K3R3 b - - 0 1", "e5", "b3"));
    EXPECT_EQ((V{"e5b5", "e5e3"}), AttackMoves("4k3/8/8/4r3/8/8/8/K7 b - - 0 1", "e5", "b3"));
    // A knight between the target and a Black rook on the file: no jump attacks e2 itself, every jump unmasks.
    const V knight = AttackMoves("k3r3/8/8/4n3/8/8/8/K7 b - - 0 1", "e5", "e2");
    EXPECT_EQ(8u, knight.size());
    // From d5 one jump (to c3 or f4) attacks e2 directly; with nothing behind it nothing unmasks.
    V direct = AttackMoves("k7/8/8/3n4/8/8/8/K7 b - - 0 1", "d5", "e2");
    std::sort(direct.begin(), direct.end());
    EXPECT_EQ((V{"d5c3", "d5f4"}), direct);
    // A queen never unmasks.
    const V queen = AttackMoves("k3r3/8/8/4q3/8/8/8/K7 b - - 0 1", "e5", "e2");
    for (const std::string& m : queen)
        EXPECT_NE("e5a5", m);
}

TEST(BlackAttackMoves, AllPiecesAndTheNextMove)
{
    // Toward b1: the knight's jumps to a3 and d2, the rook's crossings b2 and h1.
    TTestRoot root("K6k/8/8/8/2n5/8/7r/8 b - - 0 1", {8, 9});
    TMove moves[64];
    const int all = CollectBlackMovesAttackingSquare(*root, 1, 0, moves, 255);
    EXPECT_EQ(4, all);
    const int withoutRook = CollectBlackMovesAttackingSquare(*root, 1, 0, moves, Sq("h2"));
    EXPECT_EQ(2, withoutRook);
    for (int i = 0; i < withoutRook; ++i)
        EXPECT_EQ(Sq("c4"), moves[i].from);
    // A mating square a7 (White's threat move ends on a6): a Black queen guards it after any reply; a lone king
    // far away never does (the king itself does not count as a guard).
    TTestRoot guard("k7/8/8/8/8/8/7q/K7 b - - 0 1", {8, 9});
    EXPECT_TRUE(CanBlackAttackSquareByMove(*guard, Sq("a7"), Sq("a6")));
    TTestRoot far("7k/8/8/8/8/8/8/K7 b - - 0 1", {8, 9});
    EXPECT_FALSE(CanBlackAttackSquareByMove(*far, Sq("a7"), Sq("a6")));
}

TEST(KingZoneReach, LinesThroughASquare)
{
    // d4: a White bishop on the rank stops its scan (bit 0 clear); the open d-file scores 2.
    EXPECT_EQ(2, RateLinesThroughSquare(PositionFromFen("7k/8/8/8/1B1P4/8/8/K7 w - - 0 1"), 3, 3));
    // A White rook on the a-file edge square of the rank holds it (5), far from the king; the open file adds 2.
    EXPECT_EQ(5 + 2, RateLinesThroughSquare(PositionFromFen("7k/8/8/8/R7/8/8/1K6 w - - 0 1"), 3, 3));
    // A rook on the 7th rank, one rank from the Black king: it reaches the zone along its rank (bit 6).
    const uint8_t seventh = RateLinesThroughSquare(PositionFromFen("7k/R7/8/8/8/8/8/1K6 w - - 0 1"), 3, 6);
    EXPECT_EQ(5 + 2, seventh & 7);
    EXPECT_NE(0, seventh & 64);
    // The d-file held by a rook on d1 that a Black bishop attacks (10 + 32), the open rank 1.
    EXPECT_EQ(1 + 10 + 32, RateLinesThroughSquare(PositionFromFen("7k/8/8/7b/8/8/8/1K1R4 w - - 0 1"), 3, 4));
}

TEST(SeventhRankPawns, PromotedBlackPieces)
{
    // b2-b1=Q, then the queen goes on: two Black moves later the piece on its new square still came from a pawn.
    TTestRoot root("7k/8/8/8/8/8/1p6/6RK b - - 0 1", {40, 41});
    TChessboard& promoted = CopyToChildSlot(*root);
    TMove promotion = MakeMove(Sq("b2"), Sq("b1"), KIND_QUEEN);
    ASSERT_NE(0, promoted.MakeBlackMove(&promotion, false));
    EXPECT_TRUE(IsPieceFromRecentBlackPawn(promoted, Sq("b1")));
    TChessboard& white = CopyToChildSlot(promoted);
    TMove kingMove = MakeMove(Sq("h1"), Sq("h2"));
    ASSERT_NE(0, white.MakeWhiteMove(&kingMove));
    TChessboard& again = CopyToChildSlot(white);
    TMove queenMove = MakeMove(Sq("b1"), Sq("b5"));
    ASSERT_NE(0, again.MakeBlackMove(&queenMove, false));
    EXPECT_TRUE(IsPieceFromRecentBlackPawn(again, Sq("b5")));
    EXPECT_FALSE(IsPieceFromRecentBlackPawn(again, Sq("h8")));
}

} // namespace
