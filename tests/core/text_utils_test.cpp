#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/texts/text_utils.h"

namespace {

TEST(TextUtils, NumbersAndPadding)
{
    EXPECT_EQ(IntToZeroPaddedString(7, 3), "007");
    EXPECT_EQ(IntToZeroPaddedString(1234, 2), "1234");
    EXPECT_EQ(IntToZeroPaddedString(5, 0), "5");
    EXPECT_EQ(PadToTwoDigits(""), "00");
    EXPECT_EQ(PadToTwoDigits("7"), "07");
    EXPECT_EQ(PadToTwoDigits("123"), "123");
    EXPECT_EQ(IntToString(-12), "-12");
    EXPECT_EQ(IntToWString(-12), L"-12");
    EXPECT_EQ(HexText(0x80044), "80044h");
    EXPECT_EQ(HexText(0), "0h");
}

TEST(TextUtils, Trimming)
{
    EXPECT_EQ(TrimSpaces(std::string("\t a b \t")), "\t a b \t");
    EXPECT_EQ(TrimSpaces(std::string("  a b  ")), "a b");
    EXPECT_EQ(TrimChar(L"xxaxbxx", L'x'), L"axb");
    EXPECT_EQ(TrimChar(L"xxx", L'x'), L"");
    std::wstring text = L"a-b--c";
    RemoveChar(text, L'-');
    EXPECT_EQ(text, L"abc");
}

TEST(TextUtils, SplitKeepsEmptyPieces)
{
    struct TCase {
        const char* text;
        std::vector<std::string> pieces;
    };
    const TCase cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"abc", {"abc"}},
        {"a,b,", {"a", "b", ""}},
        {"", {""}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> pieces = {"kept"};
        SplitString(c.text, ',', pieces);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
    }
}

TEST(TextUtils, TrailingX)
{
    std::wstring name = L"problems.cp";
    SetTrailingX(name, true);
    EXPECT_EQ(name, L"problems.cpx");
    SetTrailingX(name, true);
    EXPECT_EQ(name, L"problems.cpx");
    SetTrailingX(name, false);
    EXPECT_EQ(name, L"problems.cp");
    SetTrailingX(name, false);
    EXPECT_EQ(name, L"problems.cp");
}

TEST(TextUtils, ReplaceEntryTail)
{
    const std::vector<TLineEntry> line = {{L"1. e4 ", "", L""}, {L"e5 ", "", L""}, {L"2. Nf3", "tag", L""}};

    std::vector<TLineEntry> entries = line;
    EXPECT_TRUE(ReplaceEntryTail(entries, L"1. e4 e5 2. Nf3", false)); // all agree: unchanged
    EXPECT_EQ(entries.size(), 3u);

    entries = line;
    EXPECT_FALSE(ReplaceEntryTail(entries, L"1. e4 c5", false)); // a later entry has a tag
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].m_text, L"e5 ");

    entries = line;
    EXPECT_TRUE(ReplaceEntryTail(entries, L"1. e4 c5", true));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].m_text, L"c5");

    entries = line;
    EXPECT_TRUE(ReplaceEntryTail(entries, L"1. e4 e5 2. Nc3", false)); // no tag after the last entry
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].m_text, L"2. Nc3");
}

TEST(TextUtils, MaskToBitSet)
{
    std::vector<uint32_t> bits = {99};
    MaskToBitSet(0x80000005, bits);
    EXPECT_EQ(bits, (std::vector<uint32_t>{0x1, 0x4, 0x80000000}));
}

} // namespace
