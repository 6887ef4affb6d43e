// Small position tests of the heuristics, pawn-race tests and the legality, mobility and reply tests.
#include <gtest/gtest.h>

#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "common/test_position.h"

namespace {

bool SameRecord(const TChessboard& a, const TChessboard& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Small position tests ---------------------------------------------------------------------------------------

TEST(HeuristicPositionTests, MaterialAndQueenMobility)
{
    TChessboard p = MakePosition({{"a1", WK}, {"c8", WN}, {"a8", BQ}, {"a7", BP}, {"b7", BP}, {"h5", BK}}, 2);
    const uint8_t squares[] = {Sq("d4"), 200, Sq("a8")};
    EXPECT_TRUE(HasPieceValuedBelow(p, 1, squares, 1)); // an empty square is worth 0
    EXPECT_FALSE(HasPieceValuedBelow(p, 2, squares + 1, 9)); // 200 is skipped, the queen is worth 9
    EXPECT_TRUE(HasPieceValuedBelow(p, 2, squares + 1, 10));

    EXPECT_TRUE(IsBlackQueenNearlyTrapped(p, Sq("a8"))); // b8 and the capture on c8
    TChessboard open = MakePosition({{"a1", WK}, {"a8", BQ}, {"a7", BP}, {"b7", BP}, {"h5", BK}}, 2);
    EXPECT_FALSE(IsBlackQueenNearlyTrapped(open, Sq("a8"))); // the whole 8th rank
    EXPECT_FALSE(IsBlackQueenNearlyTrapped(open, Sq("a7"))); // not a queen
}

TEST(HeuristicPositionTests, XRayAttacks)
{
    // A White rook behind a White knight sees through it; behind a White pawn or a Black piece it does not.
    TChessboard p = MakePosition({{"a1", WK}, {"d1", WR}, {"d3", WN}, {"h8", BK}, {"h1", WR}, {"h2", WP}}, 1);
    EXPECT_TRUE(IsSquareAttackedByWhiteXRay(p, 3, 5));  // d6 through the knight
    EXPECT_FALSE(p.IsSquareAttackedByWhite(3, 5));
    EXPECT_FALSE(IsSquareAttackedByWhiteXRay(p, 7, 4)); // h5 behind the pawn h2
    // Two White pieces between: the tracked-piece walk allows one, the scan any number.
    TChessboard two = MakePosition({{"a1", WK}, {"d1", WR}, {"d2", WN}, {"d3", WB}, {"h8", BK}}, 1);
    ASSERT_TRUE(two.m_bPieceSquaresValid);
    EXPECT_FALSE(IsSquareAttackedByWhiteXRay(two, 3, 5));
    two.m_bPieceSquaresValid = 0;
    EXPECT_TRUE(IsSquareAttackedByWhiteXRay(two, 3, 5));
}

TEST(HeuristicPositionTests, PinnedPieces)
{
    // Bishop d1 pinned along the 1st rank, knight f2 along the diagonal, pawn e2 on the king's file: only the
    // officers are listed; a rook moving along its pin line is free.
    TChessboard p = MakePosition({{"e1", WK}, {"d1", WB}, {"a1", BR}, {"f2", WN}, {"h4", BB}, {"e2", WP}, {"e8", BR},
                                  {"g1", WR}, {"h1", BQ}, {"a8", BK}},
                                 1);
    for (bool lists : {true, false}) {
        TChessboard q = p;
        q.m_bPieceSquaresValid = lists;
        TSquareList pinned;
        pinned.Clear();
        ListPinnedWhiteOfficers(q, pinned);
        EXPECT_EQ(pinned.m_byCount, 2) << lists;
        EXPECT_TRUE(pinned.Contains(Sq("d1")));
        EXPECT_TRUE(pinned.Contains(Sq("f2")));
    }

    // Black: a knight pinned by a White rook cannot move; a pawn on the king's file may still advance.
    TChessboard b = MakePosition({{"a1", WK}, {"e1", WR}, {"e8", BK}, {"e6", BN}, {"b5", WB}, {"d7", BP}, {"h8", WQ},
                                  {"g8", BR}},
                                 2);
    EXPECT_TRUE(IsPinnedImmobileToBlackKing(b, 4, 5));  // e6 knight
    EXPECT_TRUE(IsPinnedImmobileToBlackKing(b, 3, 6));  // d7 pawn pinned on the diagonal by b5
    EXPECT_FALSE(IsPinnedImmobileToBlackKing(b, 6, 7)); // g8 rook moves along the rank
}

TEST(HeuristicPositionTests, PinnedBlackPawnOnTheKingsFile)
{
    TChessboard p = MakePosition({{"a1", WK}, {"e1", WR}, {"e8", BK}, {"e6", BP}}, 2);
    EXPECT_FALSE(IsPinnedImmobileToBlackKing(p, 4, 5)); // e5 is empty: it advances along the pin line
    TChessboard blocked = MakePosition({{"a1", WK}, {"e5", WR}, {"e8", BK}, {"e6", BP}}, 2);
    EXPECT_TRUE(IsPinnedImmobileToBlackKing(blocked, 4, 5));
}

TEST(HeuristicPositionTests, BishopColours)
{
    TChessboard both = MakePosition({{"a1", WK}, {"c1", WB}, {"f1", WB}, {"h8", BK}}, 1);
    EXPECT_TRUE(both.WhiteHasBishopsOnBothColours());
    EXPECT_FALSE(both.WhiteBishopsOnSameColour());
    both.m_bPieceSquaresValid = 0;
    EXPECT_TRUE(both.WhiteHasBishopsOnBothColours());
    TChessboard same = MakePosition({{"a1", WK}, {"c1", WB}, {"e3", WB}, {"h8", BK}}, 1);
    EXPECT_FALSE(same.WhiteHasBishopsOnBothColours());
    EXPECT_TRUE(same.WhiteBishopsOnSameColour());
    TChessboard one = MakePosition({{"a1", WK}, {"c1", WB}, {"h8", BK}}, 1);
    EXPECT_FALSE(one.WhiteHasBishopsOnBothColours());
    EXPECT_FALSE(one.WhiteBishopsOnSameColour());
}

TEST(HeuristicPositionTests, DrawnEndings)
{
    struct Case {
        const char* name;
        TChessboard position;
        bool kingPawn; // IsKingPawnEndingDrawn, else IsWrongBishopEndingDrawn
        bool drawn;
    };
    const Case cases[] = {
        {"wrong bishop, king b8", MakePosition({{"e1", WK}, {"c1", WB}, {"a5", WP}, {"b8", BK}}, 1), false, true},
        {"right bishop, king b8", MakePosition({{"e1", WK}, {"b1", WB}, {"a5", WP}, {"b8", BK}}, 1), false, false},
        {"wrong bishop, king far from the corner, White king nearer",
         MakePosition({{"c6", WK}, {"c1", WB}, {"a5", WP}, {"b6", BK}}, 1), false, false},
        {"wrong bishop, king below the pawn", MakePosition({{"e1", WK}, {"c1", WB}, {"a5", WP}, {"b4", BK}}, 1), false,
         false},
        {"rook pawn, king in front", MakePosition({{"e1", WK}, {"h4", WP}, {"g7", BK}}, 1), true, true},
        {"rook pawn, king two files away", MakePosition({{"e1", WK}, {"h4", WP}, {"f7", BK}}, 1), true, false},
        {"king two squares in front of the pawn", MakePosition({{"a1", WK}, {"e4", WP}, {"e6", BK}}, 1), true, true},
        {"pawn on its first step", MakePosition({{"a1", WK}, {"e2", WP}, {"e4", BK}}, 1), true, false},
        {"pawn on the 6th rank", MakePosition({{"a1", WK}, {"e6", WP}, {"d7", BK}}, 1), true, false},
        {"White king in front of the pawn", MakePosition({{"e5", WK}, {"e3", WP}, {"d5", BK}}, 1), true, false},
        {"king far from the pawn", MakePosition({{"a1", WK}, {"e4", WP}, {"h8", BK}}, 1), true, false},
    };
    for (const Case& c : cases) {
        const bool result = c.kingPawn ? c.position.IsKingPawnEndingDrawn() : c.position.IsWrongBishopEndingDrawn();
        EXPECT_EQ(result, c.drawn) << c.name;
    }
}

TEST(HeuristicPositionTests, PawnsTooSlowToPromote)
{
    // Pawn b6 with two White moves left promotes in time; far from the Black king the 2nd-rank pawn is too slow.
    EXPECT_FALSE(MakePosition({{"h1", WK}, {"b6", WP}, {"h8", BK}}, 3).NoWhitePawnCanPromoteInTime());
    EXPECT_TRUE(MakePosition({{"h1", WK}, {"a2", WP}, {"h5", BK}}, 5).NoWhitePawnCanPromoteInTime());
    EXPECT_FALSE(MakePosition({{"h1", WK}, {"a2", WP}, {"h5", BK}}, 9).NoWhitePawnCanPromoteInTime());
    // Near the Black king a pawn may still help to mate.
    EXPECT_FALSE(MakePosition({{"h1", WK}, {"b4", WP}, {"c6", BK}}, 5).NoWhitePawnCanPromoteInTime());
    EXPECT_TRUE(MakePosition({{"h1", WK}, {"h8", BK}}, 5).NoWhitePawnCanPromoteInTime());
}

TEST(HeuristicPositionTests, LiftLoneMinorPiece)
{
    TChessboard p = MakePosition({{"a1", WK}, {"d4", WN}, {"g7", BK}, {"a7", BP}}, 2);
    const TChessboard before = p;
    uint8_t square = 255;
    ASSERT_EQ(p.LiftLoneWhiteMinorPiece(&square), WN);
    EXPECT_EQ(square, Sq("d4"));
    EXPECT_EQ(p.m_board[Sq("d4")], EMPTY);
    EXPECT_EQ(p.m_byPieceCount[PC_WHITE_KNIGHTS], 0);
    p.PutPiece(square, WN);
    EXPECT_TRUE(SameRecord(p, before));

    // The bishop shields the Black king from a White rook behind it: it stays.
    TChessboard shield = MakePosition({{"a1", WK}, {"g4", WB}, {"g1", WR}, {"g7", BK}}, 2);
    EXPECT_EQ(shield.LiftLoneWhiteMinorPiece(&square), 0);
    EXPECT_EQ(shield.m_board[Sq("g4")], WB);
    // Behind it on the file is a bishop, which does not move along files: it may go.
    TChessboard offLine = MakePosition({{"a1", WK}, {"g4", WB}, {"g1", WQ}, {"g7", BK}}, 2);
    offLine.PutPiece(Sq("g1"), EMPTY);
    offLine.PutPiece(Sq("g1"), BB);
    offLine.RecountPosition(false);
    EXPECT_EQ(offLine.LiftLoneWhiteMinorPiece(&square), WB);
}

TEST(HeuristicPositionTests, CaptureTestsAfterBlacksMove)
{
    // The only Black attacker of d4 is the pawn e5, which nothing defends.
    TChessboard p = MakePosition({{"a1", WK}, {"d4", WN}, {"e5", BP}, {"h8", BK}}, 1);
    EXPECT_EQ(GetLoneUndefendedBlackPawnAttacker(p, Sq("d4")), Sq("e5"));
    p.PutPiece(Sq("f6"), BP);
    EXPECT_EQ(GetLoneUndefendedBlackPawnAttacker(p, Sq("d4")), 0);

    // Black's rook has just checked from b1: the White king a1 cannot take it (defended by the knight d2), the
    // rook f1 can.
    TTestRoot line(MakePosition({{"a1", WK}, {"f1", WR}, {"b5", BR}, {"d2", BN}, {"h8", BK}}, 6));
    TChessboard& root = *line;
    TChessboard* child = ChildSlot(root);
    *child = root;
    child->m_pParent = &root;
    TMove check = MakeMove(Sq("b5"), Sq("b1"));
    ASSERT_EQ(child->MakeBlackMove(&check, false), 1);
    EXPECT_TRUE(CanWhiteCaptureCheckingPiece(*child));
    child->m_board[Sq("f1")] = EMPTY; // without the rook only the king is left, and b1 is defended
    child->m_byPieceCount[PC_WHITE_ROOKS] = 0;
    child->m_bPieceSquaresValid = 0;
    EXPECT_FALSE(CanWhiteCaptureCheckingPiece(*child));
}

TEST(HeuristicPositionTests, CaptureOfAPinnedWhitePiece)
{
    // The White knight e2 is pinned by the rook e8; Black's queen takes it from h5.
    struct Case {
        const char* name;
        TChessboard root;
        bool unanswered;
    };
    const Case cases[] = {
        {"only the king recaptures, the square is covered",
         MakePosition({{"e1", WK}, {"e2", WN}, {"b7", WP}, {"e8", BR}, {"h5", BQ}, {"h8", BK}}, 6), true},
        {"a rook recaptures", MakePosition({{"e1", WK}, {"e2", WN}, {"a2", WR}, {"e8", BR}, {"h5", BQ}, {"h8", BK}}, 6),
         false},
        {"the piece was not pinned",
         MakePosition({{"d1", WK}, {"e2", WN}, {"b7", WP}, {"e8", BR}, {"h5", BQ}, {"h8", BK}}, 6), true},
    };
    for (const Case& c : cases) {
        TTestRoot line(c.root);
        TChessboard* child = ChildSlot(*line);
        *child = *line;
        child->m_pParent = &*line;
        TMove capture = MakeMove(Sq("h5"), Sq("e2"));
        ASSERT_EQ(child->MakeBlackMove(&capture, false), 1) << c.name;
        EXPECT_EQ(IsCaptureOfPinnedWhitePieceUnanswered(*child), c.unanswered) << c.name;
    }
}

// ---- Pawn races ----------------------------------------------------------------------------------------------------

TEST(PawnRaceTests, WhitePawnOnTheSeventh)
{
    EXPECT_FALSE(IsWhitePawnPromotable(MakePosition({{"a1", WK}, {"c7", WP}, {"d6", BK}}, 1), Sq("c7")));
    EXPECT_TRUE(IsWhitePawnPromotable(MakePosition({{"a1", WK}, {"c7", WP}, {"d5", BK}, {"h5", BP}}, 1), Sq("c7")));
    EXPECT_FALSE(IsWhitePawnPromotable(MakePosition({{"a1", WK}, {"c7", WP}, {"a5", BK}, {"h8", BR}}, 1), Sq("c7")));
    // A bishop on a6 pinned to its king still stops the pawn.
    TChessboard pinned = MakePosition({{"a1", WK}, {"c7", WP}, {"a6", BB}, {"a8", BK}, {"a4", WR}}, 1);
    EXPECT_FALSE(IsWhitePawnPromotable(pinned, Sq("c7")));
    EXPECT_FALSE(HasPromotableWhitePawn(pinned));
    EXPECT_TRUE(HasPromotableWhitePawn(MakePosition({{"a1", WK}, {"c7", WP}, {"a3", BK}, {"h1", BR}}, 1)));
}

TEST(PawnRaceTests, BlackPawnOnTheSecond)
{
    // The knight b3 attacks c1 but is pinned by the rook b1 against its king b8.
    TChessboard p = MakePosition({{"b8", WK}, {"b3", WN}, {"b1", BR}, {"c2", BP}, {"h5", BK}}, 2);
    EXPECT_TRUE(IsBlackPawnPromotable(p, Sq("c2")));
    EXPECT_EQ(FindPromotableBlackPawn(p), Sq("c2"));
    TChessboard free = MakePosition({{"h8", WK}, {"b3", WN}, {"c2", BP}, {"h5", BK}}, 2);
    EXPECT_FALSE(IsBlackPawnPromotable(free, Sq("c2")));
    EXPECT_FALSE(IsBlackPawnPromotable(MakePosition({{"d2", WK}, {"c2", BP}, {"h5", BK}}, 2), Sq("c2")));
    // The lowest Black pawn stands on the 3rd rank: 255 whatever the others.
    EXPECT_EQ(FindPromotableBlackPawn(MakePosition({{"h8", WK}, {"c3", BP}, {"h5", BK}}, 2)), 255);
}

TEST(PawnRaceTests, PawnRunsWhenTheKingLeaves)
{
    TChessboard p = MakePosition({{"d2", WK}, {"c2", BP}, {"h5", BK}}, 2);
    const TChessboard before = p;
    EXPECT_TRUE(CanBlackPawnRunWithWhiteKingOn(p, Sq("e4")));
    EXPECT_FALSE(CanBlackPawnRunWithWhiteKingOn(p, Sq("d2")));
    EXPECT_FALSE(CanBlackPawnRunWithWhiteKingOn(p, Sq("b1")));
    EXPECT_TRUE(SameRecord(p, before));
    // A pawn on the 3rd rank runs only when no White move can bring a piece onto its promotion square's lines.
    TChessboard third = MakePosition({{"d3", WK}, {"c3", BP}, {"h5", BK}, {"h3", WR}}, 2);
    EXPECT_FALSE(CanBlackPawnRunWithWhiteKingOn(third, Sq("e5"))); // the rook reaches the c-file or the 1st rank
    TChessboard alone = MakePosition({{"d3", WK}, {"c3", BP}, {"h5", BK}}, 2);
    EXPECT_TRUE(CanBlackPawnRunWithWhiteKingOn(alone, Sq("f5")));
}

TEST(PawnRaceTests, PawnsAhead)
{
    TChessboard p = MakePosition({{"a1", WK}, {"d4", WP}, {"d6", BP}, {"c5", BP}, {"e6", BP}, {"h8", BK}}, 1);
    EXPECT_EQ(CountBlackPawnsAhead(p, 3, 3), 2);
    EXPECT_TRUE(HasBlackPawnAhead(p, 3, 3));
    TChessboard c5 = MakePosition({{"a1", WK}, {"d4", WP}, {"c5", BP}, {"h8", BK}}, 1);
    EXPECT_EQ(CountBlackPawnsAhead(c5, 3, 3), 0);
    EXPECT_TRUE(HasBlackPawnAhead(c5, 3, 3));
    EXPECT_FALSE(HasBlackPawnAhead(c5, 6, 3)); // g4: passed
    EXPECT_EQ(CountBlackPawnsAhead(c5, 3, 6), 0);
    EXPECT_TRUE(c5.HasBlackPawnOnFile(2));
    EXPECT_FALSE(c5.HasBlackPawnOnFile(3));
}

TEST(PawnRaceTests, KingEscortingItsPawn)
{
    EXPECT_FALSE(IsBlackKingEscortingPawn(MakePosition({{"a8", WK}, {"e5", BK}, {"e4", BP}}, 2)));
    EXPECT_TRUE(IsBlackKingEscortingPawn(MakePosition({{"a8", WK}, {"e3", BK}, {"e2", BP}}, 2)));
    EXPECT_TRUE(IsBlackKingEscortingPawn(MakePosition({{"a8", WK}, {"e4", BK}, {"d2", BP}}, 2)));
    // Two squares away on the 2nd rank, attacked by White and not defended.
    EXPECT_FALSE(IsBlackKingEscortingPawn(MakePosition({{"a8", WK}, {"e4", BK}, {"c2", BP}, {"c8", WR}}, 2)));
    EXPECT_FALSE(IsBlackKingEscortingPawn(MakePosition({{"a8", WK}, {"e4", BK}, {"c4", BP}}, 2)));
}

// ---- Legality, mobility and reply tests -----------------------------------------------------------------------------

TEST(ReplyTests, MoveValidForPiece)
{
    TChessboard p = MakePosition({{"e1", WK}, {"h1", WR}, {"a1", WR}, {"e8", BK}, {"e2", WP}, {"d7", BP}}, 1);
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("e1"), Sq("g1"))));
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("e1"), Sq("c1"))));
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("e1"), Sq("e3"))));
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("e2"), Sq("e4"))));
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("e2"), Sq("d3")))); // nothing to take
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("d7"), Sq("d5"))));
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("d7"), Sq("d8"))));
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("h1"), Sq("h8"))));
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("h1"), Sq("g2"))));
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("e1"), Sq("e1")))); // a pass needs a restriction mode
    p.m_byRestrictionMode = 1;
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("e1"), Sq("e1"))));
    p.PutPiece(Sq("f1"), WB);
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("e1"), Sq("g1"))));
    EXPECT_TRUE(IsMoveValidForPiece(p, MakeMove(Sq("f1"), Sq("h3"))));
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("f1"), Sq("a6")))); // the pawn e2 is in the way
    EXPECT_FALSE(IsMoveValidForPiece(p, MakeMove(Sq("c4"), Sq("c5")))); // empty from square

    // En passant after the Black pawn's double step beside the White pawn.
    TTestRoot line(MakePosition({{"e1", WK}, {"e5", WP}, {"e8", BK}, {"d7", BP}}, 6));
    TChessboard* child = ChildSlot(*line);
    *child = *line;
    child->m_pParent = &*line;
    TMove step = MakeMove(Sq("d7"), Sq("d5"));
    ASSERT_EQ(child->MakeBlackMove(&step, false), 1);
    EXPECT_TRUE(IsMoveValidForPiece(*child, MakeMove(Sq("e5"), Sq("d6"))));
    EXPECT_FALSE(IsMoveValidForPiece(*child, MakeMove(Sq("e5"), Sq("f6"))));
}

