// Pawn and promotion predicates of the heuristics: stopping a pawn, promotion races, pawn counts and mobility,
// one-colour tests, promotion move adders, battery moves, safe promotions, tracked pieces and set-up tests.
#include <gtest/gtest.h>

#include <cstring>

#include "core/generation_fixtures.h"
#include "core/rules/search_context.h"
#include "core/test_positions.h"

namespace {

using TPieces = std::initializer_list<std::pair<const char*, uint8_t>>;

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

TEST(PawnStop, EdgeCases)
{
    // Front square occupied: stopped at once.
    TChessboard blocked = MakePosition({{"a1", WK}, {"h8", BK}, {"c7", WP}, {"c8", BN}}, 2);
    EXPECT_EQ(1, blocked.CanBlackStopAdvancedPawn(Sq("c7")));
    // Pawns on both sides: not stopped unless Black takes the pawn itself.
    TChessboard chain = MakePosition({{"a1", WK}, {"h1", BK}, {"b6", WP}, {"c6", WP}, {"d6", WP}}, 2);
    EXPECT_EQ(0, chain.CanBlackStopAdvancedPawn(Sq("c6")));
    // Two plies left: no check-then-reach.
    TChessboard two = MakePosition({{"a1", WK}, {"h8", BK}, {"d1", BQ}}, 2);
    EXPECT_FALSE(two.CanBlackCheckThenReachSquare(Sq("c8")));
    // A pawn without a legal advance.
    TChessboard stuck = MakePosition({{"a1", WK}, {"h8", BK}, {"c6", WP}, {"c7", BN}}, 3);
    EXPECT_TRUE(stuck.CanBlackStopEveryPawnAdvance(Sq("c6")));
}

TEST(PromotionRace, FreePawnMoves)
{
    struct TCase {
        const char* what;
        TPieces pieces;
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
        EXPECT_EQ(c.expected, p.GetFreePawnPromotionMoves(true)) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
    // Black mated: no legal evasion gives 1.
    TChessboard mated = MakePosition({{"f6", WK}, {"h8", BK}, {"g7", WQ}, {"c5", WP}}, 2);
    EXPECT_EQ(1, mated.GetFreePawnPromotionMoves(true));
    // The king capture: two Black officers, or one elsewhere, give 255.
    TChessboard two = MakePosition({{"d4", WK}, {"h8", BK}, {"e5", BN}, {"a8", BB}, {"c5", WP}}, 3);
    EXPECT_EQ(255, two.GetPromotionMovesAfterKingCapture(Sq("e5")));
    TChessboard elsewhere = MakePosition({{"d4", WK}, {"h8", BK}, {"e5", BP}, {"a8", BB}, {"c5", WP}}, 3);
    EXPECT_EQ(255, elsewhere.GetPromotionMovesAfterKingCapture(Sq("e5")));
    TChessboard one = MakePosition({{"d4", WK}, {"h8", BK}, {"e5", BN}, {"c5", WP}}, 3);
    EXPECT_EQ(3, one.GetPromotionMovesAfterKingCapture(Sq("e5")));
}

TEST(PromotionRace, SquareRuleIgnoresWhitePieces)
{
    // Black king far behind the pawn: unstoppable even with a White piece in front of the pawn.
    TChessboard p = MakePosition({{"a1", WK}, {"h1", BK}, {"b4", WP}, {"b6", WN}}, 2);
    EXPECT_TRUE(p.IsWhitePromotionUnstoppable());
    TChessboard near = MakePosition({{"a1", WK}, {"c7", BK}, {"b4", WP}}, 2);
    EXPECT_FALSE(near.IsWhitePromotionUnstoppable());
}

TEST(PawnCounts, CountsAndMobility)
{
    const TChessboard a3 = MakePosition({{"h1", WK}, {"h8", BK}, {"a3", BP}});
    EXPECT_EQ(0, a3.CountBlackPawnsNearPromotion(false));
    EXPECT_EQ(1, a3.CountBlackPawnsNearPromotion(true));
    // King on the 4th rank: ranks 2..5 (the lower bound 2 lowered to 1 = the 2nd rank); on the 5th: 4th..6th.
    const TChessboard box4 = MakePosition({{"h1", WK}, {"e4", BK}, {"e2", WP}, {"d6", WP}});
    EXPECT_EQ(1, box4.CountWhitePawnsInBlackKingBox(0));
    const TChessboard box5 = MakePosition({{"h1", WK}, {"e5", BK}, {"e3", WP}, {"d6", WP}});
    EXPECT_EQ(1, box5.CountWhitePawnsInBlackKingBox(0));
    // A blocked pawn whose only White neighbour diagonally in front is the White king.
    const TChessboard kingFront = MakePosition({{"d5", WK}, {"h8", BK}, {"e6", BP}, {"e5", WN}}, 2);
    EXPECT_TRUE(kingFront.HasMovableBlackPawn());
    EXPECT_TRUE(kingFront.CanSomeBlackPawnCapture());
    EXPECT_FALSE(kingFront.CanBlackPawnCaptureFrom(Sq("e6")));
    // Pinned on the file: may push; pinned on a diagonal: only the capture of the pinner.
    const TChessboard file = MakePosition({{"a1", WK}, {"e8", BK}, {"e6", BP}, {"e1", WR}}, 2);
    EXPECT_TRUE(file.CanBlackPawnMove(Sq("e6")));
    const TChessboard diag = MakePosition({{"a1", WK}, {"e8", BK}, {"d7", BP}, {"c6", WB}, {"e6", WN}}, 2);
    EXPECT_EQ(1, diag.CountBlackPawnMovesFrom(3, 6)); // takes c6, not e6, no push
}

TEST(PawnCounts, EnPassantOnlyRightAfterTheDoubleStep)
{
    // d4 can neither push (d3 held) nor capture: only d4xe3 e.p. right after e2-e4.
    const TChessboard root = MakePosition({{"a1", WK}, {"h8", BK}, {"d4", BP}, {"e2", WP}, {"d3", WN}});
    const TChessboard after = PlayText(root, "e2e4");
    EXPECT_TRUE(after.CanBlackPawnMove(Sq("d4")));
    const TChessboard single = MakePosition({{"a1", WK}, {"h8", BK}, {"d4", BP}, {"e4", WP}, {"d3", WN}}, 2);
    EXPECT_FALSE(single.CanBlackPawnMove(Sq("d4")));
}

TEST(OneColour, KnightApproachAndPawns)
{
    uint8_t pairs[4];
    ASSERT_EQ(1, GetKnightApproachSquares(Sq("c1"), Sq("a1"), pairs));
    EXPECT_EQ(Sq("a2"), Square(pairs[0], pairs[1]));
    EXPECT_EQ(2, GetKnightApproachSquares(Sq("e3"), Sq("e5"), pairs)); // d5 f5
    EXPECT_EQ(1, GetKnightApproachSquares(Sq("f3"), Sq("e5"), pairs)); // a check: only d4
    EXPECT_EQ(0, GetKnightApproachSquares(Sq("a1"), Sq("h8"), pairs));
    EXPECT_TRUE(MakePosition({{"a1", WK}, {"h8", BK}}).AreBlackPawnsOffSquareColour(0));
    EXPECT_TRUE(MakePosition({{"a1", WK}, {"h8", BK}}).AreBlackPawnsOffSquareColour(1));
    // A White pawn on colour 0 on the 4th rank passes; on the 6th it fails; off the colour it fails.
    EXPECT_TRUE(MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WP}}).AreBlackPawnsOffSquareColour(0));
    EXPECT_FALSE(MakePosition({{"a1", WK}, {"h8", BK}, {"d6", WP}}).AreBlackPawnsOffSquareColour(0));
    EXPECT_FALSE(MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WP}}).AreBlackPawnsOffSquareColour(1));
    EXPECT_EQ(1, MakePosition({{"a1", WK}, {"h8", BK}, {"f6", BB}}).CanBlackBishopBeIgnored(Sq("f6")));
    EXPECT_FALSE(MakePosition({{"a1", WK}, {"h8", BK}, {"b4", WN}}).AreKnightApproachSquaresCovered());
}

