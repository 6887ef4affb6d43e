#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/test_position.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char* const INITIAL_PLACEMENT = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// Positions linked as the search links them: one search context whose root is the first position built.
class FenTest : public testing::Test {
protected:
    FenTest() : m_context(std::make_unique<TSearchContext>()) {}

    // A position with the pieces given, White to move at the root of a mate in 3 (plies left = plies at root = 5).
    TChessboard Position(const TPieceList& pieces)
    {
        TChessboard position = MakePosition(pieces, 5);
        position.m_pSearchContext = m_context.get();
        return position;
    }

    TChessboard InitialArray()
    {
        TChessboard position = Position({});
        const uint8_t officers[8] = {KIND_ROOK, KIND_KNIGHT, KIND_BISHOP, KIND_QUEEN,
                                     KIND_KING, KIND_BISHOP, KIND_KNIGHT, KIND_ROOK};
        for (int file = 0; file < 8; ++file) {
            position.m_board[Square(file, 0)] = WHITE | officers[file];
            position.m_board[Square(file, 1)] = WP;
            position.m_board[Square(file, 6)] = BP;
            position.m_board[Square(file, 7)] = BLACK | officers[file];
        }
        return position;
    }

    // The child of parent after the move, played on the board only (castling and en passant are not needed).
    static TChessboard Child(TChessboard& parent, const char* from, const char* to)
    {
        TChessboard child = parent;
        child.m_pParent = &parent;
        child.m_board[Sq(to)] = child.m_board[Sq(from)];
        child.m_board[Sq(from)] = EMPTY;
        child.m_lastMove = MakeMove(Sq(from), Sq(to));
        --child.m_wPliesLeft;
        return child;
    }

    void SetRoot(TChessboard& root) { m_context->m_state.m_pRoot = &root; }

    std::unique_ptr<TSearchContext> m_context;
};

} // namespace

TEST_F(FenTest, InitialArray)
{
    TChessboard root = InitialArray();
    SetRoot(root);
    EXPECT_EQ(root.GetFEN(false), std::string(INITIAL_PLACEMENT) + " w KQkq - 0 1");
    EXPECT_EQ(root.GetFEN(true), INITIAL_PLACEMENT);
    char buffer[FEN_BUFFER_SIZE];
    EXPECT_EQ(std::string(root.ToFEN(buffer, false, 64)), std::string(INITIAL_PLACEMENT) + " w KQkq - 0 64");
}