TEST(ReplyTests, BlackMobility)
{
    TChessboard p = MakePosition({{"a1", WK}, {"a3", WR}, {"h8", BK}, {"g8", BR}, {"h7", BP}, {"g7", BP}, {"a8", BB},
                                  {"b7", BP}, {"f1", BN}, {"c5", BP}, {"c4", WP}, {"d4", WN}},
                                 2);
    EXPECT_FALSE(CanBlackPieceMove(p, 7, 7)); // the king h8: g8, g7, h7 own pieces
    EXPECT_TRUE(CanBlackPieceMove(p, 6, 7));  // rook g8: f8
    EXPECT_FALSE(CanBlackPieceMove(p, 0, 7)); // bishop a8: b7 own pawn
    EXPECT_TRUE(CanBlackPieceMove(p, 1, 6));  // b7 pawn
    EXPECT_TRUE(CanBlackPieceMove(p, 5, 0));  // knight f1
    EXPECT_TRUE(CanBlackPieceMove(p, 2, 4));  // c5 takes d4 (c4 blocks the push)
    EXPECT_FALSE(CanBlackPieceMove(p, 3, 3)); // a White piece

    EXPECT_EQ(HasBlackKingMoreFlightsThan(p, 0), p.HasBlackKingFlightSquare(7, 7));
    TChessboard open = MakePosition({{"a1", WK}, {"e5", BK}, {"e1", WR}}, 2);
    EXPECT_TRUE(HasBlackKingMoreFlightsThan(open, 5));  // d4, d5, d6, f4, f5, f6
    EXPECT_FALSE(HasBlackKingMoreFlightsThan(open, 6));
    EXPECT_EQ(open.m_board[Sq("e5")], BK);
}

