// Position predicates of the heuristics: the Black king's surroundings and flights, moves that bring a piece to
// attack a square, material, capture and exchange tests, and the check tests of one White piece.
#include <gtest/gtest.h>

#include <cstring>

#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "common/test_position.h"

namespace {

// The test ran on the position and left it exactly as it was.
#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

// ---- Black king's surroundings --------------------------------------------------------------------------------

TEST(KingSurroundings, ProtectedWhitePawnNextToBlackKing)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        bool expected;
    } cases[] = {
        {"d4 defended from c3", {{"a1", WK}, {"e5", BK}, {"d4", WP}, {"c3", WP}}, true},
        {"d4 defended from e3", {{"a1", WK}, {"e5", BK}, {"d4", WP}, {"e3", WP}}, true},
        {"d4 alone", {{"a1", WK}, {"e5", BK}, {"d4", WP}}, false},
        {"defender not diagonally below", {{"a1", WK}, {"e5", BK}, {"d4", WP}, {"d3", WP}}, false},
    };
    for (const TCase& c : cases) {
        const TChessboard p = MakePosition(c.pieces);
        EXPECT_EQ(c.expected, IsProtectedWhitePawnNextToBlackKing(p)) << c.what;
        EXPECT_TRUE(IsWhitePawnNextToBlackKing(p)) << c.what;
    }
}

TEST(KingSurroundings, BlackPieceNearKingBoxGrowsWithDistance)
{
    const TChessboard near = MakePosition({{"a1", WK}, {"e5", BK}, {"f6", BN}});
    const TChessboard far = MakePosition({{"a1", WK}, {"e5", BK}, {"g7", BN}});
    const TChessboard alone = MakePosition({{"a1", WK}, {"e5", BK}});
    EXPECT_TRUE(HasBlackPieceNearBlackKing(near, 0));
    EXPECT_FALSE(HasBlackPieceNearBlackKing(far, 0));
    EXPECT_TRUE(HasBlackPieceNearBlackKing(far, 1));
    EXPECT_FALSE(HasBlackPieceNearBlackKing(alone, 3));
}

