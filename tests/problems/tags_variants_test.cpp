#include <gtest/gtest.h>

#include "problems/tags_variants.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

TEST(TagsVariantsTest, VariantLineWordsCommentsAndNames)
{
    TVariant variant;
    ParseVariantLine(variant, L"{Main variant} e2-e4 e7-e5[forced] Qd1-h5+", false);
    EXPECT_EQ(variant.m_name, L"Main variant");
    ASSERT_EQ(variant.m_moves.size(), 3u);
    EXPECT_EQ(variant.m_moves[1].m_comment, L"forced");
    EXPECT_EQ(variant.m_moves[2].m_text, "Qd1-h5");
    EXPECT_TRUE(IsSameMove(variant.m_moves[2].m_move, MakeMove(Square(3, 0), Square(7, 4))));
    {
        TLanguageScope polish(0);
        ParseVariantLine(variant, L"{Main variant} e2-e4", true);
        EXPECT_EQ(variant.m_name, L"Wariant główny");
    }
    ParseVariantLine(variant, L"e2-e4 e7-e5x 0-0", false);
    EXPECT_EQ(variant.m_name, L"");
    EXPECT_EQ(variant.m_moves[1].m_text, "e7-e5");
    EXPECT_TRUE(IsSameMove(variant.m_moves[2].m_move, MakeMove(Square(4, 0), Square(6, 0))));
    EXPECT_THROW(ParseVariantLine(variant, L"{x} e2-e9", false), ChessException);

    std::wstring word, comment;
    size_t cursor = 0;
    const std::wstring line = L"  a1[two words] b2[open";
    ASSERT_TRUE(ReadVariantWord(line, cursor, word, comment));
    EXPECT_EQ(word, L"a1");
    EXPECT_EQ(comment, L"two words");
    ASSERT_TRUE(ReadVariantWord(line, cursor, word, comment));
    EXPECT_EQ(comment, L"open");
    EXPECT_FALSE(ReadVariantWord(line, cursor, word, comment));
    cursor = 0;
    EXPECT_FALSE(ReadVariantWord(L" -\nb2", cursor, word, comment));
}

// Long lines, with blanks and without: every word is read once and in order.
TEST(TagsVariantsTest, LongVariantLines)
{
    const size_t moves = 200000;
    const std::wstring separators[] = {L" ", L"[!]", L"[]  "};
    for (const std::wstring& separator : separators) {
        std::wstring line = L"{Long}";
        for (size_t i = 0; i < moves; ++i)
            line += (i % 2 == 0 ? L"a1-a2" : L"h8-h7") + separator;
        TVariant variant;
        ParseVariantLine(variant, line, false);
        EXPECT_EQ(variant.m_name, L"Long");
        ASSERT_EQ(variant.m_moves.size(), moves) << "separator " << &separator - separators;
        EXPECT_EQ(variant.m_moves.back().m_text, "h8-h7");
        EXPECT_EQ(variant.m_moves.back().m_comment, separator == L"[!]" ? L"!" : L"");
    }
}

TEST(TagsVariantsTest, SectionsOfAnEntry)
{
    std::string error;
    auto problem = ParseEntry("1 #2\n//#TAGS\n//#sea snake\n//#en passant\n//#TAGS\n//#\n"
                              "//!VARIANTS\n//!{A} e2-e4\n//!{A} d2-d4\n//!e2-e4\n"
                              "{ FEN: k7/8/8/8/8/8/8/K7 }",
                              error);
    ASSERT_NE(problem, nullptr) << error;
    EXPECT_EQ(problem->m_setTags, (std::set<std::wstring>{L"", L"TAGS", L"en passant", L"sea snake"}));
    ASSERT_EQ(problem->m_mapVariants.size(), 2u);
    EXPECT_EQ(problem->m_mapVariants.at(L"A").m_moves[0].m_text, "d2-d4"); // the second line of a name wins
    EXPECT_EQ(problem->m_mapVariants.count(L""), 1u);                     // no braces: the empty name
    EXPECT_EQ(GetKnownTags().count(L"en passant"), 1u);

    EXPECT_EQ(TagsToText(*problem), L"//#TAGS\n//#\n//#TAGS\n//#en passant\n//#sea snake\n");
    EXPECT_EQ(VariantsToText(problem->m_mapVariants, true, true),
              L"//!VARIANTS\n//!{} e2-e4\n//!{A} d2-d4\n//!ENDVARIANTS\n");
}

TEST(TagsVariantsTest, TranslationOfTagsAndMainVariant)
{
    TChessProblem problem;
    problem.m_setTags = {L"wąż morski", L"castling", L"own tag"};
    TranslateProblemTags(problem, 1);
    EXPECT_EQ(problem.m_setTags, (std::set<std::wstring>{L"castling", L"own tag", L"sea snake"}));
    TranslateProblemTags(problem, 0);
    EXPECT_EQ(problem.m_setTags, (std::set<std::wstring>{L"roszada", L"own tag", L"wąż morski"}));
    TranslateProblemTags(problem, 2); // no Ukrainian texts: nothing is lost
    EXPECT_EQ(problem.m_setTags, (std::set<std::wstring>{L"roszada", L"own tag", L"wąż morski"}));

    std::map<std::wstring, TVariant> variants;
    variants[L"Main variant"].m_name = L"Main variant";
    TranslateMainVariantName(variants, 2);
    ASSERT_EQ(variants.count(L"Основний варіант"), 1u);
    EXPECT_EQ(variants.at(L"Основний варіант").m_name, L"Основний варіант");
    EXPECT_EQ(variants.size(), 1u);

    size_t rows = 0;
    const TThemeTagRow* table = ThemeTagTable(rows);
    EXPECT_EQ(rows, 52u);
    EXPECT_EQ(std::wstring(table[51].m_pEnglish), L"decastling");
}
