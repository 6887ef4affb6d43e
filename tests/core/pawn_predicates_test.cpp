// Pawn and promotion predicates of the heuristics: stopping a pawn, promotion races, pawn counts and mobility,
// one-colour tests, promotion move adders, battery moves, safe promotions, tracked pieces and set-up tests.
#include <gtest/gtest.h>

#include <cstring>

#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "common/test_position.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

TEST(PawnStop, EdgeCases)
{
    // Front square occupied: stopped at once.
    TChessboard blocked = MakePosition({{"a1", WK}, {"h8", BK}, {"c7", WP}, {"c8", BN}}, 2);
    EXPECT_EQ(1, CanBlackStopAdvancedPawn(blocked, Sq("c7")));
    // Pawns on both sides: not stopped unless Black takes the pawn itself.
    TChessboard chain = MakePosition({{"a1", WK}, {"h1", BK}, {"b6", WP}, {"c6", WP}, {"d6", WP}}, 2);
    EXPECT_EQ(0, CanBlackStopAdvancedPawn(chain, Sq("c6")));
    // Two plies left: no check-then-reach.
    TChessboard two = MakePosition({{"a1", WK}, {"h8", BK}, {"d1", BQ}}, 2);
    EXPECT_FALSE(CanBlackCheckThenReachSquare(two, Sq("c8")));
    // A pawn without a legal advance.
    TChessboard stuck = MakePosition({{"a1", WK}, {"h8", BK}, {"c6", WP}, {"c7", BN}}, 3);
    EXPECT_TRUE(CanBlackStopEveryPawnAdvance(stuck, Sq("c6")));
}