TEST(KingSurroundings, WhitePieceReachesFlightSquare)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        const char* piece;
        bool expected;
    } cases[] = {
        {"rook a1 reaches d5 over the corner d1", {{"h3", WK}, {"e6", BK}, {"a1", WR}}, "a1", true},
        {"rook a1 shut in by its own pawns", {{"h3", WK}, {"e6", BK}, {"a1", WR}, {"b1", WP}, {"a2", WP}}, "a1", false},
        {"castling puts the rook on f1 aiming at f5", {{"e1", WK}, {"h1", WR}, {"f6", BK}}, "e1", true},
        {"castling blocked by a piece on f4", {{"e1", WK}, {"h1", WR}, {"f6", BK}, {"f4", BP}}, "e1", false},
        {"queen shut in by White pieces", {{"a2", WK}, {"h8", BK}, {"a1", WQ}, {"b1", WP}, {"b2", WP}}, "a1", false},
        {"knight jump next to a flight", {{"a1", WK}, {"e8", BK}, {"b4", WN}}, "b4", true},
        {"empty square", {{"a1", WK}, {"e8", BK}}, "c3", false},
        {"black piece", {{"a1", WK}, {"e8", BK}, {"c3", BN}}, "c3", false},
    };
    for (const TCase& c : cases) {
        TChessboard p = MakePosition(c.pieces);
        const TChessboard before = p;
        EXPECT_EQ(c.expected, CanWhitePieceReachBlackKingFlight(p, Sq(c.piece))) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(KingSurroundings, SmallHelpers)
{
    const TChessboard p = MakePosition({{"a1", WK}, {"e5", BK}, {"e8", BR}, {"h8", BQ}, {"a8", BB}});
    EXPECT_FALSE(IsBlackRookOrQueenOnRay(p.m_board, 0, 0, -1, 0)); // leaves the board at once
    EXPECT_TRUE(IsBlackRookOrQueenOnRay(p.m_board, 4, 5, 0, 1));
    EXPECT_TRUE(IsBlackBishopOrQueenOnRay(p.m_board, 5, 5, 1, 1));
    EXPECT_FALSE(IsBlackBishopOrQueenOnRay(p.m_board, 4, 6, 0, 1)); // a rook
    const uint8_t inner[8] = {1, 1, 2, 3, 4, 5, 6, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(inner[i], ClampToInnerLine(i));
    EXPECT_TRUE(IsOnMainDiagonal(Sq("a8")));
    EXPECT_TRUE(IsOnMainDiagonal(Sq("h8")));
    EXPECT_TRUE(IsOnMainDiagonal(Sq("e4")));
    EXPECT_FALSE(IsOnMainDiagonal(Sq("b1")));
    EXPECT_TRUE(IsStrictlyBetweenOnBothAxes(3, 3, 1, 5, 5, 1));
    EXPECT_FALSE(IsStrictlyBetweenOnBothAxes(3, 1, 1, 5, 5, 1));
}

// ---- Flights -------------------------------------------------------------------------------------------------------

TEST(KingFlights, Counts)
{
    EXPECT_EQ(0, CountBlackKingFlightSquares(MakePosition({{"a1", WK}, {"h8", BK}, {"f7", WQ}})));
    // Corner: an undefended White piece next to the king is a flight.
    EXPECT_EQ(3, CountBlackKingFlightSquares(MakePosition({{"h1", WK}, {"a8", BK}, {"b7", WN}})));
    TChessboard lined = MakePosition({{"a1", WK}, {"e8", BK}, {"a8", WR}}); // check along the 8th rank
    EXPECT_EQ(4, CountBlackKingFlightSquares(lined));             // d7 e7 f7, and f8 behind the king
    EXPECT_EQ(3, CountBlackKingFlightsFrom(lined, 4, 7));           // the king lifted: f8 is covered
    const TChessboard before = lined;
    EXPECT_EQ(5, CountBlackKingFlightsFromWithoutPiece(lined, 4, 7, Sq("a8"))); // the rook lifted
    EXPECT_UNCHANGED(lined, before);
}

TEST(KingFlights, AfterMoveLiftsTheKing)
{
    // White: Rh1-h8+ along the 8th rank; the square behind the king is covered once the king is lifted.
    TChessboard p = MakePosition({{"a1", WK}, {"d8", BK}, {"h1", WR}, {"a7", WR}}, 3);
    const TChessboard before = p;
    EXPECT_EQ(0, CountBlackKingFlightsAfterMove(p, MakeMove(Sq("h1"), Sq("h8"))));
    TChessboard after = MakePosition({{"a1", WK}, {"d8", BK}, {"h8", WR}, {"a7", WR}}, 2);
    EXPECT_EQ(1, CountBlackKingFlightSquares(after)); // c8 is free while the king shields it
    EXPECT_UNCHANGED(p, before);
}

TEST(KingFlights, ListWritesExactlyTheCount)
{
    TChessboard p = MakePosition({{"a1", WK}, {"h8", BK}, {"f6", WB}});
    p.m_pSearchContext = TSearchContext::Create(&p);
    uint8_t* out = p.m_pSearchContext->m_state.m_byFlightSquares;
    std::memset(out, 0xEE, 8);
    const uint8_t n = ListBlackKingFlightSquares(p);
    EXPECT_EQ(2, n); // g8 and h7 (g7 attacked)
    EXPECT_EQ(Sq("g8"), out[0]);
    EXPECT_EQ(Sq("h7"), out[1]);
    EXPECT_EQ(0xEE, out[2]);
    FreeSearchContext(&p);
}

TEST(KingFlights, MaxAfterReplyWithoutReplyIsZero)
{
    // Stalemate: Black has no legal move.
    TChessboard p = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}}, 2);
    EXPECT_EQ(0, GetMaxBlackKingFlightsAfterReply(p));
    TChessboard free = MakePosition({{"a1", WK}, {"e5", BK}}, 2);
    EXPECT_EQ(8, GetMaxBlackKingFlightsAfterReply(free));
}

TEST(KingFlights, TwoStepEscapeAndBacking)
{
    EXPECT_TRUE(HasBlackKingTwoStepEscape(MakePosition({{"a1", WK}, {"e5", BK}})));
    EXPECT_FALSE(HasBlackKingTwoStepEscape(MakePosition({{"f7", WK}, {"h8", BK}, {"a6", WR}})));
    // A rook behind another piece on the file still backs the square (nothing between is examined).
    const TChessboard p = MakePosition({{"a1", WK}, {"e5", BK}, {"e2", WR}, {"e3", WN}});
    EXPECT_TRUE(IsSquareBackedByWhiteRookOrQueen(p, 4, 3));
    EXPECT_FALSE(IsSquareBackedByWhiteRookOrQueen(p, 4, 5));
}

