#include <gtest/gtest.h>

#include "problems/prize_source.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

TEST(PrizeSourceTest, DatabaseTextWithPrizeYearAndStipulation)
{
    TChessProblem problem;
    TProblemSource source;
    ParseProblemSource(*problem.m_pRoot, source,
                       L"P1234567\r\n>Surname, Given\r\nDie Schwalbe 1999\r\n1st Prize\r\n#3\r\n"
                       L"8/8/8/8/8/8/8/K1k5 w - - 0 1");
    EXPECT_TRUE(source.m_bFound);
    EXPECT_EQ(source.m_wsIds, L"P1234567");
    EXPECT_EQ(source.m_wsAuthors, L"Surname, Given");
    EXPECT_EQ(source.m_nYear, 1999);
    EXPECT_EQ(source.m_shPrize, 1);
    EXPECT_EQ(source.m_nMoves, 3);
    EXPECT_EQ(source.m_sFEN, "8/8/8/8/8/8/8/K1k5 w - - 0 1");

    ASSERT_TRUE(ApplyProblemSource(*problem.m_pRoot, source));
    EXPECT_EQ(problem.m_wsDescription, L"Surname, Given, 1999, P1234567");
    EXPECT_EQ(problem.m_setTags.count(L"1st prize"), 1u);
    EXPECT_EQ(problem.m_nStipulationPlies, 5);
    EXPECT_EQ(problem.m_pRoot->m_wPliesLeft, 5);
    EXPECT_EQ(problem.m_pRoot->GetFEN(true), "8/8/8/8/8/8/8/K1k5");
}

TEST(PrizeSourceTest, LineRules)
{
    TChessProblem problem;
    TProblemSource other;
    ParseProblemSource(*problem.m_pRoot, other, L"Some source 12345\nSurname, Given\nMeson: 678\n2nd-4th Prize");
    EXPECT_EQ(other.m_wsIds, L"Y12345, M678");
    EXPECT_EQ(other.m_wsAuthors, L"Given Surname");
    EXPECT_EQ(other.m_shPrize, 2);

    TProblemSource german;
    ParseProblemSource(*problem.m_pRoot, german, L"x\n11. Preis\n1998\n2005");
    EXPECT_EQ(german.m_shPrize, 1);
    EXPECT_EQ(german.m_nYear, 1998);

    TProblemSource nothing;
    ParseProblemSource(*problem.m_pRoot, nothing, L"hello\nworld");
    EXPECT_FALSE(nothing.m_bFound);

    std::wstring id;
    EXPECT_TRUE(ShortSourceId(L"Albrecht: 77", id));
    EXPECT_EQ(id, L"A77");
    EXPECT_TRUE(ShortSourceId(L"PDB: P100", id));
    EXPECT_EQ(id, L"P100");
    EXPECT_FALSE(ShortSourceId(L" PDB: P100", id));
    EXPECT_EQ(FindYear(L"abc (1987)", 0), 4);
    EXPECT_EQ(FindYear(L"abc 3987", 0), -1);
    EXPECT_TRUE(LooksLikeFenPlacement(L"8/8/8/8/8/8/8/K1k5 w"));
    EXPECT_FALSE(LooksLikeFenPlacement(L"8/8/8/8/8/8/8/K1k6"));

    // A stipulation the search cannot hold is refused before anything changes.
    TProblemSource tooLong;
    tooLong.m_nMoves = 400;
    EXPECT_THROW(ApplyProblemSource(*problem.m_pRoot, tooLong), std::string);
}
