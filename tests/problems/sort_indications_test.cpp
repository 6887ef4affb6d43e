#include <gtest/gtest.h>

#include "problems/sort_indications.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

namespace {

std::string ItemError(const std::string& text)
{
    TSortIndicationItem item;
    try {
        ParseSortIndicationItem(item, text);
    } catch (const std::string& message) {
        return message;
    }
    return "no error";
}

// A game entry whose displayed position ends the given moves.
std::unique_ptr<TChessProblem> Game(const std::string& fen, const std::string& moves)
{
    std::string error;
    auto problem = ParseEntry("1 { FEN: " + fen + " MOVES: " + moves + " }", error);
    EXPECT_NE(problem, nullptr) << error;
    return problem;
}

} // namespace

TEST(SortIndicationsTest, ItemsReadAndWriteBack)
{
    struct TCase {
        const char* m_pText;
        const char* m_pWritten;
    };
    const TCase cases[] = {
        {"0-0", "e1>g1"},
        {"0-0-0", "e1>c1"},
        {"~Qd8*", "~Qd8"},
        {"1.Qd1-d8", "1.Qd1-d8"},
        {" 2. Qd1:d5++ ", "2.Qd1:d5++"},
        {"3.e7>e8N+", "3.e7>e8N+"},
        {"pe4", "pe4"},
        {"12.E2-E4", "12.e2-e4"},
        {"e8q", "e8Q"},
    };
    for (const TCase& c : cases) {
        TSortIndicationItem item;
        ParseSortIndicationItem(item, c.m_pText);
        EXPECT_EQ(SortIndicationItemToText(item), c.m_pWritten) << c.m_pText;
    }
    TSortIndicationItem star;
    ParseSortIndicationItem(star, "~Qd8*");
    EXPECT_TRUE(star.m_bTilde && star.m_bStar);
    EXPECT_EQ(star.m_byPiece, WQ);
    EXPECT_EQ(star.m_byFrom, SI_ANY_SQUARE);
    TSortIndicationItem castle;
    ParseSortIndicationItem(castle, "0-0");
    EXPECT_EQ(castle.m_byCaptureMark, SI_NO_CAPTURE);

    const char* const tooLong =
        "Move description too long (note that moves should be separated with a comma or semicolon)";
    EXPECT_EQ(ItemError("e8=Q"), tooLong);
    EXPECT_EQ(ItemError("1.Qd1:d5+; 2.e8Q"), tooLong);
    EXPECT_EQ(ItemError("z9"), "Invalid description of SortIndication: z9");
    EXPECT_EQ(ItemError("0-0-0-0"), "Invalid description of SortIndication: 0-0-0-0");
    EXPECT_EQ(ItemError("Qd1-"), "Invalid description of SortIndication: Qd1-");
    EXPECT_EQ(ItemError("  "), "Invalid description of SortIndication");
    TLanguageScope polish(0);
    EXPECT_EQ(ItemError("z9"), "Niepoprawny opis SortIndication: z9");
}

TEST(SortIndicationsTest, SetsSplitAtCommasElseSemicolonsAndFailuresRestore)
{
    TSortIndicationSet set;
    ParseSortIndications(set, "1.Qd1-d8; 2.e8Q");
    ASSERT_EQ(set.m_mapItems.size(), 2u);
    EXPECT_EQ(set.m_mapItems.at(1).size(), 1u);
    EXPECT_EQ(set.m_mapItems.at(2).size(), 1u);
    EXPECT_EQ(set.m_bHasUnnumberedItems, 0);
    EXPECT_EQ(SortIndicationsToText(set), "1.Qd1-d8; 2.e8Q");

    EXPECT_THROW(ParseSortIndications(set, "1.Qd1-d8, 1.Qd1:d5+; 2.e8Q"), std::string);
    EXPECT_EQ(SortIndicationsToText(set), "1.Qd1-d8; 2.e8Q"); // put back

    ParseSortIndications(set, "Kd2, 1.Kd3");
    EXPECT_EQ(set.m_bHasUnnumberedItems, 1);
    EXPECT_EQ(SortIndicationsToText(set), "Kd2; 1.Kd3");
    ParseSortIndications(set, "  ");
    EXPECT_FALSE(set.HasItems());
    EXPECT_EQ(set.m_bHasUnnumberedItems, 0);
}