TEST(PromotionAdders, Rules)
{
    TMove moves[64];
    // Double check: nothing added.
    TChessboard twice = MakePosition({{"e1", WK}, {"h8", BK}, {"e8", BR}, {"b4", BB}, {"c7", WP}});
    ASSERT_EQ(DOUBLE_CHECK, static_cast<uint8_t>(twice.m_chWhiteKingChecker));
    EXPECT_EQ(0, twice.AddWhitePromotionMoves(0, moves));
    // Check along the 8th rank: the push between king and rook, and the capture of the rook.
    TChessboard rank = MakePosition({{"a8", WK}, {"h1", BK}, {"g8", BR}, {"c7", WP}, {"f7", WP}});
    EXPECT_EQ("c7c8q f7f8q f7g8q", MoveNames(moves, rank.AddWhitePromotionMoves(0, moves)));
    // A Black queen with two moves (c8, and taking c7) covers c8 and b8: both dropped; with e7 open it has more.
    TChessboard trapped = MakePosition({{"a1", WK}, {"e8", BK}, {"c7", WP}, {"d8", BQ}, {"b8", BN}, {"d7", BP}, {"e7", BP}});
    EXPECT_EQ("c7d8q", MoveNames(moves, trapped.AddWhitePromotionMoves(0, moves)));
    TChessboard freeQueen = MakePosition({{"a1", WK}, {"e8", BK}, {"c7", WP}, {"d8", BQ}, {"b8", BN}, {"d7", BP}});
    EXPECT_EQ("c7c8q c7b8q c7d8q", MoveNames(moves, freeQueen.AddWhitePromotionMoves(0, moves)));
    // A move already listed is not added again.
    moves[0] = MakeMove(Sq("c7"), Sq("c8"), KIND_QUEEN);
    EXPECT_EQ(3, freeQueen.AddWhitePromotionMoves(1, moves));
}

