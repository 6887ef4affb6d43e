// The position record's bookkeeping: rebuild of the derived fields, piece placement, guards, keys and tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/start_tables.h"
#include "common/test_position.h"

namespace {

std::string ValidationMessage(TChessboard position)
{
    try {
        position.ValidatePosition(true);
    } catch (const ChessException& e) {
        return e.what();
    }
    return "";
}

TEST(RecordTest, NewPositionHasNoKingsAndDoesNotRecount)
{
    TChessboard position(false);
    EXPECT_EQ(static_cast<uint8_t>(position.m_byWhiteKingFile), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(position.m_byBlackKingRank), 0xFF);
    EXPECT_EQ(position.m_wStateFlags, SF_ROOT);
    EXPECT_EQ(position.m_bySolveKind, 1);
    EXPECT_EQ(position.m_pSearchContext, nullptr);
    for (uint8_t tracked : position.m_byMovedBlackPieces)
        EXPECT_EQ(tracked, 0xFF);
    EXPECT_FALSE(position.RecountPosition(false));
    EXPECT_EQ(ValidationMessage(position), "Illegal number of kings.");
}

TEST(RecordTest, ConstructorWithContextOwnsANewContext)
{
    TChessboard position(true);
    ASSERT_NE(position.m_pSearchContext, nullptr);
    EXPECT_EQ(position.m_pSearchContext->m_state.m_pOwner, &position);
    EXPECT_EQ(position.m_pSearchContext->m_state.m_pRoot, &position);
    FreeSearchContext(&position);
}

TEST(RecordTest, UnplayablePositionsAreReportedWithTheirMessage)
{
    const char* pawns = "Pawns cannot occupy 1st nor 8th line of the chessboard.";
    struct Case {
        const char* name;
        TChessboard position;
        const char* message;
    } cases[] = {
        {"white pawn on a8", MakePosition({{"e1", WK}, {"e8", BK}, {"a8", WP}}), pawns},
        {"black pawn on h1", MakePosition({{"e1", WK}, {"e8", BK}, {"h1", BP}}), pawns},
        {"pawn met before the missing king", MakePosition({{"e1", WK}, {"h1", BP}}), pawns},
        {"two white kings", MakePosition({{"e1", WK}, {"a1", WK}, {"e8", BK}}), "Illegal number of kings."},
        {"no black king", MakePosition({{"e1", WK}}), "Illegal number of kings."},
        {"both kings attacked", MakePosition({{"e1", WK}, {"e8", BK}, {"e4", WR}, {"a5", BB}}), "Both kings attacked."},
        {"kings side by side", MakePosition({{"e4", WK}, {"e5", BK}}), "Both kings attacked."},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(c.position.RecountPosition(false)) << c.name;
        EXPECT_EQ(ValidationMessage(c.position), c.message) << c.name;
    }
}

TEST(RecordTest, RecountSetsCheckersKingsAndEdgeDistance)
{
    // Black king e8 in double check from the rook e1 and the knight f6; White king a1 not in check.
    TChessboard position = MakePosition({{"a1", WK}, {"e8", BK}, {"e2", WR}, {"f6", WN}}, 2);
    position.m_byRestrictionMode = 0x3D;
    position.m_shSetupFlags = 7;
    position.m_dwSpecialHeuristics = 9;
    ASSERT_TRUE(position.ValidatePosition(false));
    EXPECT_EQ(static_cast<uint8_t>(position.m_chBlackKingChecker), DOUBLE_CHECK);
    EXPECT_EQ(static_cast<uint8_t>(position.m_chWhiteKingChecker), NO_CHECK);
    EXPECT_EQ(position.m_byRestrictionMode, 0x01); // capture counters cleared, restriction mode kept
    EXPECT_EQ(position.m_wStateFlags & SF_BLACK_KING_EDGE, 0);
    EXPECT_EQ(position.m_shSetupFlags, 7);
    ASSERT_TRUE(position.RecountPosition(true));
    EXPECT_EQ(position.m_shSetupFlags, 0);
    EXPECT_EQ(position.m_dwSpecialHeuristics, 0u);

    TChessboard single = MakePosition({{"a1", WK}, {"d5", BK}, {"b3", WB}}, 2);
    EXPECT_EQ(single.m_chBlackKingChecker, Sq("b3"));
    EXPECT_EQ((single.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3, 3);
    EXPECT_EQ(single.m_byBlackKingFile, 3);
    EXPECT_EQ(single.m_byBlackKingRank, 4);
}

TEST(RecordTest, PieceSquareListsFollowTheBishopColourAndCapacityRules)
{
    TChessboard sameColour = MakePosition({{"a1", WK}, {"h8", BK}, {"c1", WB}, {"e3", WB}});
    EXPECT_EQ(sameColour.m_byPieceCount[PC_WHITE_BISHOPS], 2);
    EXPECT_EQ(sameColour.m_bPieceSquaresValid, 0);

    TChessboard bothColours = MakePosition({{"a1", WK}, {"h8", BK}, {"c1", WB}, {"f1", WB}});
    EXPECT_EQ(bothColours.m_bPieceSquaresValid, 1);
    EXPECT_EQ(bothColours.m_byWhiteBishopSquares[0], Sq("c1"));
    EXPECT_EQ(bothColours.m_byWhiteBishopSquares[1], Sq("f1"));

    TChessboard threeRooks = MakePosition({{"a1", WK}, {"h8", BK}, {"b2", WR}, {"c3", WR}, {"d4", WR}});
    EXPECT_EQ(threeRooks.m_byPieceCount[PC_WHITE_ROOKS], 3);
    EXPECT_EQ(threeRooks.m_bPieceSquaresValid, 0);

    TChessboard full = MakePosition({{"a1", WK}, {"h8", BK}, {"d1", WQ}, {"b2", WR}, {"c3", WR}, {"b1", WN}, {"g1", WN}});
    EXPECT_EQ(full.m_bPieceSquaresValid, 1);
    EXPECT_EQ(full.m_byWhiteQueenSquare, Sq("d1"));
    EXPECT_EQ(full.m_byWhiteRookSquares[0], Sq("b2"));
    EXPECT_EQ(full.m_byWhiteRookSquares[1], Sq("c3"));
    EXPECT_EQ(full.m_byWhiteKnightSquares[0], Sq("b1"));
    EXPECT_EQ(full.m_byWhiteKnightSquares[1], Sq("g1"));
}

TEST(RecordTest, PuttingAPieceBeyondAListsCapacityRaisesTheCounterAndDropsTheLists)
{
    TChessboard position = MakePosition({{"a1", WK}, {"h8", BK}, {"b2", WR}, {"c3", WR}, {"d1", WQ}});
    ASSERT_EQ(position.m_bPieceSquaresValid, 1);
    position.PutPiece(Sq("d4"), WR);
    EXPECT_EQ(position.m_byPieceCount[PC_WHITE_ROOKS], 3);
    EXPECT_EQ(position.m_byWhiteRookSquares[0], Sq("b2"));
    EXPECT_EQ(position.m_byWhiteRookSquares[1], Sq("c3"));
    // The attack tests must then see the third rook.
    EXPECT_EQ(position.m_bPieceSquaresValid, 0);
    EXPECT_TRUE(position.IsSquareAttackedByWhite(3, 7));

    TChessboard queens = MakePosition({{"a1", WK}, {"h8", BK}, {"d1", WQ}});
    queens.PutPiece(Sq("e5"), WQ);
    EXPECT_EQ(queens.m_byPieceCount[PC_WHITE_QUEENS], 2);
    EXPECT_EQ(queens.m_byWhiteQueenSquare, Sq("d1"));
    EXPECT_EQ(queens.m_bPieceSquaresValid, 0);
}

TEST(RecordTest, PutPieceUpdatesKingFieldsAndTheBlackKingEdgeBits)
{
    TChessboard position(false);
    position.PutPiece(Sq("d4"), BK);
    EXPECT_EQ((position.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3, 3);
    EXPECT_EQ(position.m_wStateFlags & SF_ROOT, SF_ROOT);
    position.PutPiece(Sq("b7"), BK);
    EXPECT_EQ((position.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3, 1);
    position.PutPiece(Sq("g3"), WK);
    EXPECT_EQ(position.m_byWhiteKingFile, 6);
    EXPECT_EQ(position.m_byWhiteKingRank, 2);
    position.PutPiece(Sq("c5"), 0x33); // no known kind: only the board changes
    EXPECT_EQ(position.m_board[Sq("c5")], 0x33);
    for (uint8_t count : position.m_byPieceCount)
        EXPECT_EQ(count, 0);
}

TEST(RecordTest, TemporaryPieceRemovalKeepsTheOtherRookListedAndRestoresBoth)
{
    TChessboard position = MakePosition({{"a1", WK}, {"h8", BK}, {"b2", WR}, {"c3", WR}});
    {
        TemporaryPieceRemoval removal(position, Sq("b2"));
        EXPECT_EQ(position.m_board[Sq("b2")], EMPTY);
        EXPECT_EQ(position.m_byPieceCount[PC_WHITE_ROOKS], 1);
        EXPECT_EQ(position.m_byWhiteRookSquares[0], Sq("c3"));
        EXPECT_FALSE(position.IsSquareAttackedByWhite(1, 6)); // b7 was the lifted rook's
    }
    EXPECT_EQ(position.m_board[Sq("b2")], WR);
    EXPECT_EQ(position.m_byPieceCount[PC_WHITE_ROOKS], 2);
    uint8_t a = position.m_byWhiteRookSquares[0], b = position.m_byWhiteRookSquares[1];
    EXPECT_TRUE((a == Sq("c3") && b == Sq("b2")) || (a == Sq("b2") && b == Sq("c3")));
    EXPECT_TRUE(position.IsSquareAttackedByWhite(1, 6));
}

TEST(RecordTest, TemporaryMoveIsUndoneCompletely)
{
    struct Case {
        const char* name;
        TChessboard position;
        const char* from;
        const char* to;
        uint8_t kind;
        uint8_t placed;
    } cases[] = {
        {"rook takes rook", MakePosition({{"a1", WK}, {"h8", BK}, {"b2", WR}, {"c3", WR}, {"b6", BR}}), "b2", "b6", 0, WR},
        {"promotion, kind 0 gives a queen", MakePosition({{"a1", WK}, {"h6", BK}, {"c7", WP}, {"d8", BN}}), "c7", "d8", 0, WQ},
        {"knight promotion", MakePosition({{"a1", WK}, {"h6", BK}, {"c7", WP}}), "c7", "c8", KIND_KNIGHT, WN},
        {"third rook by promotion", MakePosition({{"a1", WK}, {"h6", BK}, {"c7", WP}, {"e4", WR}, {"f4", WR}}), "c7", "c8", KIND_ROOK, WR},
        {"black promotion", MakePosition({{"a8", WK}, {"h6", BK}, {"c2", BP}}), "c2", "c1", 0, BQ},
        {"black king captures", MakePosition({{"a1", WK}, {"e8", BK}, {"d7", WB}}), "e8", "d7", 0, BK},
    };
    for (auto& c : cases) {
        const TChessboard before = c.position;
        {
            TemporaryMove move(c.position, Sq(c.from), Sq(c.to), c.kind);
            EXPECT_EQ(c.position.m_board[Sq(c.from)], EMPTY) << c.name;
            EXPECT_EQ(c.position.m_board[Sq(c.to)], c.placed) << c.name;
            TChessboard recounted = c.position;
            ASSERT_TRUE(recounted.RecountPosition(false)) << c.name;
            EXPECT_TRUE(std::memcmp(recounted.m_byPieceCount, c.position.m_byPieceCount, 10) == 0) << c.name;
            EXPECT_EQ(recounted.m_byBlackKingFile, c.position.m_byBlackKingFile) << c.name;
            EXPECT_EQ(recounted.m_byBlackKingRank, c.position.m_byBlackKingRank) << c.name;
        }
        EXPECT_TRUE(std::memcmp(before.m_board, c.position.m_board, 64) == 0) << c.name;
        EXPECT_TRUE(std::memcmp(before.m_byPieceCount, c.position.m_byPieceCount, 10) == 0) << c.name;
        EXPECT_EQ(before.m_bPieceSquaresValid, c.position.m_bPieceSquaresValid) << c.name;
        EXPECT_EQ(before.m_wStateFlags, c.position.m_wStateFlags) << c.name;
        EXPECT_EQ(before.m_byBlackKingFile, c.position.m_byBlackKingFile) << c.name;
    }
}

TEST(RecordTest, RebuildWhitePieceSquaresTakesTheFirstSquaresInBoardOrder)
{
    TChessboard position = MakePosition({{"a1", WK}, {"h8", BK}, {"g5", WR}, {"b2", WR}, {"e4", WQ}, {"h1", WN}});
    position.m_byWhiteRookSquares[0] = position.m_byWhiteRookSquares[1] = 0;
    position.m_bPieceSquaresValid = 0;
    position.RebuildWhitePieceSquares();
    EXPECT_EQ(position.m_bPieceSquaresValid, 1);
    EXPECT_EQ(position.m_byWhiteRookSquares[0], Sq("b2"));
    EXPECT_EQ(position.m_byWhiteRookSquares[1], Sq("g5"));
    EXPECT_EQ(position.m_byWhiteQueenSquare, Sq("e4"));
    EXPECT_EQ(position.m_byWhiteKnightSquares[0], Sq("h1"));
}

TEST(RecordTest, RemoveMovedPieceEntryShiftsTheLaterEntries)
{
    TChessboard position(true);
    TSearchState& state = position.m_pSearchContext->m_state;
    for (int i = 0; i < 4; ++i) {
        position.m_byMovedBlackPieces[i] = static_cast<uint8_t>(10 + i);
        state.m_byTrackedPieceRootSquares[i] = static_cast<uint8_t>(20 + i);
        state.m_byTrackedPieceSquaresAux[i] = static_cast<uint8_t>(30 + i);
    }
    state.m_byTrackedPieceCount = 4;
    position.RemoveMovedPieceEntry(1, nullptr);
    EXPECT_EQ(state.m_byTrackedPieceCount, 3);
    const uint8_t moved[] = {10, 12, 13}, roots[] = {20, 22, 23}, aux[] = {30, 32, 33};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(position.m_byMovedBlackPieces[i], moved[i]);
        EXPECT_EQ(state.m_byTrackedPieceRootSquares[i], roots[i]);
        EXPECT_EQ(state.m_byTrackedPieceSquaresAux[i], aux[i]);
    }
    uint8_t count = 3;
    position.RemoveMovedPieceEntry(2, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(state.m_byTrackedPieceCount, 3);
    position.RemoveMovedPieceEntry(5, &count); // beyond the count: nothing
    EXPECT_EQ(count, 2);
    FreeSearchContext(&position);
}

TEST(RecordTest, PromotionPositionTypeKey)
{
    TChessboard position = MakePosition({{"a1", WK}, {"e4", WQ}, {"h8", BK}});
    position.m_board[Sq("b8")] = WP;
    EXPECT_EQ(position.GetPromotionPositionTypeKey(), 54u);

    TChessboard black = MakePosition({{"a8", WK}, {"c3", WR}, {"h4", BK}, {"g6", BN}, {"f5", BP}});
    black.m_board[Sq("d1")] = BP;
    // digits 2 | 9 10 12 -> 0x29AC, doubled
    EXPECT_EQ(black.GetPromotionPositionTypeKey(), 0x29ACu * 2);

    struct Case {
        TPieceList pieces;
        const char* message;
    } cases[] = {
        {{{"a2", WK}, {"h8", BK}, {"c1", WP}, {"b8", WP}}, "White pawn cannot be located on first line"},
        {{{"a2", WK}, {"h8", BK}, {"c8", BP}, {"b1", BP}}, "Black pawn cannot be located on 8th line"},
        {{{"a2", WK}, {"h8", BK}}, "Improper number of pawns on promotion square"},
        {{{"a2", WK}, {"h6", BK}, {"b8", WP}, {"c8", WP}}, "Improper number of pawns on promotion square"},
        {{{"a2", WK}, {"b8", WP}}, "Improper number of kings"},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePosition(c.pieces);
        try {
            p.GetPromotionPositionTypeKey();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const ChessException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(RecordTest, CapturersForEvasion)
{
    uint8_t pairs[64];
    uint64_t count = 0;
    TChessboard position = MakePosition({{"e4", WK}, {"h8", BK}, {"b4", WN}, {"a3", WR}});
    EXPECT_EQ(position.CollectWhiteCapturersForEvasion(3, 4, pairs, count), DOUBLE_CHECK); // d5: king e4, knight b4
    ASSERT_EQ(count, 1u);                                                                  // the king is not listed
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[1], 3);

    count = 0;
    EXPECT_EQ(position.CollectWhiteCapturersForEvasion(5, 4, pairs, count), Sq("e4")); // f5: the king alone
    EXPECT_EQ(count, 0u);

    count = 0;
    EXPECT_EQ(position.CollectWhiteCapturersForEvasion(7, 0, pairs, count), NO_CHECK);
    EXPECT_EQ(count, 0u);

    // Black: pawn, knight, bishop and rook on d4, listed pawn-knight-diagonal-line.
    TChessboard black = MakePosition({{"a1", WK}, {"h8", BK}, {"e5", BP}, {"c6", BN}, {"g7", BB}, {"d8", BR}}, 2);
    count = 0;
    EXPECT_EQ(black.CollectBlackCapturersForEvasion(3, 3, pairs, count), DOUBLE_CHECK);
    ASSERT_EQ(count, 3u); // g7 is blocked by e5
    EXPECT_EQ(pairs[0] + 8 * pairs[1], Sq("e5"));
    EXPECT_EQ(pairs[2] + 8 * pairs[3], Sq("c6"));
    EXPECT_EQ(pairs[4] + 8 * pairs[5], Sq("d8"));
}

TEST(RecordTest, ChessExceptionCarriesItsText)
{
    ChessException e("Illegal number of kings.");
    EXPECT_STREQ(e.what(), "Illegal number of kings.");
    const std::exception& base = e;
    EXPECT_STREQ(base.what(), "Illegal number of kings.");
}

TEST(StartTablesTest, FenLetters)
{
    EXPECT_EQ(FenLetterToPiece['K'], WK);
    EXPECT_EQ(FenLetterToPiece['N'], WN);
    EXPECT_EQ(FenLetterToPiece['q'], BQ);
    EXPECT_EQ(FenLetterToPiece['p'], BP);
    EXPECT_EQ(FenLetterToPiece['x'], 0);
    EXPECT_EQ(FenLetterToPiece['1'], 0);
    EXPECT_EQ(PieceToFenLetter[WK], 'K');
    EXPECT_EQ(PieceToFenLetter[WN], 'N');
    EXPECT_EQ(PieceToFenLetter[BQ], 'q');
    EXPECT_EQ(PieceToFenLetter[BP], 'p');
    EXPECT_EQ(PieceToFenLetter[0], 'E');
    EXPECT_EQ(PieceToFenLetter[0x83], 'e');
    for (char letter : std::string("KQRBNPkqrbnp"))
        EXPECT_EQ(PieceToFenLetter[FenLetterToPiece[static_cast<uint8_t>(letter)]], letter);
}

TEST(StartTablesTest, QueenCheckSquares)
{
    EXPECT_EQ(QueenCheckSquareLists.size(), 25924u);
    const uint16_t index = QueenCheckSquareIndex[Sq("e8")][Sq("d1")];
    ASSERT_NE(index, QUEEN_CHECK_NONE);
    EXPECT_EQ(index & QUEEN_CHECK_ALIGNED, 0);
    const uint8_t* entry = &QueenCheckSquareLists[index];
    const std::vector<uint8_t> expected = {6, uint8_t(Sq("a4") + 64), uint8_t(Sq("d7") + 64), Sq("d8"),
                                           uint8_t(Sq("e1") + 64), uint8_t(Sq("e2") + 64), Sq("h5")};
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 7), expected);

    EXPECT_EQ(QueenCheckSquareIndex[Sq("e8")][Sq("e8")], QUEEN_CHECK_NONE);
    EXPECT_EQ(QueenCheckSquareIndex[Sq("e8")][Sq("d7")], QUEEN_CHECK_NONE);
    EXPECT_NE(QueenCheckSquareIndex[Sq("e8")][Sq("e1")] & QUEEN_CHECK_ALIGNED, 0);
    // Aligned pair e1 -> e8: no square of the e-file itself.
    const uint8_t* aligned = &QueenCheckSquareLists[QueenCheckSquareIndex[Sq("e8")][Sq("e1")] & ~QUEEN_CHECK_ALIGNED];
    for (int i = 1; i <= aligned[0]; ++i)
        EXPECT_NE(FileOf(aligned[i] & 63), 4);
}

TEST(StartTablesTest, KnightJumpsMatchThePublishedRows)
{
    const std::vector<std::vector<int>> rows = {
        {-17, -15, -10, -6, 6, 10, 15, 17}, {-17, -15, -10, -6, 6, 10}, {-17, -15, -10, 6, 15, 17},
        {-17, -15, -6, 10, 15, 17}, {-10, -6, 6, 10, 15, 17}, {-15, -6, 10, 17}, {-17, -15, -10, -6},
        {-17, -10, 6, 15}, {6, 10, 15, 17}, {-15, -6}, {-17, -15, -6}, {-15, -6, 10}, {-17, -15, -6, 10},
        {-17, -15, -10}, {-17, -10}, {-17, -15, -10, 6}, {-17, -10, 6}, {-6, 10, 17}, {-6, 10, 15, 17},
        {10, 17}, {10, 15, 17}, {-10, 6, 15, 17}, {-10, 6, 15}, {6, 15, 17}, {6, 15}};
    for (int row = 0; row < 25; ++row) {
        ASSERT_EQ(KnightJumps.m_byCount[row], rows[row].size()) << row;
        for (int i = 0; i < 8; ++i) {
            int expected = i < static_cast<int>(rows[row].size()) ? rows[row][i] : rows[row].back();
            EXPECT_EQ(KnightJumps.m_chOffsets[row][i], expected) << row << " " << i;
        }
    }
    const uint8_t firstRank[8] = {19, 20, 8, 8, 8, 8, 23, 24}, lastRank[8] = {9, 10, 6, 6, 6, 6, 13, 14};
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(KnightJumps.m_byRow[f], firstRank[f]);
        EXPECT_EQ(KnightJumps.m_byRow[56 + f], lastRank[f]);
    }
}

} // namespace