TEST(PromotionRace, FreePawnMoves)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        int plies;
        uint8_t expected;
    } cases[] = {
        {"7th rank, free square", {{"a1", WK}, {"h1", BK}, {"c7", WP}}, 3, 1},
        {"5th rank, free path, no Black slider", {{"a1", WK}, {"h1", BK}, {"c5", WP}}, 3, 3},
        {"6th rank", {{"a1", WK}, {"h1", BK}, {"c6", WP}}, 3, 2},
        {"4th rank never counts", {{"a1", WK}, {"h1", BK}, {"c4", WP}}, 3, 255},
        {"Black rook: captures only", {{"a1", WK}, {"h1", BK}, {"c5", WP}, {"h6", BR}}, 3, 255},
        {"Black to move, passes", {{"a1", WK}, {"h1", BK}, {"c5", WP}}, 4, 3},
        {"no plies left, Black to move", {{"a1", WK}, {"h1", BK}, {"c5", WP}}, 0, 255},
        {"no White pawn", {{"a1", WK}, {"h1", BK}}, 3, 255},
    };
    for (const TCase& c : cases) {
        TChessboard p = MakePosition(c.pieces, c.plies);
        const TChessboard before = p;
        EXPECT_EQ(c.expected, GetFreePawnPromotionMoves(p, true)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
    // Black mated: no legal evasion gives 1.
    TChessboard mated = MakePosition({{"f6", WK}, {"h8", BK}, {"g7", WQ}, {"c5", WP}}, 2);
    EXPECT_EQ(1, GetFreePawnPromotionMoves(mated, true));
    // The king capture: two Black officers, or one elsewhere, give 255.
    TChessboard two = MakePosition({{"d4", WK}, {"h8", BK}, {"e5", BN}, {"a8", BB}, {"c5", WP}}, 3);
    EXPECT_EQ(255, GetPromotionMovesAfterKingCapture(two, Sq("e5")));
    TChessboard elsewhere = MakePosition({{"d4", WK}, {"h8", BK}, {"e5", BP}, {"a8", BB}, {"c5", WP}}, 3);
    EXPECT_EQ(255, GetPromotionMovesAfterKingCapture(elsewhere, Sq("e5")));
    TChessboard one = MakePosition({{"d4", WK}, {"h8", BK}, {"e5", BN}, {"c5", WP}}, 3);
    EXPECT_EQ(3, GetPromotionMovesAfterKingCapture(one, Sq("e5")));
}

TEST(PromotionRace, SquareRuleIgnoresWhitePieces)
{
    // Black king far behind the pawn: unstoppable even with a White piece in front of the pawn.
    TChessboard p = MakePosition({{"a1", WK}, {"h1", BK}, {"b4", WP}, {"b6", WN}}, 2);
    EXPECT_TRUE(IsWhitePromotionUnstoppable(p));
    TChessboard near = MakePosition({{"a1", WK}, {"c7", BK}, {"b4", WP}}, 2);
    EXPECT_FALSE(IsWhitePromotionUnstoppable(near));
}

TEST(PawnCounts, CountsAndMobility)
{
    const TChessboard a3 = MakePosition({{"h1", WK}, {"h8", BK}, {"a3", BP}});
    EXPECT_EQ(0, CountBlackPawnsNearPromotion(a3, false));
    EXPECT_EQ(1, CountBlackPawnsNearPromotion(a3, true));
    // King on the 4th rank: ranks 2..5 (the lower bound 2 lowered to 1 = the 2nd rank); on the 5th: 4th..6th.
    const TChessboard box4 = MakePosition({{"h1", WK}, {"e4", BK}, {"e2", WP}, {"d6", WP}});
    EXPECT_EQ(1, CountWhitePawnsInBlackKingBox(box4, 0));
    const TChessboard box5 = MakePosition({{"h1", WK}, {"e5", BK}, {"e3", WP}, {"d6", WP}});
    EXPECT_EQ(1, CountWhitePawnsInBlackKingBox(box5, 0));
    // A blocked pawn whose only White neighbour diagonally in front is the White king.
    const TChessboard kingFront = MakePosition({{"d5", WK}, {"h8", BK}, {"e6", BP}, {"e5", WN}}, 2);
    EXPECT_TRUE(HasMovableBlackPawn(kingFront));
    EXPECT_TRUE(CanSomeBlackPawnCapture(kingFront));
    EXPECT_FALSE(CanBlackPawnCaptureFrom(kingFront, Sq("e6")));
    // Pinned on the file: may push; pinned on a diagonal: only the capture of the pinner.
    const TChessboard file = MakePosition({{"a1", WK}, {"e8", BK}, {"e6", BP}, {"e1", WR}}, 2);
    EXPECT_TRUE(CanBlackPawnMove(file, Sq("e6")));
    const TChessboard diag = MakePosition({{"a1", WK}, {"e8", BK}, {"d7", BP}, {"c6", WB}, {"e6", WN}}, 2);
    EXPECT_EQ(1, CountBlackPawnMovesFrom(diag, 3, 6)); // takes c6, not e6, no push
}

TEST(PawnCounts, EnPassantOnlyRightAfterTheDoubleStep)
{
    // d4 can neither push (d3 held) nor capture: only d4xe3 e.p. right after e2-e4.
    const TChessboard root = MakePosition({{"a1", WK}, {"h8", BK}, {"d4", BP}, {"e2", WP}, {"d3", WN}});
    const TChessboard after = PlayText(root, "e2e4");
    EXPECT_TRUE(CanBlackPawnMove(after, Sq("d4")));
    const TChessboard single = MakePosition({{"a1", WK}, {"h8", BK}, {"d4", BP}, {"e4", WP}, {"d3", WN}}, 2);
    EXPECT_FALSE(CanBlackPawnMove(single, Sq("d4")));
}

TEST(OneColour, KnightApproachAndPawns)
{
    uint8_t pairs[4];
    ASSERT_EQ(1, GetKnightApproachSquares(Sq("c1"), Sq("a1"), pairs));
    EXPECT_EQ(Sq("a2"), Square(pairs[0], pairs[1]));
    EXPECT_EQ(2, GetKnightApproachSquares(Sq("e3"), Sq("e5"), pairs)); // d5 f5
    EXPECT_EQ(1, GetKnightApproachSquares(Sq("f3"), Sq("e5"), pairs)); // a check: only d4
    EXPECT_EQ(0, GetKnightApproachSquares(Sq("a1"), Sq("h8"), pairs));
    EXPECT_TRUE(AreBlackPawnsOffSquareColour(MakePosition({{"a1", WK}, {"h8", BK}}), 0));
    EXPECT_TRUE(AreBlackPawnsOffSquareColour(MakePosition({{"a1", WK}, {"h8", BK}}), 1));
    // A White pawn on colour 0 on the 4th rank passes; on the 6th it fails; off the colour it fails.
    EXPECT_TRUE(AreBlackPawnsOffSquareColour(MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WP}}), 0));
    EXPECT_FALSE(AreBlackPawnsOffSquareColour(MakePosition({{"a1", WK}, {"h8", BK}, {"d6", WP}}), 0));
    EXPECT_FALSE(AreBlackPawnsOffSquareColour(MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WP}}), 1));
    EXPECT_EQ(1, CanBlackBishopBeIgnored(MakePosition({{"a1", WK}, {"h8", BK}, {"f6", BB}}), Sq("f6")));
    EXPECT_FALSE(AreKnightApproachSquaresCovered(MakePosition({{"a1", WK}, {"h8", BK}, {"b4", WN}})));
}