TEST(PromotionAdders, SixthRankPush)
{
    TMove moves[64];
    // Black king on the 8th rank two squares from c8: c6-c7 threatens c8=Q+.
    TChessboard p = MakePosition({{"a1", WK}, {"e8", BK}, {"c6", WP}});
    const TChessboard before = p;
    EXPECT_EQ("c6c7", MoveNames(moves, p.AddWhiteSixthRankPawnMoves(0, moves)));
    EXPECT_UNCHANGED(p, before);
    EXPECT_EQ(1, p.AddWhiteSixthRankPawnMoves(1, moves)); // already listed
    // A Black rook able to take on c8.
    TChessboard rook = MakePosition({{"h1", WK}, {"e8", BK}, {"c6", WP}, {"a8", BR}});
    EXPECT_EQ(0, rook.AddWhiteSixthRankPawnMoves(0, moves));
    // While White is in check no push is tried.
    TChessboard check = MakePosition({{"a1", WK}, {"e8", BK}, {"c6", WP}, {"h1", BR}});
    EXPECT_EQ(0, check.AddWhiteSixthRankPawnMoves(0, moves));
}

TEST(Battery, RearPieceMoves)
{
    TMove moves[64];
    TChessboard p = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", WN}, {"c3", BB}});
    EXPECT_EQ("a1a3 a1a2", MoveNames(moves, p.AddBatteryRearPieceMoves(0, moves)));
    TChessboard safe = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", WN}});
    EXPECT_EQ(0, safe.AddBatteryRearPieceMoves(0, moves));
    TChessboard pin = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", BN}, {"c3", BB}});
    EXPECT_EQ(0, pin.AddBatteryRearPieceMoves(0, moves));
    TChessboard check = MakePosition({{"h1", WK}, {"a8", BK}, {"a1", WR}, {"a4", WN}, {"c3", BB}, {"h5", BR}});
    EXPECT_EQ(0, check.AddBatteryRearPieceMoves(0, moves));
}

TEST(Battery, SoleGuardAndSingleReply)
{
    TChessboard guard = MakePosition({{"h8", WK}, {"a8", BK}, {"b2", BP}, {"h1", WR}}, 3);
    EXPECT_TRUE(guard.IsSoleGuardOfBlackPromotion(Sq("h1")));
    TChessboard other = MakePosition({{"h8", WK}, {"a8", BK}, {"b2", BP}, {"h1", WR}, {"g4", WN}}, 3);
    EXPECT_FALSE(other.IsSoleGuardOfBlackPromotion(Sq("g4")));
    TChessboard stalemate = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}}, 2);
    EXPECT_FALSE(stalemate.HasBlackExactlyOneLegalMove());
    TChessboard one = MakePosition({{"f6", WK}, {"h8", BK}, {"g1", WR}}, 2);
    EXPECT_TRUE(one.HasBlackExactlyOneLegalMove()); // Kh7
    TChessboard many = MakePosition({{"a1", WK}, {"h8", BK}}, 2);
    EXPECT_FALSE(many.HasBlackExactlyOneLegalMove());
}

TEST(SafePromotion, ImmediateTest)
{
    struct TCase {
        const char* what;
        TPieces pieces;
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
        EXPECT_EQ(c.expected, p.HasSafeImmediatePromotion()) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
    TChessboard queen = MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WQ}});
    queen.m_wStateFlags |= SF_WHITE_QUEEN_PROMOTED;
    EXPECT_TRUE(queen.HasSafeWhitePromotionOrPromotedQueen());
    // Quick test: a square next to the Black king is refused even when White defends it.
    EXPECT_FALSE(MakePosition({{"a1", WK}, {"d8", BK}, {"c7", WP}, {"c1", WR}}).HasSafeWhitePromotion());
    EXPECT_TRUE(MakePosition({{"a1", WK}, {"f6", BK}, {"c7", WP}}).HasSafeWhitePromotion());
}

