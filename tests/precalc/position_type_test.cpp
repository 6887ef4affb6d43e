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