TEST(ReplyTests, LegalBlackMovesAndWhitePiecesInTurn)
{
    // The knight e7 is pinned by the rook e1: none of its moves is legal.
    TChessboard p = MakePosition({{"a1", WK}, {"e1", WR}, {"e8", BK}, {"e7", BN}}, 2);
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const uint8_t n = GenerateLegalBlackMoves(p, moves);
    for (uint8_t i = 0; i < n; ++i)
        EXPECT_EQ(moves[i].from, Sq("e8"));
    EXPECT_EQ(n, 4); // d8, f8, d7, f7
    p.m_byRestrictionMode = 2;
    EXPECT_EQ(GenerateLegalBlackMoves(p, moves), 5); // and the pass

    // 258 Black moves (material no game reaches) do not fit the count byte: an error, never a wrapped count.
    const TChessboard crowded = MakePosition({{"a8", WK}, {"b8", WB}, {"a7", WB}, {"b7", WB}, {"c8", BQ}, {"d8", BQ},
                                              {"e8", BQ}, {"f8", BQ}, {"g8", BQ}, {"h8", BQ}, {"c7", BQ}, {"h7", BQ},
                                              {"a6", BQ}, {"b6", BQ}, {"c6", BQ}, {"h6", BQ}, {"a5", BQ}, {"h5", BQ},
                                              {"a4", BQ}, {"h4", BQ}, {"a3", BQ}, {"h3", BQ}, {"a2", BQ}, {"g2", BQ},
                                              {"h2", BQ}, {"a1", BQ}, {"b1", BQ}, {"c1", BQ}, {"d1", BQ}, {"e1", BQ},
                                              {"f1", BQ}, {"h1", BK}},
                                             2);
    EXPECT_EQ(crowded.GenerateAllMoves(moves), 258);
    EXPECT_THROW(GenerateLegalBlackMoves(crowded, moves), ChessException);

    TChessboard w = MakePosition({{"a1", WK}, {"b1", WB}, {"h2", WP}, {"h8", BK}, {"a2", BP}}, 1);
    uint8_t count = 0, cursor = 0;
    ASSERT_TRUE(GenerateNextWhitePieceMoves(w, moves, &count, &cursor)); // the king a1
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(count, 2); // a2 (capture), b2
    ASSERT_TRUE(GenerateNextWhitePieceMoves(w, moves, &count, &cursor)); // the bishop b1
    EXPECT_EQ(cursor, Sq("b1") + 1);
    ASSERT_TRUE(GenerateNextWhitePieceMoves(w, moves, &count, &cursor)); // h2
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(GenerateNextWhitePieceMoves(w, moves, &count, &cursor));

    EXPECT_EQ(FindFirstBlackPieceOnLongDiagonal(w.m_board, Sq("e4")), 255); // scans h1-a8
    w.PutPiece(Sq("d5"), BP);
    EXPECT_EQ(FindFirstBlackPieceOnLongDiagonal(w.m_board, Sq("e4")), Sq("d5"));
    EXPECT_EQ(FindFirstBlackPieceOnLongDiagonal(w.m_board, Sq("c3")), Sq("h8"));
}