TEST(PromotionAdders, Rules)
{
    TMove moves[64];
    // Double check: nothing added.
    TChessboard twice = MakePosition({{"e1", WK}, {"h8", BK}, {"e8", BR}, {"b4", BB}, {"c7", WP}});
    ASSERT_EQ(DOUBLE_CHECK, static_cast<uint8_t>(twice.m_chWhiteKingChecker));
    EXPECT_EQ(0, AddWhitePromotionMoves(twice, 0, moves));
    // Check along the 8th rank: the push between king and rook, and the capture of the rook.
    TChessboard rank = MakePosition({{"a8", WK}, {"h1", BK}, {"g8", BR}, {"c7", WP}, {"f7", WP}});
    EXPECT_EQ("c7c8q f7f8q f7g8q", MoveNames(moves, AddWhitePromotionMoves(rank, 0, moves)));
    // A Black queen with two moves (c8, and taking c7) covers c8 and b8: both dropped; with e7 open it has more.
    TChessboard trapped = MakePosition({{"a1", WK}, {"e8", BK}, {"c7", WP}, {"d8", BQ}, {"b8", BN}, {"d7", BP}, {"e7", BP}});
    EXPECT_EQ("c7d8q", MoveNames(moves, AddWhitePromotionMoves(trapped, 0, moves)));
    TChessboard freeQueen = MakePosition({{"a1", WK}, {"e8", BK}, {"c7", WP}, {"d8", BQ}, {"b8", BN}, {"d7", BP}});
    EXPECT_EQ("c7c8q c7b8q c7d8q", MoveNames(moves, AddWhitePromotionMoves(freeQueen, 0, moves)));
    // A move already listed is not added again.
    moves[0] = MakeMove(Sq("c7"), Sq("c8"), KIND_QUEEN);
    EXPECT_EQ(3, AddWhitePromotionMoves(freeQueen, 1, moves));
}

TEST(PromotionAdders, SixthRankPush)
{
    TMove moves[64];
    // Black king on the 8th rank two squares from c8: c6-c7 threatens c8=Q+.
    TChessboard p = MakePosition({{"a1", WK}, {"e8", BK}, {"c6", WP}});
    const TChessboard before = p;
    EXPECT_EQ("c6c7", MoveNames(moves, AddWhiteSixthRankPawnMoves(p, 0, moves)));
    EXPECT_UNCHANGED(p, before);
    EXPECT_EQ(1, AddWhiteSixthRankPawnMoves(p, 1, moves)); // already listed
    // A Black rook able to take on c8.
    TChessboard rook = MakePosition({{"h1", WK}, {"e8", BK}, {"c6", WP}, {"a8", BR}});
    EXPECT_EQ(0, AddWhiteSixthRankPawnMoves(rook, 0, moves));
    // While White is in check no push is tried.
    TChessboard check = MakePosition({{"a1", WK}, {"e8", BK}, {"c6", WP}, {"h1", BR}});
    EXPECT_EQ(0, AddWhiteSixthRankPawnMoves(check, 0, moves));
}