TEST(KingFlights, BlackPieceReachesWhiteKingArea)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        const char* square;
        bool expected;
    } cases[] = {
        {"knight three files and ranks away", {{"a1", WK}, {"h8", BK}, {"d4", BN}}, "d4", false},
        {"knight three files, two ranks", {{"a1", WK}, {"h8", BK}, {"d3", BN}}, "d3", true},
        {"kings two apart", {{"a1", WK}, {"c3", BK}}, "c3", true},
        {"kings three apart", {{"a1", WK}, {"d4", BK}}, "d4", false},
        {"rook on the next rank walking in", {{"a1", WK}, {"h8", BK}, {"h2", BR}}, "h2", true},
        {"rook blocked", {{"a1", WK}, {"h8", BK}, {"h2", BR}, {"e2", BP}}, "h2", false},
        {"bishop diagonal toward the king", {{"a1", WK}, {"h8", BK}, {"g7", BB}}, "g7", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.expected,
                  DoesBlackPieceReachWhiteKingArea(MakePosition(c.pieces), FileOf(Sq(c.square)), RankOf(Sq(c.square))))
            << c.what;
}

// ---- Moves that bring a piece to attack a square ----------------------------------------------------------------

TEST(AttackMoves, Rules)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        const char* target;
        bool any, piece;
    } cases[] = {
        {"pinned knight contributes nothing", {{"e1", WK}, {"e8", BK}, {"e3", WN}, {"e7", BR}}, "d6", false, false},
        {"rook takes the one Black piece between", {{"a1", WK}, {"h8", BK}, {"c1", WR}, {"c4", BN}}, "c6", true, true},
        {"two pieces between", {{"a1", WK}, {"h8", BK}, {"c1", WR}, {"c4", BN}, {"c5", BN}}, "c6", false, false},
        {"bishop shielding a rook on the rank opens it", {{"h1", WK}, {"h8", BK}, {"a4", WR}, {"c4", WB}}, "f4", true, true},
        {"castling or the rook's corner move", {{"e1", WK}, {"h1", WR}, {"a8", BK}}, "f5", true, true},
        {"king step only", {{"e1", WK}, {"a8", BK}}, "e3", true, false},
        {"promotion square itself is not a target", {{"a1", WK}, {"h6", BK}, {"c7", WP}}, "c8", false, false},
        {"promotion sees the target", {{"a1", WK}, {"h6", BK}, {"c7", WP}}, "c5", true, true},
    };
    for (const TCase& c : cases) {
        TChessboard p = MakePosition(c.pieces);
        const TChessboard before = p;
        const int tf = FileOf(Sq(c.target)), tr = RankOf(Sq(c.target));
        EXPECT_EQ(c.any, CanWhiteMoveToAttackSquare(p, tf, tr)) << c.what;
        EXPECT_EQ(c.piece, CanWhitePieceMoveToAttackSquare(p, tf, tr)) << c.what;
        TMove moves[64];
        EXPECT_EQ(c.any, CollectWhiteMovesToAttackSquare(p, tf, tr, moves) > 0) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(AttackMoves, CollectedMovesInOrder)
{
    TChessboard p = MakePosition({{"e1", WK}, {"h1", WR}, {"a8", BK}, {"c7", WP}});
    TMove moves[64];
    // c1: the king's steps next to c1, castling (the rook on f1 sees c1 through the emptied e1), the king's moves
    // off the 1st rank that open the h1 rook (e1d2 again: duplicates stay), then the promotions seeing c1.
    EXPECT_EQ("e1d1 e1d2 e1g1 e1e2 e1d2 e1f2 c7c8q c7c8r",
              MoveNames(moves, CollectWhiteMovesToAttackSquare(p, 2, 0, moves)));
    // c5: the rook over the corner h5 (c1 is blocked by the king), then queen and rook promotions.
    const uint8_t n = CollectWhiteMovesToAttackSquare(p, 2, 4, moves);
    EXPECT_EQ("h1h5 c7c8q c7c8r", MoveNames(moves, n));
}

// ---- Legality and mobility ----------------------------------------------------------------------------------------

TEST(Legality, FiltersAndMobility)
{
    // The Black knight on e7 is pinned by the rook e1; the king may not step onto d8 (bishop a5).
    TChessboard p = MakePosition({{"a1", WK}, {"e8", BK}, {"e7", BN}, {"e2", WR}, {"a5", WB}}, 2);
    TMove moves[256];
    const uint8_t n = static_cast<uint8_t>(p.GenerateAllMoves(moves));
    const uint8_t kept = FilterLegalBlackMoves(p, moves, n);
    for (int i = 0; i < kept; ++i) {
        EXPECT_NE(Sq("e7"), moves[i].from);
        EXPECT_NE(Sq("d8"), moves[i].to);
    }
    EXPECT_EQ(3, kept); // the king's steps d7, f7, f8
    EXPECT_FALSE(CanBlackPieceMoveLegally(p, 4, 6));
    EXPECT_TRUE(BlackHasLegalMove(p));
    EXPECT_TRUE(CanWhitePieceMoveLegally(p, Sq("e2")));
    TChessboard stalemate = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}}, 2);
    EXPECT_FALSE(BlackHasLegalMove(stalemate));
}

