#include <stdexcept>

#include "precalc/position_type.h"
#include "precalc_fixtures.h"

namespace {

TEST(PositionTypeTest, KeysTextsAndFileNames)
{
    struct Case {
        const char* fen;
        uint64_t key;
        const char* text;
        const char* fileName;
    } cases[] = {
        {"8/8/8/8/8/2k5/8/Q3K3 w - - 0 1", 2, "Q", "Q"},
        {"8/8/8/8/8/2k5/8/R3K3 w - - 0 1", 4, "R", "R"},
        {"8/8/8/8/8/2k5/8/BN2K3 w - - 0 1", 104, "BN", "BN"},
        {"r7/8/8/8/8/2k5/8/Q3K3 w - - 0 1", 46, "Qr", "Qr_"},
        {"8/p7/8/8/8/2k5/P7/4K3 w - - 0 1", 180, "Pp", "Pp_"},
        {"8/8/8/8/8/2k5/8/QQQQQK2 w - - 0 1", 139810, "QQQQQ", "QQQQQ"},
        {"r7/8/8/8/8/2k5/8/RR2K3 w - - 0 1", 1102, "RRr", "RRr_"},
    };
    for (const Case& c : cases) {
        const TChessboard board = BoardFromFen(c.fen);
        EXPECT_EQ(GetPosType(board), c.key) << c.text;
        EXPECT_EQ(GetPosTypeText(board), c.text);
        EXPECT_EQ(PosTypeKeyToText(c.key), c.text);
        EXPECT_EQ(PosTypeTextToKey(c.text), c.key);
        EXPECT_EQ(PosTypeToFileName(c.text), c.fileName);
    }
    // A promotion key, and the fixed-piece text form.
    EXPECT_EQ(PosTypeKeyToText(878), "QXr");
    EXPECT_EQ(PosTypeToFileName("Qkp(a7)+Kg1+Pe4+pe5"), "Qk_p_(a7)+Kg1+Pe4+p_e5");
}

TEST(PositionTypeTest, NoPlainTypeForBareKingsOrSixPieces)
{
    EXPECT_EQ(GetPosType(BoardFromFen("8/8/8/8/8/2k5/8/4K3 w - - 0 1")), 0u);
    const TChessboard sixPieces = BoardFromFen("rn6/8/8/8/8/2k5/8/QRBN1K2 w - - 0 1");
    EXPECT_EQ(GetPosType(sixPieces), 0u);
    EXPECT_EQ(GetPosTypeText(sixPieces), "QRBNrn");
    // Texts that are no plain type have no key.
    for (const char* text : {"", "RQ", "QQQQQQ", "X", "Qk"})
        EXPECT_EQ(PosTypeTextToKey(text), 0u) << text;
}

TEST(PositionTypeTest, TextAlgebra)
{
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QRr", "Qr"), 1);
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QRr", "QR"), 2);
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QRr", "Rq"), -1);
    try {
        GetIndexToRemoveToObtainOtherPosType("QR", "QR");
        FAIL() << "equal lengths must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error in GetIndexToRemoveToObtainOtherPosType: QR and QR passed to function");
    }
    EXPECT_EQ(RemoveFromPosType("RRr", 'R'), "Rr");
    try {
        RemoveFromPosType("QRr", 'P');
        FAIL() << "a missing letter must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error in RemoveFromPosType: pos.type QRr does not contain P");
    }
}

} // namespace

#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "core/rules/search_context.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"