TEST(Battery, RearPieceMoves)
{
    TMove moves[64];
    TChessboard p = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", WN}, {"c3", BB}});
    EXPECT_EQ("a1a3 a1a2", MoveNames(moves, AddBatteryRearPieceMoves(p, 0, moves)));
    TChessboard safe = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", WN}});
    EXPECT_EQ(0, AddBatteryRearPieceMoves(safe, 0, moves));
    TChessboard pin = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", BN}, {"c3", BB}});
    EXPECT_EQ(0, AddBatteryRearPieceMoves(pin, 0, moves));
    TChessboard check = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", WN}, {"c3", BB}, {"h5", BR}});
    EXPECT_EQ(0, AddBatteryRearPieceMoves(check, 0, moves));
}

TEST(Battery, SoleGuardAndSingleReply)
{
    TChessboard guard = MakePosition({{"h8", WK}, {"a8", BK}, {"b2", BP}, {"h1", WR}}, 3);
    EXPECT_TRUE(IsSoleGuardOfBlackPromotion(guard, Sq("h1")));
    TChessboard other = MakePosition({{"h8", WK}, {"a8", BK}, {"b2", BP}, {"h1", WR}, {"g4", WN}}, 3);
    EXPECT_FALSE(IsSoleGuardOfBlackPromotion(other, Sq("g4")));
    TChessboard stalemate = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}}, 2);
    EXPECT_FALSE(HasBlackExactlyOneLegalMove(stalemate));
    TChessboard one = MakePosition({{"f6", WK}, {"h8", BK}, {"g1", WR}}, 2);
    EXPECT_TRUE(HasBlackExactlyOneLegalMove(one)); // Kh7
    TChessboard many = MakePosition({{"a1", WK}, {"h8", BK}}, 2);
    EXPECT_FALSE(HasBlackExactlyOneLegalMove(many));
}

TEST(SafePromotion, ImmediateTest)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        bool expected;
    } cases[] = {
        {"g8 out of reach", {{"a1", WK}, {"e8", BK}, {"g7", WP}}, true},
        {"king next to g8, not covered", {{"a1", WK}, {"f8", BK}, {"g7", WP}}, false},
        {"pinned along the 7th rank", {{"h7", WK}, {"a1", BK}, {"c7", WP}, {"a7", BR}}, false},
        {"check from c8, pawn b7 takes it", {{"a8", WK}, {"h1", BK}, {"b7", WP}, {"c8", BR}}, true},
        {"check from e8: pawn passed over", {{"a8", WK}, {"h1", BK}, {"b7", WP}, {"e8", BR}}, false},
        {"two pawns against one defender", {{"a1", WK}, {"h1", BK}, {"b7", WP}, {"d7", WP}, {"c8", BN}, {"b8", BN}, {"d8", BN}, {"c6", BR}}, true},
        {"two pawns against two defenders", {{"a1", WK}, {"h1", BK}, {"b7", WP}, {"d7", WP}, {"c8", BN}, {"b8", BN}, {"d8", BN}, {"c6", BR}, {"c5", BR}}, false},
    };
    for (const TCase& c : cases) {
        TChessboard p = MakePosition(c.pieces);
        const TChessboard before = p;
        EXPECT_EQ(c.expected, HasSafeImmediatePromotion(p)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
    TChessboard queen = MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WQ}});
    queen.m_wStateFlags |= SF_WHITE_QUEEN_PROMOTED;
    EXPECT_TRUE(HasSafeWhitePromotionOrPromotedQueen(queen));
    // Quick test: a square next to the Black king is refused even when White defends it.
    TChessboard nextToKing = MakePosition({{"a1", WK}, {"d8", BK}, {"c7", WP}, {"c1", WR}});
    EXPECT_FALSE(HasSafeWhitePromotion(nextToKing));
    TChessboard free = MakePosition({{"a1", WK}, {"f6", BK}, {"c7", WP}});
    EXPECT_TRUE(HasSafeWhitePromotion(free));
}