TEST(Legality, PieceMoveTo)
{
    const TChessboard p = MakePosition({{"e1", WK}, {"e8", BK}, {"e3", WB}, {"e6", BR}, {"a1", WR}, {"a4", BN}, {"c3", WN}});
    EXPECT_FALSE(CanWhitePieceMoveTo(p, Sq("e1"), Sq("e2"))); // king
    EXPECT_FALSE(CanWhitePieceMoveTo(p, Sq("a1"), Sq("a6")));  // path holds a Black piece
    EXPECT_TRUE(CanWhitePieceMoveTo(p, Sq("a1"), Sq("a4")));   // capture
    EXPECT_FALSE(CanWhitePieceMoveTo(p, Sq("e3"), Sq("d4")));  // pinned bishop leaves the file
    EXPECT_TRUE(CanWhitePieceMoveTo(p, Sq("c3"), Sq("d5")));
    const TChessboard diag = MakePosition({{"a1", WK}, {"h8", BK}, {"c3", WB}, {"f6", BB}});
    EXPECT_TRUE(CanWhitePieceMoveTo(diag, Sq("c3"), Sq("e5")));  // along the pin diagonal
    EXPECT_FALSE(CanWhitePieceMoveTo(diag, Sq("c3"), Sq("b4"))); // off it
}

TEST(Legality, BlackPawnMoveCounts)
{
    EXPECT_EQ(2, CountBlackPawnMovesFrom(MakePosition({{"a1", WK}, {"h8", BK}, {"e7", BP}}, 2), 4, 6));
    EXPECT_EQ(12, CountBlackPawnMovesFrom(MakePosition({{"a8", WK}, {"h8", BK}, {"e2", BP}, {"d1", WN}, {"f1", WB}}, 2),
                                          4, 1));
    TChessboard doubleCheck = MakePosition({{"a1", WK}, {"e8", BK}, {"e1", WR}, {"b5", WB}, {"c7", BP}}, 2);
    ASSERT_EQ(DOUBLE_CHECK, static_cast<uint8_t>(doubleCheck.m_chBlackKingChecker));
    EXPECT_EQ(0, CountBlackPawnMoves(doubleCheck));
}

// ---- Material and capture tests ------------------------------------------------------------------------------------

TEST(MaterialTests, BlackForceGainWithoutLegalMove)
{
    TChessboard mated = MakePosition({{"f6", WK}, {"h8", BK}, {"g7", WQ}}, 3 - 1);
    EXPECT_EQ(0, CanBlackForceMaterialGain(mated, 3, 1, 0, nullptr));
    TChessboard stalemate = MakePosition({{"f7", WK}, {"h8", BK}, {"g6", WQ}}, 2);
    EXPECT_EQ(1, CanBlackForceMaterialGain(stalemate, 3, 1, 0, nullptr));
}

