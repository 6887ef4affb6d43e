#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/rules/chessboard_id.h"
#include "core/rules/move.h"
#include "core/texts/text_utils.h"

namespace {

constexpr uint8_t Sq(const char* name) { return Square(name[0] - 'a', name[1] - '1'); }

std::string ThrownText(const auto& action)
{
    try {
        action();
    } catch (const std::string& e) {
        return e;
    }
    return "(no exception)";
}

} // namespace

TEST(ChessboardId, EmptyBoard)
{
    const uint8_t empty[64] = {};
    TChessboardId id;
    id.FromBoard(empty);
    EXPECT_EQ(id.m_shBitCount, 64);
    EXPECT_EQ(ToAlphanum6(id), "00000000000");
    EXPECT_EQ(GetLiChessCacheFileName(id), "./SavedTmpSyzygyData/00000000000..lichess");

    TChessboardId back;
    ASSERT_TRUE(back.FromAlphanum6("00000000000"));
    EXPECT_EQ(back.m_shBitCount, 66);
    uint8_t board[64];
    std::memset(board, 0x55, sizeof(board));
    back.ToBoard(board);
    EXPECT_EQ(std::memcmp(board, empty, 64), 0);
}

TEST(ChessboardId, BitCountsAndTextLengths)
{
    uint8_t board[64] = {};
    board[Sq("a1")] = WK;
    TChessboardId id;
    id.FromBoard(board);
    EXPECT_EQ(ToAlphanum6(id)[0], '1'); // bit 1, index 0000, then an empty b1
    EXPECT_EQ(id.m_shBitCount, 68);

    board[Sq("h8")] = BK;
    id.FromBoard(board);
    EXPECT_EQ(id.m_shBitCount, 72);
    EXPECT_EQ(ToAlphanum6(id).size(), 12u);

    for (const char* square : {"c3", "d4", "e5", "f6", "g7"})
        board[Sq(square)] = BN;
    id.FromBoard(board);
    EXPECT_EQ(id.m_shBitCount, 92);
    EXPECT_EQ(ToAlphanum6(id).size(), 16u);
}

// Every piece code at every square goes through the text and back.
TEST(ChessboardId, RoundTripThroughText)
{
    const uint8_t pieces[] = {WK, BK, WP, BP, WQ, BQ, WR, BR, WB, BB, WN, BN};
    for (int shift = 0; shift < 64; ++shift) {
        uint8_t board[64] = {};
        for (int i = 0; i < 12; ++i)
            board[(shift + 5 * i) % 64] = pieces[i];
        TChessboardId id;
        id.FromBoard(board);
        const std::string text = ToAlphanum6(id);
        for (char c : text)
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '(' || c == ')') << text;
        TChessboardId back;
        ASSERT_TRUE(back.FromAlphanum6(text)) << text;
        uint8_t decoded[64];
        back.ToBoard(decoded);
        EXPECT_EQ(std::memcmp(decoded, board, 64), 0) << text;
    }
}

TEST(ChessboardId, FullBoardFillsAllBits)
{
    uint8_t board[64];
    std::memset(board, BQ, sizeof(board));
    TChessboardId id;
    id.FromBoard(board);
    EXPECT_EQ(id.m_shBitCount, 320);
    EXPECT_EQ(ToAlphanum6(id).size(), 54u);
    uint8_t decoded[64];
    id.ToBoard(decoded);
    EXPECT_EQ(std::memcmp(decoded, board, 64), 0);
    EXPECT_EQ(ThrownText([&] { id.AppendBit(1); }), "Exception in TChessboardId");
}

TEST(ChessboardId, Failures)
{
    uint8_t board[64] = {};
    board[Sq("e4")] = 0xA2; // a pawn code with an extra mark
    TChessboardId id;
    EXPECT_EQ(ThrownText([&] { id.FromBoard(board); }), "Unknown figure code");

    TChessboardId shortId;
    ASSERT_TRUE(shortId.FromAlphanum6("0000000000")); // 60 bits: too few for 64 squares
    EXPECT_EQ(ThrownText([&] { shortId.ToBoard(board); }), "Wrong chessboard id");

    TChessboardId badIndex;
    badIndex.Clear();
    badIndex.AppendBit(1);
    for (int bit : {0, 0, 1, 1}) // index 12
        badIndex.AppendBit(bit);
    for (int i = 0; i < 63; ++i)
        badIndex.AppendBit(0);
    EXPECT_EQ(ThrownText([&] { badIndex.ToBoard(board); }), "Unknown figure short code");

    TChessboardId text;
    EXPECT_FALSE(text.FromAlphanum6("000-000"));
    EXPECT_FALSE(text.FromAlphanum6("000_000"));
    EXPECT_FALSE(text.FromAlphanum6("\xc3\xa9"));
    EXPECT_TRUE(text.FromAlphanum6(std::string(53, 'z')));
    EXPECT_FALSE(text.FromAlphanum6(std::string(54, '0')));
}

TEST(ChessboardId, LetterCaseKeepsNamesApart)
{
    TChessboardId lower, upper;
    ASSERT_TRUE(lower.FromAlphanum6("a"));
    ASSERT_TRUE(upper.FromAlphanum6("A"));
    EXPECT_EQ(lower.m_byBits[0], 10);
    EXPECT_EQ(upper.m_byBits[0], 36);

    TChessboardId one, other;
    ASSERT_TRUE(one.FromAlphanum6("1bc2"));
    ASSERT_TRUE(other.FromAlphanum6("1bC2"));
    EXPECT_EQ(GetLiChessCacheFileName(one), "./SavedTmpSyzygyData/1bc2.0.lichess");
    EXPECT_EQ(GetLiChessCacheFileName(other), "./SavedTmpSyzygyData/1bC2.2.lichess");
}

TEST(TextUtils, LetterCaseSignature)
{
    EXPECT_EQ(EncodeLetterCase(""), "");
    EXPECT_EQ(EncodeLetterCase("12()"), "");
    EXPECT_EQ(EncodeLetterCase("aBc"), "2");
    EXPECT_EQ(EncodeLetterCase("A1B2C3D4E"), "v");       // five upper-case letters: 31
    EXPECT_EQ(EncodeLetterCase("ABCDEF"), "v1");         // the sixth letter starts a second character
    EXPECT_EQ(EncodeLetterCase("abcdefghijK"), "00"
                                               "1");     // the eleventh letter is bit 0 of the third character
    const uint8_t bits[] = {0x0A};
    EXPECT_EQ(ToAlphanum5(bits, 5), "a");
    EXPECT_EQ(ToAlphanum5(bits, 0), "");
}