TEST(SafePromotion, BlackMovesAndLiftedPieces)
{
    TChessboard mated = MakePosition({{"f6", WK}, {"h8", BK}, {"g7", WQ}, {"c7", WP}}, 2);
    EXPECT_TRUE(DoAllBlackMovesAllowSafePromotion(mated));
    TChessboard stalemate = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}, {"a2", WP}}, 2);
    EXPECT_FALSE(DoAllBlackMovesAllowSafePromotion(stalemate));
    // The rook a8 alone guards c8: without it the push promotes safely.
    TChessboard p = MakePosition({{"b1", WK}, {"h5", BK}, {"c7", WP}, {"a8", BR}, {"d1", WR}});
    const TChessboard before = p;
    EXPECT_FALSE(HasSafeImmediatePromotion(p));
    EXPECT_TRUE(CanWhiteForcePromotionWithoutPieceAt(p, Sq("a8")));
    EXPECT_FALSE(CanWhiteForcePromotionWithoutPieceAt(p, Sq("d1")));
    EXPECT_EQ(0, std::memcmp(p.m_board, before.m_board, 64));
    EXPECT_EQ(0, std::memcmp(p.m_byPieceCount, before.m_byPieceCount, 10));
    EXPECT_EQ(before.m_chWhiteKingChecker, p.m_chWhiteKingChecker);
}

TEST(TrackedPieces, BreakOutAndExits)
{
    const TChessboard root = MakePosition({{"h1", WK}, {"h8", BK}, {"a5", BN}, {"b7", BP}, {"h6", BB}}, 2);
    EXPECT_TRUE(DidBlackMinorPieceBreakOut(PlayText(root, "a5c6")));  // c6 defended by b7
    EXPECT_FALSE(DidBlackMinorPieceBreakOut(PlayText(root, "a5c4"))); // c4 undefended
    EXPECT_FALSE(DidBlackMinorPieceBreakOut(PlayText(root, "h6f8"))); // f8 on the edge
    const TChessboard k = MakePosition({{"h1", WK}, {"h8", BK}, {"a8", BN}, {"b6", BP}, {"c7", BP}});
    EXPECT_TRUE(AreKnightJumpsOnBlackPiecesOrKing(k, 0, 7, true));
    EXPECT_EQ(1, CountDiagonalExits(k, Sq("a8")));
    EXPECT_EQ(4, CountDiagonalExits(k, Sq("e4")));
}

TEST(SetupTests, Rules)
{
    const uint8_t corner[4][2] = {{0, 1}, {9, 3}, {10, 3}, {27, 7}}; // a1, b2, c2, d4
    for (const auto& c : corner) {
        TChessboard q = MakePosition({{"h1", WK}, {"g3", WB}, {"a5", BP}}, 3); // the Black king comes next
        q.PutPiece(c[0], BK);
        q.RecountPosition(false);
        EXPECT_EQ(c[1], GetKingNearCornerDistance(q)) << int(c[0]);
    }
    TChessboard none = MakePosition({{"a1", WK}, {"h8", BK}});
    const TChessboard before = none;
    EXPECT_EQ(255, RemoveWhiteQueen(none));
    EXPECT_UNCHANGED(none, before);
    EXPECT_EQ(3, CountWhiteAttackedNeighbours(MakePosition({{"h1", WK}, {"h8", BK}}), 7, 0));
    // Pins of an immobile piece.
    EXPECT_FALSE(PinsImmobileBlackPiece(MakePosition({{"h1", WK}, {"h8", BK}, {"f6", BB}, {"c3", WB}}), Sq("c3")));
    EXPECT_TRUE(PinsImmobileBlackPiece(MakePosition({{"h1", WK}, {"h8", BK}, {"f6", BN}, {"c3", WB}}), Sq("c3")));
    EXPECT_FALSE(PinsImmobileBlackPiece(MakePosition({{"a1", WK}, {"h8", BK}, {"h5", BR}, {"h2", WR}}), Sq("h2")));
    EXPECT_TRUE(PinsImmobileBlackPiece(MakePosition({{"a1", WK}, {"h8", BK}, {"h5", BB}, {"h2", WR}}), Sq("h2")));
    EXPECT_EQ(0, IsQueenAgainstRookEnding(MakePosition({{"a1", WK}, {"h8", BK}, {"e1", WQ}, {"a5", BR}, {"b5", BP}})));
    TChessboard sweep = MakePosition({{"a1", WK}, {"h8", BK}, {"b1", WR}, {"a5", BP}}, 13);
    EXPECT_FALSE(IsSweepingWhiteRookPosition(sweep));
}

} // namespace