TEST(SafePromotion, BlackMovesAndLiftedPieces)
{
    TChessboard mated = MakePosition({{"f6", WK}, {"h8", BK}, {"g7", WQ}, {"c7", WP}}, 2);
    EXPECT_TRUE(mated.DoAllBlackMovesAllowSafePromotion());
    TChessboard stalemate = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}, {"a2", WP}}, 2);
    EXPECT_FALSE(stalemate.DoAllBlackMovesAllowSafePromotion());
    // The rook a8 alone guards c8: without it the push promotes safely.
    TChessboard p = MakePosition({{"b1", WK}, {"h5", BK}, {"c7", WP}, {"a8", BR}, {"d1", WR}});
    const TChessboard before = p;
    EXPECT_FALSE(p.HasSafeImmediatePromotion());
    EXPECT_TRUE(p.CanWhiteForcePromotionWithoutPieceAt(Sq("a8")));
    EXPECT_FALSE(p.CanWhiteForcePromotionWithoutPieceAt(Sq("d1")));
    EXPECT_EQ(0, std::memcmp(p.m_board, before.m_board, 64));
    EXPECT_EQ(0, std::memcmp(p.m_byPieceCount, before.m_byPieceCount, 10));
    EXPECT_EQ(before.m_chWhiteKingChecker, p.m_chWhiteKingChecker);
}

TEST(TrackedPieces, BreakOutAndExits)
{
    const TChessboard root = MakePosition({{"h1", WK}, {"h8", BK}, {"a5", BN}, {"b7", BP}, {"h6", BB}}, 2);
    EXPECT_TRUE(PlayText(root, "a5c6").DidBlackMinorPieceBreakOut());  // c6 defended by b7
    EXPECT_FALSE(PlayText(root, "a5c4").DidBlackMinorPieceBreakOut()); // c4 undefended
    EXPECT_FALSE(PlayText(root, "h6f8").DidBlackMinorPieceBreakOut()); // f8 on the edge
    const TChessboard k = MakePosition({{"h1", WK}, {"h8", BK}, {"a8", BN}, {"b6", BP}, {"c7", BP}});
    EXPECT_TRUE(k.AreKnightJumpsOnBlackPiecesOrKing(0, 7, true));
    EXPECT_EQ(1, k.CountDiagonalExits(Sq("a8")));
    EXPECT_EQ(4, k.CountDiagonalExits(Sq("e4")));
}

TEST(SetupTests, Rules)
{
    const uint8_t corner[4][2] = {{0, 1}, {9, 3}, {10, 3}, {27, 7}}; // a1, b2, c2, d4
    for (const auto& c : corner) {
        TChessboard q = MakePosition({{"h1", WK}, {"g3", WB}, {"a5", BP}}, 3); // the Black king comes next
        q.PutPiece(c[0], BK);
        q.RecountPosition(false);
        EXPECT_EQ(c[1], q.GetKingNearCornerDistance()) << int(c[0]);
    }
    TChessboard none = MakePosition({{"a1", WK}, {"h8", BK}});
    const TChessboard before = none;
    EXPECT_EQ(255, none.RemoveWhiteQueen());
    EXPECT_UNCHANGED(none, before);
    EXPECT_EQ(3, MakePosition({{"h1", WK}, {"h8", BK}}).CountWhiteAttackedNeighbours(7, 0));
    // Pins of an immobile piece.
    EXPECT_FALSE(MakePosition({{"h1", WK}, {"h8", BK}, {"f6", BB}, {"c3", WB}}).PinsImmobileBlackPiece(Sq("c3")));
    EXPECT_TRUE(MakePosition({{"h1", WK}, {"h8", BK}, {"f6", BN}, {"c3", WB}}).PinsImmobileBlackPiece(Sq("c3")));
    EXPECT_FALSE(MakePosition({{"a1", WK}, {"h8", BK}, {"h5", BR}, {"h2", WR}}).PinsImmobileBlackPiece(Sq("h2")));
    EXPECT_TRUE(MakePosition({{"a1", WK}, {"h8", BK}, {"h5", BB}, {"h2", WR}}).PinsImmobileBlackPiece(Sq("h2")));
    EXPECT_EQ(0, MakePosition({{"a1", WK}, {"h8", BK}, {"e1", WQ}, {"a5", BR}, {"b5", BP}}).IsQueenAgainstRookEnding());
    TChessboard sweep = MakePosition({{"a1", WK}, {"h8", BK}, {"b1", WR}, {"a5", BP}}, 13);
    EXPECT_FALSE(sweep.IsSweepingWhiteRookPosition());
}

} // namespace