TEST(MaterialTests, WhiteCaptureOnSquare)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        const char* square;
        bool expected;
    } cases[] = {
        {"undefended piece next to the White king while in check", {{"e1", WK}, {"e8", BK}, {"e2", BN}, {"a5", BB}}, "e2", true},
        {"single capturer next to the Black king", {{"a1", WK}, {"e8", BK}, {"d7", BN}, {"d1", WR}}, "d7", false},
        {"two capturers next to the Black king", {{"a1", WK}, {"e8", BK}, {"d7", BN}, {"d1", WR}, {"b5", WB}}, "d7", true},
        {"defended piece", {{"a1", WK}, {"h8", BK}, {"d5", BN}, {"d1", WR}, {"e6", BP}}, "d5", false},
        {"undefended piece far from the king", {{"a1", WK}, {"h8", BK}, {"d5", BN}, {"d1", WR}}, "d5", true},
    };
    for (const TCase& c : cases) {
        TChessboard p = MakePosition(c.pieces);
        const TChessboard before = p;
        EXPECT_EQ(c.expected, CanWhiteCaptureOnSquare(p, FileOf(Sq(c.square)), RankOf(Sq(c.square)))) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(MaterialTests, DiscoveredCheckerOfEnPassant)
{
    // e5xd6 e.p. with the Black king on h5 and a White rook on a5: both pawns leave the 5th rank.
    const TChessboard p = MakePosition({{"a1", WK}, {"h5", BK}, {"a5", WR}, {"e5", WP}, {"d5", BP}});
    EXPECT_EQ(Sq("a5"), GetDiscoveredCheckerOfWhitePawnMove(p, Sq("e5"), Sq("d6")));
    const TChessboard blocked = MakePosition({{"a1", WK}, {"h5", BK}, {"a5", WR}, {"b5", BN}, {"e5", WP}, {"d5", BP}});
    EXPECT_EQ(-1, GetDiscoveredCheckerOfWhitePawnMove(blocked, Sq("e5"), Sq("d6")));
}

TEST(MaterialTests, PromotionThreatValues)
{
    uint8_t out[2];
    // Nothing can take on a8.
    TChessboard free = MakePosition({{"h1", WK}, {"h8", BK}, {"a7", WP}});
    EvaluateWhitePromotionThreat(free, out, 0, 6, 0, 7);
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(8, out[1]);
    // A Black rook takes on a8; the White rook a1 behind the pawn covers a8 once the pawn has left: (1, 5 - 1).
    TChessboard covered = MakePosition({{"h1", WK}, {"h6", BK}, {"a7", WP}, {"d8", BR}, {"a1", WR}});
    EvaluateWhitePromotionThreat(covered, out, 0, 6, 0, 7);
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(4, out[1]); // rook value 5 - 1
}

// ---- Static exchange tests -------------------------------------------------------------------------------------

TEST(ExchangeTests, BestCaptureTarget)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        const char* piece;
        uint8_t expected; // 255: none
    } cases[] = {
        {"empty square", {{"a1", WK}, {"h8", BK}}, "d4", 255},
        {"black piece", {{"a1", WK}, {"h8", BK}, {"d4", BN}}, "d4", 255},
        {"rook wins a defended queen over a loose knight", {{"a1", WK}, {"h8", BK}, {"d1", WR}, {"d5", BQ}, {"e6", BP}, {"g1", BN}}, "d1", Sq("d5")},
        {"queen does not win a defended rook", {{"a1", WK}, {"h8", BK}, {"d1", WQ}, {"d5", BR}, {"e6", BP}}, "d1", 255},
        {"queen wins a loose rook", {{"a1", WK}, {"h8", BK}, {"d1", WQ}, {"d5", BR}}, "d1", Sq("d5")},
        {"bishop next to the king, queen alone", {{"a1", WK}, {"g8", BK}, {"f7", BB}, {"c4", WQ}}, "c4", 255},
        {"pawn attacks it too", {{"a1", WK}, {"g8", BK}, {"f7", BB}, {"e6", WP}}, "e6", Sq("f7")},
        {"the king is never a target", {{"a1", WK}, {"g8", BK}, {"c4", WB}}, "c4", 255},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.expected, FindBestCaptureTargetForWhitePiece(MakePosition(c.pieces), Sq(c.piece))) << c.what;
    TChessboard sweeping = MakePosition({{"a1", WK}, {"h8", BK}, {"c4", WB}, {"e6", BN}});
    EXPECT_EQ(Sq("e6"), FindBestCaptureTargetForWhitePiece(sweeping, Sq("c4")));
    sweeping.m_dwSpecialHeuristics = 0x2; // SH_SWEEPINGWHITEROOK: only rooks count as attackers
    EXPECT_EQ(255, FindBestCaptureTargetForWhitePiece(sweeping, Sq("c4")));
}