TEST_F(FenTest, CastlingFollowsRootAndHistory)
{
    // The root had no rook on h1: no 'K' even though one stands there now.
    TChessboard root = Position({{"e1", WK}, {"a1", WR}, {"e8", BK}, {"h8", BR}});
    SetRoot(root);
    TChessboard now = root;
    now.m_board[Sq("h1")] = WR;
    EXPECT_EQ(now.GetFEN(false), "4k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1");

    // The h8 rook went away and came back; the a1 rook was captured on a1 by nothing: only the moves' targets count.
    TChessboard full = Position({{"e1", WK}, {"a1", WR}, {"h1", WR}, {"e8", BK}, {"a8", BR}, {"h8", BR}});
    SetRoot(full);
    EXPECT_EQ(GetCastlingAvailability(full), 15);
    TChessboard p1 = Child(full, "h1", "h2");
    TChessboard p2 = Child(p1, "h8", "g8");
    TChessboard p3 = Child(p2, "h2", "h1");
    TChessboard p4 = Child(p3, "g8", "h8");
    EXPECT_EQ(p4.GetFEN(false), "r3k2r/8/8/8/8/8/8/R3K2R w Qq - 0 3");
    // The king went to f1 and back: White has no castling, whatever the rooks did.
    TChessboard k1 = Child(full, "e1", "f1");
    TChessboard k2 = Child(k1, "a8", "b8");
    TChessboard k3 = Child(k2, "f1", "e1");
    EXPECT_EQ(GetCastlingAvailability(k3), CASTLE_BLACK_KINGSIDE);
    // The first position without a parent ends the walk: its own last move is not history.
    full.m_lastMove = MakeMove(Sq("e2"), Sq("e1"));
    EXPECT_EQ(GetCastlingAvailability(full), 15);
    // No rook in either corner: no castling for that side even with the king at home.
    TChessboard bare = Position({{"e1", WK}, {"e8", BK}});
    SetRoot(bare);
    EXPECT_EQ(bare.GetFEN(false), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
}

TEST_F(FenTest, EnPassantField)
{
    TChessboard root = InitialArray();
    SetRoot(root);
    TChessboard e4 = Child(root, "e2", "e4");
    EXPECT_EQ(e4.GetFEN(false), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    TChessboard d5 = Child(e4, "d7", "d5");
    EXPECT_EQ(d5.GetFEN(false), "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
    TChessboard nf3 = Child(root, "g1", "f3");
    EXPECT_EQ(nf3.GetFEN(false), "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1");
    TChessboard e3 = Child(root, "e2", "e3");
    EXPECT_TRUE(EndsWith(e3.GetFEN(false), " b KQkq - 0 1"));
    // A position without a parent never names a square, whatever its last move says.
    e4.m_pParent = nullptr;
    EXPECT_TRUE(EndsWith(e4.GetFEN(false), " b KQkq - 0 1"));
}

TEST_F(FenTest, PlacementLettersAndMoveNumber)
{
    TChessboard position = Position({{"a1", 0xA2}, {"b1", 0x43}, {"c1", 0x83}, {"d1", WN}, {"e1", BB}});
    EXPECT_EQ(position.GetFEN(true), "8/8/8/8/8/8/8/ EeNb3");
    position.m_wPliesAtRoot = 9;
    position.m_wPliesLeft = 2;
    EXPECT_TRUE(EndsWith(position.GetFEN(false), " b - - 0 4"));
    position.m_wPliesLeft = 20; // more plies left than at the root: the division truncates toward zero
    EXPECT_TRUE(EndsWith(position.GetFEN(false), " b - - 0 -4"));

    TChessboard empty = Position({});
    EXPECT_EQ(empty.GetFEN(true), "8/8/8/8/8/8/8/8");
    // The bare placement writer needs no position around the board.
    char buffer[FEN_BUFFER_SIZE];
    const char* end = WriteFENPlacement(empty.m_board, buffer);
    EXPECT_EQ(end - buffer, 15);
}

TEST_F(FenTest, LongestTextFitsTheBuffer)
{
    TChessboard position = Position({});
    for (int square = 0; square < 64; ++square)
        position.m_board[square] = (square & 1) ? BQ : WQ;
    position.m_wPliesAtRoot = 0;
    position.m_wPliesLeft = 65535;
    char buffer[FEN_BUFFER_SIZE + 16];
    std::memset(buffer, 0x7F, sizeof(buffer));
    position.ToFEN(buffer, false, 0);
    EXPECT_EQ(std::string(buffer).substr(71), " w - - 0 -32766");
    EXPECT_EQ(static_cast<unsigned char>(buffer[FEN_BUFFER_SIZE]), 0x7F);
}

TEST_F(FenTest, ReaderFillsAndValidates)
{
    TChessboard position = Position({});
    SetRoot(position);
    bool restricted = true, enPassant = false;
    ASSERT_TRUE(ParseFEN(position, INITIAL_PLACEMENT, restricted, enPassant));
    EXPECT_FALSE(restricted);
    EXPECT_FALSE(enPassant);
    EXPECT_EQ(position.GetFEN(false), std::string(INITIAL_PLACEMENT) + " w KQkq - 0 1");
    EXPECT_EQ(position.m_byPieceCount[PC_WHITE_PAWNS], 8);
    EXPECT_EQ(position.WhiteKingSquare(), Sq("e1"));
    EXPECT_EQ(position.BlackKingSquare(), Sq("e8"));

    // Polish letters; lower case is Black.
    ASSERT_TRUE(ParseFEN(position, "hwgs4/8/8/8/8/8/8/K6k", restricted, enPassant));
    EXPECT_EQ(position.m_board[Sq("a8")], BQ);
    EXPECT_EQ(position.m_board[Sq("b8")], BR);
    EXPECT_EQ(position.m_board[Sq("c8")], BB);
    EXPECT_EQ(position.m_board[Sq("d8")], BN);
    EXPECT_EQ(position.m_chWhiteKingChecker, static_cast<int8_t>(Sq("a8")));
}

TEST_F(FenTest, ReaderFlags)
{
    const std::string initial = INITIAL_PLACEMENT;
    struct Case {
        std::string text;
        bool restricted;
        bool enPassant;
    } cases[] = {
        {initial, false, false},
        {initial + " w - - 0 1", true, false},
        {initial + " w -", true, false},
        {initial + " w Kkq - 0 1", true, false},
        {initial + " w KQkq e3 0 1", false, true},
        {initial + " w KQkq - 0 1", false, false},
        {initial + "   w   KQkq   e3", false, true},
        {initial + " w KQkq", false, false},
        {initial + " w KQkq  ", false, false}, // trailing blanks name no en-passant square
        {initial + " b qkQK - 7 30", false, false},
    };
    for (const Case& c : cases) {
        TChessboard position = Position({});
        SetRoot(position);
        bool restricted = !c.restricted;
        bool enPassant = false;
        ASSERT_TRUE(ParseFEN(position, c.text.c_str(), restricted, enPassant)) << c.text;
        EXPECT_EQ(restricted, c.restricted) << c.text;
        EXPECT_EQ(enPassant, c.enPassant) << c.text;
    }

    // A castling letter that the position does not allow is ignored; what it allows and the text lacks restricts.
    TChessboard position = Position({});
    SetRoot(position);
    bool restricted = false, enPassant = false;
    ASSERT_TRUE(ParseFEN(position, "4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", restricted, enPassant));
    EXPECT_FALSE(restricted);
    ASSERT_TRUE(ParseFEN(position, "4k3/8/8/8/8/8/8/4K2R w Qkq - 0 1", restricted, enPassant));
    EXPECT_TRUE(restricted);
    ASSERT_TRUE(ParseFEN(position, "r3k3/8/8/8/8/8/8/4K3 w K - 0 1", restricted, enPassant));
    EXPECT_TRUE(restricted);
}

TEST_F(FenTest, ReaderRejects)
{
    const char* const texts[] = {
        "",
        " rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // a leading blank empties the placement
        "8/8/8/8/8/8/8/8",                                            // no king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8",              // nine ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR",                // digit 9
        "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR",                // digit 0
        "rnbqkbnr/pppppppp/P8/8/8/8/PPPPPPPP/RNBQKBNR",               // nine columns
        "rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR",                // seven columns
        "rnbqkbnr/pppppppp/44P/8/8/8/PPPPPPPP/RNBQKBNR",              // a piece after eight columns
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP",                         // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/",               // an empty ninth rank
        "rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                // no piece letter
        "rnbqkbnr/pppp.ppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                // no piece letter, no digit
        "rnbqkbnr/pppp\xc3\xa9pp/8/8/8/8/PPPPPPPP/RNBQKBNR",           // a byte beyond ASCII
        "{rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR}",              // a braced problem text
        "rnbqkbnr",                                                   // no '/'
        "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                // a pawn on rank 8
        "4k3/8/8/8/8/8/8/4KK2",                                       // two White kings
        "4k3/8/8/8/4R3/8/8/4K2r",                                     // both kings attacked
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n",              // a line end in the placement
    };
    for (const char* text : texts) {
        TChessboard position = Position({});
        SetRoot(position);
        bool restricted = true, enPassant = false;
        bool result = true;
        EXPECT_NO_THROW(result = ParseFEN(position, text, restricted, enPassant)) << text;
        EXPECT_FALSE(result) << text;
        EXPECT_FALSE(restricted) << text;
    }
    TChessboard position = Position({});
    bool restricted = false, enPassant = false;
    EXPECT_FALSE(ParseFEN(position, nullptr, restricted, enPassant));
}

// Material beyond what a side's pawns can promote to is refused with the side and the reason; the most a game can
// reach passes.
TEST_F(FenTest, ReaderRefusesMaterialNoGameReaches)
{
    const char* const morePieces = "White has more pieces than promotions of its missing pawns can give.";
    const struct {
        const char* text;
        const char* error; // null: accepted
    } cases[] = {
        {"kbQQQQQQ/bbQ4Q/QQQ4Q/Q6Q/Q6Q/Q6Q/Q5QQ/QQQQQQ1K w - - 0 1", morePieces},
        {"KBqqqqqq/BBq4q/qqq4q/q6q/q6q/q6q/q5qq/qqqqqq1k b - - 0 1",
         "Black has more pieces than promotions of its missing pawns can give."},
        {"k7/8/8/8/8/P7/PPPPPPPP/7K w - - 0 1", "White has more than 8 pawns."},
        {"k7/pppppppp/p7/8/8/8/8/7K w - - 0 1", "Black has more than 8 pawns."},
        {"k7/8/8/8/8/8/PPPPPPPP/QQ5K w - - 0 1", morePieces},      // a second queen with all pawns at home
        {"k7/8/8/8/8/8/PPPPPPP1/NNN4K w - - 0 1", nullptr},       // a third knight from the missing pawn
        {"k7/8/8/8/8/8/PPPPPPP1/NNNN3K w - - 0 1", morePieces},   // a fourth needs a second missing pawn
        {"k7/8/8/8/8/QQQQQQQQ/8/QRRBBNNK w - - 0 1", nullptr},    // nine queens and the rest of the set
        {"k7/8/8/8/8/QQQQQQQQ/8/QRRBBNNK w - - 0 1", nullptr},
        {"k7/7Q/8/8/8/QQQQQQQQ/8/QRRBBNNK w - - 0 1", morePieces}, // a tenth queen
    };
    for (const auto& c : cases) {
        TChessboard position = Position({});
        SetRoot(position);
        bool restricted = false, enPassant = false;
        std::string error;
        EXPECT_EQ(ParseFEN(position, c.text, restricted, enPassant, &error), c.error == nullptr) << c.text;
        EXPECT_EQ(error, c.error == nullptr ? "" : c.error) << c.text;
    }
}

// Placements read back into the text they came from.
TEST_F(FenTest, PlacementRoundTrip)
{
    const char* const placements[] = {
        INITIAL_PLACEMENT,
        "8/8/8/8/8/8/8/K6k",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8",
        "1k6/8/8/8/8/8/8/6QK",
    };
    for (const char* placement : placements) {
        TChessboard position = Position({});
        SetRoot(position);
        bool restricted = false, enPassant = false;
        ASSERT_TRUE(ParseFEN(position, placement, restricted, enPassant)) << placement;
        EXPECT_EQ(position.GetFEN(true), placement);
    }
}
