#include "core/rules/chessboard.h"
#include "precalc/board_pattern.h"
#include "precalc/sort_indication_move.h"
#include "precalc_fixtures.h"

namespace {

TEST(SortIndicationMoveTest, ParsesAndWritesBack)
{
    struct Case {
        const char* text;
        const char* written;
        uint8_t piece, from, to, capture, check, promotion;
        int16_t number;
        uint8_t tilde, star;
    } cases[] = {
        {"Qd1-h5+", "Qd1-h5+", WQ, 3, 39, 255, 1, 0, 0, 0, 0},
        {"12.e4", "12.e4", 0, 255, 28, 255, 0, 0, 12, 0, 0},
        {"~Nf3:e5*", "~Nf3:e5", WN, 21, 36, 1, 0, 0, 0, 1, 1},
        {"0-0", "e1>g1", 0, 4, 6, 0, 0, 0, 0, 0, 0},
        {"0-0-0", "e1>c1", 0, 4, 2, 0, 0, 0, 0, 0, 0},
        {"e8Q", "e8Q", 0, 255, 60, 255, 0, KIND_QUEEN, 0, 0, 0},
        {" Rh1:h8++ ", "Rh1:h8++", WR, 7, 63, 1, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TSortIndicationMove move = ParseSortIndicationMove(c.text);
        EXPECT_EQ(move.m_byPiece, c.piece) << c.text;
        EXPECT_EQ(move.m_byFrom, c.from) << c.text;
        EXPECT_EQ(move.m_byTo, c.to) << c.text;
        EXPECT_EQ(move.m_byCapture, c.capture) << c.text;
        EXPECT_EQ(move.m_byCheck, c.check) << c.text;
        EXPECT_EQ(move.m_byPromotion, c.promotion) << c.text;
        EXPECT_EQ(move.m_shMoveNumber, c.number) << c.text;
        EXPECT_EQ(move.m_bTilde, c.tilde) << c.text;
        EXPECT_EQ(move.m_bStar, c.star) << c.text;
        EXPECT_EQ(move.ToText(), c.written) << c.text;
    }
}

TEST(SortIndicationMoveTest, Errors)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Invalid description of SortIndication"},
        {"0-1", "Invalid description of SortIndication: 0-1"},
        {"Nf", "Invalid description of SortIndication: Nf"},
        {"e8QR", "Move description too long (note that moves should be separated with a comma or semicolon)"},
        {"Xd1-d2", "Unknown figure letter: X"},
    };
    for (const Case& c : cases) {
        try {
            ParseSortIndicationMove(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const ChessException& error) {
            EXPECT_EQ(error.Message(), c.message) << c.text;
        }
    }
}

TEST(BoardPatternTest, DigitsAllowEmptySquaresAndBlackPawnsOnly)
{
    const std::string empty = "8/8/8/8/8/8/8/8";
    EXPECT_TRUE(MatchesBoardPattern(BoardFromFen("8/8/8/8/8/2k5/8/4K3 w - - 0 1").m_board,
                                    "8/8/8/8/8/2k5/8/4K3"));
    uint8_t board[64] = {};
    EXPECT_TRUE(MatchesBoardPattern(board, empty));
    board[Square(3, 4)] = BP;
    EXPECT_TRUE(MatchesBoardPattern(board, empty));
    EXPECT_TRUE(MatchesBoardPattern(board, "8/8/8/3p4/8/8/8/8"));
    board[Square(3, 4)] = EMPTY;
    EXPECT_FALSE(MatchesBoardPattern(board, "8/8/8/3p4/8/8/8/8"));
    board[Square(3, 3)] = WP;
    EXPECT_FALSE(MatchesBoardPattern(board, empty));
    EXPECT_FALSE(MatchesBoardPattern(board, "8/8/8/8/8/8/8"));
}

} // namespace