TEST(SortIndicationsTest, VariantItemsAreNumberedAndLinked)
{
    TVariant variant;
    variant.m_name = L"V";
    for (const char* text : {"Qd1-d8", "Ka8-a7", "Qd8-d4"})
        variant.m_moves.push_back(TVariantMove{MakeMove(0, 0), text, L""});
    TSortIndicationSet set;
    AddVariantToSortIndications(set, variant);
    ASSERT_EQ(set.m_mapVariants.size(), 1u);
    ASSERT_EQ(set.m_mapItems.size(), 2u);
    const TSortIndicationItem& first = set.m_mapItems.at(1).at(0);
    const TSortIndicationItem& third = set.m_mapItems.at(2).at(0);
    EXPECT_EQ(SortIndicationItemToText(first), "1.Qd1-d8");
    EXPECT_EQ(SortIndicationItemToText(third), "2.Qd8-d4");
    EXPECT_EQ(first.m_bChained, 0);
    EXPECT_EQ(first.m_pVariant, set.m_mapVariants.at(L"V"));

    std::vector<TVariantMove> entries = variant.m_moves;
    entries[2].m_text = "5. Qd8-d4";
    NumberVariantMoves(entries);
    EXPECT_EQ(entries[0].m_text, "1. Qd1-d8");
    EXPECT_EQ(entries[1].m_text, "Ka8-a7");
    EXPECT_EQ(entries[2].m_text, "5. Qd8-d4");
}

TEST(SortIndicationsTest, MatchingTheLineOfEarlierMoves)
{
    // 1.Qd8+ Rxd8 2.Ke2 Ka7 3.Kf3: the first move is the queen move to d8, which the rook can take.
    auto game = Game("r3k3/8/8/8/8/8/8/3QK3", "Qd1-d8 Ra8:d8 Ke1-e2 Ke8-e7 Ke2-f3");
    ASSERT_NE(game, nullptr);
    const TChessboard& afterThird = *game->m_pDisplayed;
    const TChessboard& afterSecond = *afterThird.m_pParent->m_pParent;

    auto match = [&](const char* text, uint16_t number, const TChessboard& position) {
        TSortIndicationSet set;
        ParseSortIndications(set, text);
        return MatchSortIndications(set, number, position);
    };
    EXPECT_TRUE(match("1.Qd8, 3.Kf3", 3, afterThird));
    EXPECT_TRUE(match("1.Qd1:d8, 3.Kf3", 3, afterThird) == false); // the move was no capture
    EXPECT_TRUE(match("1.Qd1>d8+, 3.Kf3", 3, afterThird));        // a check
    EXPECT_FALSE(match("1.Qd7, 3.Kf3", 3, afterThird));
    EXPECT_TRUE(match("1.Qd7, Qd8, 3.Kf3", 3, afterThird)); // an item without number fits as well
    EXPECT_FALSE(match("1.Qd8*, 2.Ke2", 2, afterSecond)); // the queen can be taken on d8
    EXPECT_TRUE(match("1.Qd8, 2.Ke2", 2, afterSecond));
    EXPECT_FALSE(match("1.Rd8, 2.Ke2", 2, afterSecond)); // another piece
    EXPECT_FALSE(match("1.Qd8++, 2.Ke2", 2, afterSecond)); // not a double check
}

TEST(SortIndicationsTest, BoardPatterns)
{
    auto game = Game("4k3/8/8/8/8/8/8/4K3", "Ke1-e2");
    ASSERT_NE(game, nullptr);
    const uint8_t* board = game->m_pRoot->m_board;
    EXPECT_TRUE(MatchesBoardPattern(board, "4k3/8/8/8/8/8/8/4K3"));
    EXPECT_FALSE(MatchesBoardPattern(board, "4k3/8/8/8/8/8/8/3K4"));
    EXPECT_FALSE(MatchesBoardPattern(board, "4k3/9/8/8/8/8/8/4K3"));
    EXPECT_FALSE(MatchesBoardPattern(board, "4k3/8/8/8/8/8/8/4K3/8"));
    EXPECT_TRUE(MatchesBoardPattern(board, "4k3"));
}