TEST(ExchangeTests, BlackCapturesOfficersAndInPlaceMovesRestore)
{
    TChessboard p = MakePosition({{"a1", WK}, {"h8", BK}, {"g7", WB}, {"b7", WP}, {"c8", BN}, {"h2", WR}});
    const TChessboard before = p;
    EXPECT_TRUE(CanBlackCaptureWhiteOfficer(p)); // the king takes g7
    EXPECT_FALSE(CanBlackCaptureWhiteOfficerExcept(p, Sq("g7")));
    // b7xc8=Q: the new queen is not counted, g7 still is.
    EXPECT_TRUE(CanBlackCaptureWhiteOfficerAfterMove(p, Sq("b7"), Sq("c8")));
    EXPECT_UNCHANGED(p, before);
    // A Black knight arriving on d6 is not attacked; on h5 the rook wins it (no defender, the king far).
    EXPECT_FALSE(CanWhiteWinPieceAfterMove(p, 3, 5, Sq("c8"), Sq("d6")));
    EXPECT_TRUE(CanWhiteWinPieceAfterMove(p, 7, 4, Sq("c8"), Sq("h5")));
    EXPECT_UNCHANGED(p, before);
    // Double check: only the king's captures count, with its square emptied.
    TChessboard twice = MakePosition({{"a1", WK}, {"e8", BK}, {"e1", WR}, {"b5", WB}, {"d8", WN}}, 2);
    ASSERT_EQ(DOUBLE_CHECK, static_cast<uint8_t>(twice.m_chBlackKingChecker));
    EXPECT_TRUE(CanBlackCaptureWhiteOfficer(twice)); // Kxd8
}

// ---- Check tests of one White piece ------------------------------------------------------------------------------

TEST(PieceCheckTests, CheckOrUncover)
{
    struct TCase {
        const char* what;
        TPieceList pieces;
        const char* piece;
        bool expected;
    } cases[] = {
        {"castling checks along the f-file", {{"e1", WK}, {"h1", WR}, {"f6", BK}}, "e1", true},
        {"castling check blocked on f4", {{"e1", WK}, {"h1", WR}, {"f6", BK}, {"f4", BP}}, "e1", false},
        {"bishop behind a knight on the diagonal", {{"h1", WK}, {"h8", BK}, {"a1", WB}, {"c3", WN}}, "a1", true},
        {"rook behind a pawn that can capture", {{"h1", WK}, {"e8", BK}, {"e1", WR}, {"e4", WP}, {"d5", BN}}, "e1", true},
        {"rook behind a pawn with nothing to capture", {{"h1", WK}, {"e8", BK}, {"e1", WR}, {"e4", WP}}, "e1", false},
        {"rook behind the White king", {{"e2", WK}, {"e8", BK}, {"e1", WR}, {"b6", BP}}, "e1", true},
    };
    for (const TCase& c : cases) {
        TTestRoot rooted(MakePosition(c.pieces));
        TChessboard& p = rooted.m_position;
        const TChessboard before = p;
        EXPECT_EQ(c.expected, CanWhitePieceCheckOrUncover(p, Sq(c.piece))) << c.what;
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(PieceCheckTests, UnattackedCheckAndBlackPass)
{
    // Ra5-a8+ lands on a square that the rook itself screened from the Black rook a1; Ra5-e5+ on a square the
    // pawn d6 covers.
    TChessboard screened = MakePosition({{"h2", WK}, {"e8", BK}, {"a5", WR}, {"a1", BR}, {"d6", BP}});
    EXPECT_FALSE(HasWhitePieceUnattackedCheck(screened, Sq("a5")));
    TChessboard open = MakePosition({{"h2", WK}, {"e8", BK}, {"a5", WR}, {"d6", BP}});
    EXPECT_TRUE(HasWhitePieceUnattackedCheck(open, Sq("a5")));
    // Black to move and not in check: Black passes and White is asked.
    TChessboard blackToMove = MakePosition({{"h2", WK}, {"e8", BK}, {"a5", WR}, {"d6", BP}}, 2);
    EXPECT_TRUE(HasWhitePieceUnattackedCheck(blackToMove, Sq("a5")));
    EXPECT_TRUE(CanWhitePieceCheckOrUncover(blackToMove, Sq("a5")));
}

} // namespace