TEST(ReplyTests, MateInTwoByMoveToSquareAsksTheReplyTest)
{
    const TSearchHooks saved = SearchHooks;
    static int asked;
    asked = 0;
    SearchHooks.m_pfnAllBlackRepliesAllowMateInOne = [](TChessboard& p) {
        ++asked;
        return p.m_lastMove.from == Sq("b1"); // only the rook's move "works"
    };
    TTestRoot p(MakePosition({{"a1", WK}, {"b1", WR}, {"a5", WQ}, {"h8", BK}, {"b5", BP}}, 5));
    EXPECT_TRUE(HasMateInTwoByMoveToSquare(*p, Sq("b5")));
    EXPECT_EQ(asked, 2); // the queen's capture first, then the rook's
    asked = 0;
    EXPECT_FALSE(HasMateInTwoByMoveToSquare(*p, Sq("c7"))); // only the queen gets there
    EXPECT_EQ(asked, 1);
    SearchHooks = TSearchHooks{};
    EXPECT_FALSE(HasMateInTwoByMoveToSquare(*p, Sq("b5"))); // not available: no answer
    SearchHooks = saved;
}

TEST(ReplyTests, KeepingTheKingOnTheEdge)
{
    const TSearchHooks saved = SearchHooks;
    SearchHooks = TSearchHooks{};
    // Already on the edge: at once; with the kings-two-apart flag only at distance 2.
    TTestRoot edge(MakePosition({{"f6", WK}, {"h7", BK}, {"a1", WR}}, 5));
    EXPECT_TRUE(CanKeepBlackKingOnEdge(*edge, 1, false));
    EXPECT_TRUE(CanKeepBlackKingOnEdge(*edge, 1, true));
    // A quiet move keeps the king on the edge when Black has no dangerous check: Ra1-g1 takes g6 and g7; a Black
    // rook that can check from afar (Rh3+) leaves the quiet moves nothing, and a knight cannot take both squares.
    TTestRoot far(MakePosition({{"c3", WK}, {"h7", BK}, {"a1", WR}}, 5));
    EXPECT_TRUE(CanKeepBlackKingOnEdge(*far, 1, true));
    TTestRoot checking(MakePosition({{"c3", WK}, {"h7", BK}, {"a1", WR}, {"h1", BR}}, 5));
    EXPECT_FALSE(CanKeepBlackKingOnEdge(*checking, 1, true));
    TTestRoot knight(MakePosition({{"c3", WK}, {"h7", BK}, {"a1", WN}}, 5));
    EXPECT_FALSE(CanKeepBlackKingOnEdge(*knight, 1, true));
    // Off the edge: with the 6th rank covered, the rook's check on the 7th rank leaves the king only the 8th.
    TTestRoot centre(MakePosition({{"a1", WK}, {"b2", WR}, {"e7", BK}, {"a6", WR}}, 5));
    EXPECT_TRUE(CanKeepBlackKingOnEdge(*centre, 1, false)); // Rb7+ and every reply stays on the 8th rank
    TTestRoot loose(MakePosition({{"a1", WK}, {"b2", WR}, {"e7", BK}, {"d5", WR}}, 5));
    EXPECT_FALSE(CanKeepBlackKingOnEdge(*loose, 1, false)); // after Rb7+ the king steps to e6
    SearchHooks = saved;
}

} // namespace
