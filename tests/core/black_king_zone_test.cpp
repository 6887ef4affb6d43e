#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"

namespace {

struct TZoneCase {
    const char* name;
    TPieceList pieces;
    int count;
    int pairFlag; // -1: must stay untouched
    int rowFlag;  // -1: must stay untouched
};

TEST(BlackKingZone, CountsAndFlags)
{
    const TZoneCase cases[] = {
        {"nothing near", {{"e5", BK}, {"a1", WK}}, 8, -1, -1},
        {"rook on a6 takes the 6th rank", {{"e5", BK}, {"h1", WK}, {"a6", WR}}, 5, -1, -1},
        {"rook's line ends at the first piece", {{"e5", BK}, {"h1", WK}, {"a6", WR}, {"d6", BP}}, 7, -1, -1},
        {"facing White king takes the 4th rank", {{"e5", BK}, {"e3", WK}}, 5, -1, -1},
        {"corner rook takes two cells and the far corners", {{"e5", BK}, {"h1", WK}, {"f6", WR}}, 4, -1, -1},
        {"knight's jumps", {{"e5", BK}, {"h1", WK}, {"c3", WN}}, 6, -1, -1},
        {"bishop's diagonal", {{"e5", BK}, {"h1", WK}, {"a8", WB}}, 6, -1, -1},
        {"opposite corners free",
         {{"e5", BK}, {"a1", WK}, {"d4", BP}, {"e4", BP}, {"d5", BP}, {"f5", BP}, {"e6", BP}, {"f6", BP}},
         2, 1, -1},
        {"two free squares on one file",
         {{"e5", BK}, {"a1", WK}, {"e4", BP}, {"f4", BP}, {"d5", BP}, {"f5", BP}, {"e6", BP}, {"f6", BP}},
         2, 0, -1},
        {"the row above free", {{"e5", BK}, {"a1", WK}, {"d4", BP}, {"e4", BP}, {"f4", BP}, {"d5", BP}, {"f5", BP}},
         3, -1, 1},
        {"three free squares not in a row",
         {{"e5", BK}, {"a1", WK}, {"d4", BP}, {"e4", BP}, {"f4", BP}, {"d5", BP}, {"f6", BP}}, 3, -1, 0},
        {"White pawn next to the king, undefended", {{"e5", BK}, {"a1", WK}, {"f5", WP}}, 7, -1, -1},
        {"White pawn next to the king, defended along the rank", {{"e5", BK}, {"a1", WK}, {"f5", WP}, {"h5", WR}},
         6, -1, -1},
    };
    for (const TZoneCase& c : cases) {
        TChessboard position = MakePosition(c.pieces);
        uint8_t pair = 9, row = 9;
        EXPECT_EQ(CountBlackKingZoneFreeSquares(position, &pair, &row), c.count) << c.name;
        EXPECT_EQ(pair, c.pairFlag < 0 ? 9 : c.pairFlag) << c.name;
        EXPECT_EQ(row, c.rowFlag < 0 ? 9 : c.rowFlag) << c.name;
    }
}

} // namespace