namespace {

TSquareList64 Squares(std::initializer_list<uint8_t> squares)
{
    TSquareList64 list{};
    for (uint8_t s : squares)
        list.AddUnique(s);
    return list;
}

TEST(FixedPieceTypeTest, TextsAndKeys)
{
    // White king g1, White pawn e4 and Black pawn e5 fixed; a free White queen, Black king and Black pawn a7.
    const TChessboard board = BoardFromFen("8/p7/8/4p3/4P3/2k5/8/Q5K1 w - - 0 1");
    const TSquareList64 fixed = Squares({6, 28, 36});
    EXPECT_EQ(GetFixedPieceTypeText(board, fixed, false), "Qkp(a7)+Kg1+Pe4+pe5");
    EXPECT_EQ(GetFixedPieceTypeText(board, fixed, true), "Qkp+Kg1+Pe4+pe5");
    const uint64_t key = GetFixedPieceKey(board, fixed, Squares({}));
    EXPECT_EQ(key % 2, 1u);
    // The fixed Black pawn made capturable changes the key.
    EXPECT_NE(GetFixedPieceKey(board, fixed, Squares({36})), key);
    // Eight free pieces: no key.
    EXPECT_EQ(GetFixedPieceKey(BoardFromFen("8/p7/8/4p3/4P3/2k5/8/QRB3K1 w - - 0 1"), Squares({}), Squares({})), 0u);
    EXPECT_NE(GetFixedPieceKey(BoardFromFen("8/p7/8/4p3/4P3/2k5/8/QRB3K1 w - - 0 1"), Squares({6}), Squares({})), 0u);
}

// The register key: the plain key up to five pieces; with more, a fixed-piece key when the search found the
// single-queen pattern, or at a deep enough root whose Black pieces are frozen without the White queen; else 0.
TEST(FixedPieceTypeTest, RegisterKeys)
{
    constexpr const char* FROZEN = "Q6n/5p2/5Np1/4k1B1/8/8/p1p5/KbB5 w - - 0 1";
    TSquareList64 fixed = Squares({1}), capturable = Squares({2});
    TTestRoot plain("k7/8/8/8/8/8/8/KQRr4 w - - 0 1");
    EXPECT_EQ(GetRegisterKey(*plain, fixed, capturable), PosTypeTextToKey("QRr"));
    EXPECT_EQ(fixed.m_byCount + capturable.m_byCount, 0) << "the lists are cleared";

    TTestRoot root(FROZEN);
    const uint64_t key = GetRegisterKey(*root, fixed, capturable);
    EXPECT_EQ(key % 2, 1u) << "a fixed-piece key";
    EXPECT_TRUE(fixed.Contains(Sq("b1")) && fixed.Contains(Sq("f6"))) << "the Black bishop and the White knight stay";
    EXPECT_FALSE(fixed.Contains(Sq("a8")) || fixed.Contains(Sq("e5"))) << "the queen and the Black king move";

    struct TCase {
        TPlies plies;
        uint8_t patternSide;
        bool fixedKey;
        const char* what;
    } cases[] = {
        {{41, 43}, 255, false, "not a root, no pattern found"},
        {{41, 43}, 0, true, "not a root, the pattern found"},
        {{7, 7}, 255, false, "a root with too few plies"},
    };
    for (const TCase& c : cases) {
        TTestRoot position(FROZEN, c.plies);
        position->m_pSearchContext->m_state.m_bySingleQueenSide = c.patternSide;
        EXPECT_EQ(GetRegisterKey(*position, fixed, capturable), c.fixedKey ? key : 0u) << c.what;
    }

    // Away from the root without the pattern side, the problem's flag lets a position carrying SH_SINGLEQUEENMATE
    // take the fixed-piece key; either alone does not.
    struct TFlagCase {
        uint8_t allow;
        uint32_t mask;
        bool fixedKey;
        const char* what;
    } flagCases[] = {
        {1, SH_SINGLEQUEENMATE, true, "the flag and the heuristic"},
        {0, SH_SINGLEQUEENMATE, false, "the heuristic without the flag"},
        {1, 0, false, "the flag without the heuristic"},
    };
    for (const TFlagCase& c : flagCases) {
        TChessProblem problem;
        problem.m_bAllowSingleQueenKeys = c.allow;
        TTestRoot position(FROZEN, {41, 43});
        position->m_pProblem = &problem;
        position->m_dwSpecialHeuristics = c.mask;
        EXPECT_EQ(GetRegisterKey(*position, fixed, capturable), c.fixedKey ? key : 0u) << c.what;
    }
}

TEST(FixedPieceTypeTest, PawnOrigins)
{
    // Two free Black pawns on the a-file: the upper one claims its origin, the lower one stops below it; a pawn
    // under a fixed square stays where it is.
    const TChessboard board = BoardFromFen("8/8/p7/8/p3p3/2k5/4P3/Q5K1 w - - 0 1");
    TSquareList64 scratch{};
    const TSquareList64 fixed = Squares({6, 12, 28});
    EXPECT_EQ(GetPawnOriginRank(40, board, fixed, scratch), 6); // a6 from a7
    EXPECT_EQ(GetPawnOriginRank(24, board, fixed, scratch), 5); // a4 from a6
    EXPECT_EQ(GetFixedPieceTypeText(board, fixed, false), "Qkp(a7)p(a6)+Kg1+Pe2+pe4");
    EXPECT_EQ(GetPawnOriginRank(Square(0, 6), BoardFromFen("8/p7/8/8/8/2k5/8/Q5K1 w - - 0 1"), fixed, scratch), 6);
}

// The text a type's positions give: a group's squares in square order, a free pawn's origin from its square; a
// text written otherwise is told apart from it, one that is no type gives nothing.
TEST(FixedPieceTypeTest, CanonicalText)
{
    const struct {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"Qk+Kc6+pc7", "Qk+Kc6+pc7"},
        {"Qk+Kc6+Pa4e4g4+pa5c7e5g5", "Qk+Kc6+Pa4e4g4+pa5e5g5c7"},
        {"Qkp(a5)+Kc6+pc7", "Qkp(a7)+Kc6+pc7"},
        {"Qk+Kc6+zc7", ""},
        {"Qr", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGlobalRegister(std::string(c.text)).CanonicalFixedPieceText(), c.canonical) << c.text;
}

} // namespace

namespace {

TEST(SurveyOrderTest, TypeTextsInOrder)
{
    std::string text = "QQ", seen = text;
    while (NextPositionTypeText(2, text, false))
        seen += " " + text;
    EXPECT_EQ(seen.substr(0, 24), "QQ QR QB QN Qq Qr Qb Qn ");
    EXPECT_EQ(seen.substr(seen.size() - 14), "NN Nq Nr Nb Nn");
    std::string pawns = "Q";
    int count = 1;
    while (NextPositionTypeText(1, pawns, true))
        ++count;
    EXPECT_EQ(count, 5); // Q R B N P
    EXPECT_EQ(pawns, "P");
    for (const char* without : {"B", "N", "NN", "Bp", "NNr", "Brp", "Nbq", "Bqq"})
        EXPECT_TRUE(IsPositionTypeWithoutData(without)) << without;
    for (const char* with : {"Q", "R", "P", "BN", "Np", "BB", "Bpq", "QRr"})
        EXPECT_FALSE(IsPositionTypeWithoutData(with)) << with;
}

} // namespace
