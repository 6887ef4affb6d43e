// Piece move generators: orders, promotions, en passant, castling, White pawn evasions, and perft counts of
// published positions over the whole pseudo-legal generator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "generation_fixtures.h"
#include "common/test_position.h"

namespace {

std::string PieceMoves(const TChessboard& position, const char* square)
{
    TMove moves[64];
    const uint8_t s = Sq(square);
    const int n = (position.m_board[s] & WHITE) ? position.GenerateWhitePieceMoves(s, moves)
                                                  : position.GenerateBlackPieceMoves(s, moves);
    return MoveNames(moves, n);
}

std::string WhiteCaptures(const TChessboard& position, const char* square)
{
    TMove moves[64];
    return MoveNames(moves, position.GenerateWhitePieceCaptures(Sq(square), moves));
}

TEST(MoveGenerationTest, PieceOrdersAndPromotions)
{
    struct Case {
        const char* what;
        TChessboard position;
        const char* square;
        const char* expected;
    };
    const Case cases[] = {
        {"pawn promotes by push, then captures toward the a-file and the h-file",
         MakePosition({{"a1", WK}, {"h8", BK}, {"e7", WP}, {"d8", BR}, {"f8", BN}}), "e7",
         "e7e8q e7e8r e7e8b e7e8n e7d8q e7d8r e7d8b e7d8n e7f8q e7f8r e7f8b e7f8n"},
        {"blocked double step", MakePosition({{"a1", WK}, {"h8", BK}, {"e2", WP}, {"e4", BP}}), "e2", "e2e3"},
        {"double step", MakePosition({{"a1", WK}, {"h8", BK}, {"e2", WP}}), "e2", "e2e3 e2e4"},
        {"rook: up, down, right, left; capture ends a line",
         MakePosition({{"h8", WK}, {"h6", BK}, {"a1", WR}, {"a5", BP}, {"c1", WN}}), "a1", "a1a2 a1a3 a1a4 a1a5 a1b1"},
        {"bishop: up-right, up-left, down-right, down-left",
         MakePosition({{"a1", WK}, {"h8", BK}, {"d4", WB}, {"f6", BP}, {"c5", WP}, {"b2", BN}}), "d4",
         "d4e5 d4f6 d4e3 d4f2 d4g1 d4c3 d4b2"},
        {"queen: rook moves, then bishop moves", MakePosition({{"a1", WK}, {"h8", BK}, {"b2", WQ}, {"b3", WP}, {"c2", WP}, {"c3", BP}}), "b2",
         "b2b1 b2a2 b2c3 b2a3 b2c1"},
        {"knight in the corner: +17 before +10", MakePosition({{"h1", WK}, {"h8", BK}, {"a1", WN}}), "a1", "a1b3 a1c2"},
        {"knight jump order -17 +15 -10 +6 -15 +17 -6 +10", MakePosition({{"a1", WK}, {"h8", BK}, {"e4", BN}}, 2), "e4",
         "e4d2 e4d6 e4c3 e4c5 e4f2 e4f6 e4g3 e4g5"},
        {"king steps: below, above, left, right; own pieces skipped, attacked squares kept",
         MakePosition({{"e4", WK}, {"h8", BK}, {"d3", WP}, {"a5", BR}}), "e4", "e4e3 e4f3 e4e5 e4d5 e4f5 e4d4 e4f4"},
        {"Black pawn: promotions downward", MakePosition({{"a8", WK}, {"h8", BK}, {"b2", BP}, {"a1", WR}}, 2), "b2",
         "b2b1q b2b1r b2b1b b2b1n b2a1q b2a1r b2a1b b2a1n"},
        {"Black pawn moves normally while Black is in check",
         MakePosition({{"a1", WK}, {"e8", BK}, {"e1", WR}, {"c7", BP}}, 2), "c7", "c7c6 c7c5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PieceMoves(c.position, c.square), c.expected) << c.what;
}

TEST(MoveGenerationTest, CapturesOnlyForms)
{
    const TChessboard position = MakePosition(
        {{"e1", WK}, {"h8", BK}, {"d4", WQ}, {"d6", BP}, {"g7", BN}, {"a4", WP}, {"b5", BB}, {"e2", BN}, {"f3", WN}});
    EXPECT_EQ(WhiteCaptures(position, "d4"), "d4d6 d4g7");
    EXPECT_EQ(WhiteCaptures(position, "a4"), "a4b5");
    EXPECT_EQ(WhiteCaptures(position, "e1"), "e1e2");
    EXPECT_EQ(WhiteCaptures(position, "f3"), "");
    EXPECT_EQ(WhiteCaptures(position, "h8"), "") << "a Black piece gives nothing";
}

TEST(MoveGenerationTest, EnPassantNeedsTheDoubleStepJustMade)
{
    const TChessboard root = MakePosition({{"e1", WK}, {"e8", BK}, {"e5", WP}, {"d7", BP}, {"f6", BN}}, 2);
    const TChessboard afterDoubleStep = PlayText(root, "d7d5");
    EXPECT_EQ(PieceMoves(afterDoubleStep, "e5"), "e5e6 e5d6 e5f6") << "the capture after the d-file side";
    EXPECT_EQ(WhiteCaptures(afterDoubleStep, "e5"), "e5d6 e5f6");

    const TChessboard onD6 = MakePosition({{"e1", WK}, {"e8", BK}, {"e5", WP}, {"d6", BP}}, 2);
    EXPECT_EQ(PieceMoves(PlayText(onD6, "d6d5"), "e5"), "e5e6") << "single step";
    TChessboard rootWithDoubleStepMove = MakePosition({{"e1", WK}, {"e8", BK}, {"e5", WP}, {"d5", BP}});
    rootWithDoubleStepMove.m_lastMove = MakeMove(Sq("d7"), Sq("d5"));
    EXPECT_EQ(PieceMoves(rootWithDoubleStepMove, "e5"), "e5e6") << "no parent";

    const TChessboard black = MakePosition({{"e1", WK}, {"e8", BK}, {"d4", BP}, {"e2", WP}});
    EXPECT_EQ(PieceMoves(PlayText(black, "e2e4"), "d4"), "d4d3 d4e3");
}

TEST(MoveGenerationTest, CastlingFollowsRootAndHistory)
{
    const char* castlingPlacement = "r3k2r/8/8/8/8/8/8/R3K2R";
    const TChessboard root = PositionFromFen(castlingPlacement, BLACK_TO_MOVE);
    EXPECT_EQ(PieceMoves(root, "e8"), "e8e7 e8d7 e8f7 e8d8 e8f8 e8g8 e8c8");

    // The h8 rook went away and came back: no short castling; the long one stays.
    // (Each position of a chain stays alive while its children are used: they point to it.)
    const TChessboard p1 = PlayText(root, "h8h7");
    const TChessboard p2 = PlayText(p1, "a1a2");
    const TChessboard p3 = PlayText(p2, "h7h8");
    const TChessboard back = PlayText(p3, "a2a1");
    EXPECT_EQ(PieceMoves(back, "e8"), "e8e7 e8d7 e8f7 e8d8 e8f8 e8c8");
    // The White a1 rook came back too: White castles only short.
    EXPECT_EQ(PieceMoves(PlayText(back, "a8b8"), "e1"), "e1e2 e1d2 e1f2 e1d1 e1f1 e1g1");

    struct Case {
        const char* what;
        const char* placement;
        const char* expected;
    };
    const Case cases[] = {
        {"in check", "r3k2r/8/8/8/8/8/8/R3R1K1", "e8e7 e8d7 e8f7 e8d8 e8f8"},
        {"f8 attacked", "r3k2r/8/8/8/8/8/8/R4RK1", "e8e7 e8d7 e8f7 e8d8 e8f8 e8c8"},
        {"g8 attacked", "r3k2r/8/8/8/8/8/8/R5RK", "e8e7 e8d7 e8f7 e8d8 e8f8 e8c8"},
        {"only b8 attacked: long castling allowed", "r3k2r/8/8/8/8/8/8/1R2K2R", "e8e7 e8d7 e8f7 e8d8 e8f8 e8g8 e8c8"},
        {"d8 attacked", "r3k2r/8/8/8/8/8/8/3RK2R", "e8e7 e8d7 e8f7 e8d8 e8f8 e8g8"},
        {"a piece between", "rn2k1nr/8/8/8/8/8/8/R3K2R", "e8e7 e8d7 e8f7 e8d8 e8f8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PieceMoves(PositionFromFen(c.placement, BLACK_TO_MOVE), "e8"), c.expected) << c.what;
    // The root of a search context without the rook: no castling, though the board has it.
    TChessboard withContext(true);
    const TChessboard start = PositionFromFen("r3k2r/8/8/8/8/8/8/R3K2R", BLACK_TO_MOVE);
    std::memcpy(withContext.m_board, start.m_board, 64);
    withContext.m_board[Sq("h8")] = EMPTY;
    withContext.RecountPosition(false);
    TChessboard copy = withContext;
    copy.m_board[Sq("h8")] = BR;
    copy.RecountPosition(false);
    EXPECT_EQ(PieceMoves(copy, "e8"), "e8e7 e8d7 e8f7 e8d8 e8f8 e8c8");
    FreeSearchContext(&withContext);
}

TEST(MoveGenerationTest, WhitePawnEvasions)
{
    struct Case {
        const char* what;
        const char* placement;
        const char* square;
        const char* expected;
    };
    const Case cases[] = {
        {"capture of a checking knight, no push", "7k/8/8/8/8/3n4/2P5/4K3", "c2", "c2d3"},
        {"interposition by a push", "7k/8/8/b7/8/8/2P5/4K3", "c2", "c2c3"},
        {"interposition by a double step", "7k/8/8/b7/8/8/1P6/4K3", "b2", "b2b4"},
        {"rook along the first rank: no push reaches it", "7k/8/8/8/8/8/1P6/r3K3", "b2", ""},
        {"rook on the king's file: no push interposes", "r6k/8/8/8/8/8/1P6/K7", "b2", ""},
        {"double check: nothing", "7k/8/8/8/8/3n4/2P5/r3K3", "c2", ""},
        {"pinned pawn may not capture off its line", "2r4k/8/8/8/8/3n4/2P5/2K5", "c2", ""},
        {"capture promotion of the checker", "3r3k/4P3/8/8/8/8/8/3K4", "e7", "e7d8q e7d8r e7d8b e7d8n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PieceMoves(PositionFromFen(c.placement), c.square), c.expected) << c.what;

    // En passant of the checking pawn, refused when it opens the rank to a rook.
    const TChessboard root = PositionFromFen("7k/3p4/8/4P3/4K3/8/8/8", BLACK_TO_MOVE);
    EXPECT_EQ(PieceMoves(PlayText(root, "d7d5"), "e5"), "e5d6");
    const TChessboard pinnedRoot = PositionFromFen("4r2k/3p4/8/4P3/4K3/8/8/8", BLACK_TO_MOVE);
    EXPECT_EQ(PieceMoves(PlayText(pinnedRoot, "d7d5"), "e5"), "") << "the capture would open the e-file";
}

// Perft over GenerateAllMoves with the test-only player as the legality oracle.
uint64_t Perft(const TChessboard& position, int depth)
{
    if (depth == 0)
        return 1;
    uint64_t nodes = 0;
    TChessboard child;
    for (const TMove& m : AllMoves(position))
        if (PlayForTest(position, m, child))
            nodes += Perft(child, depth - 1);
    return nodes;
}

TEST(MoveGenerationTest, PerftOfPublishedPositions)
{
    struct Case {
        const char* name;
        const char* placement;
        char side;
        int depth;
        uint64_t nodes;
    };
    const Case cases[] = {
        {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 'w', 4, 197281},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 'w', 3, 97862},
        {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", 'w', 5, 674624},
        {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", 'w', 3, 9467},
        {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", 'w', 3, 62379},
        {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1", 'w', 3, 89890},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Perft(PositionFromFen(c.placement, SideToMove(c.side)), c.depth), c.nodes) << c.name;
}

TEST(MoveGenerationTest, GenerateAllMovesFollowsTheSideToMove)
{
    const TChessboard initial = PositionFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    const std::vector<TMove> white = AllMoves(initial);
    ASSERT_EQ(white.size(), 20u);
    EXPECT_EQ(MoveName(white.front()), "b1a3") << "pieces visited from a1";
    TChessboard black = initial;
    black.m_wPliesLeft = 40;
    const std::vector<TMove> moves = AllMoves(black);
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(MoveName(moves.front()), "a7a6");
    // The fourth byte of the caller's array is left alone.
    TMove buffer[TChessboard::MAX_GENERATED_MOVES];
    for (TMove& m : buffer)
        m.extra = 77;
    const int n = initial.GenerateAllMoves(buffer);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(buffer[i].extra, 77);
}

// Boards crowded beyond any game: every move is kept, one piece after the other, for either side to move.
TEST(MoveGenerationTest, GenerateAllMovesKeepsEveryMoveOfACrowdedBoard)
{
    const struct {
        const char* placement;
        char side;
    } cases[] = {
        {"kbQQQQQQ/bbQ4Q/QQQ4Q/Q6Q/Q6Q/Q6Q/Q5QQ/QQQQQQ1K", 'w'},
        {"KBqqqqqq/BBq4q/qqq4q/q6q/q6q/q6q/q5qq/qqqqqq1k", 'b'},
        {"1QQQQQK1/Q5Q1/Q6Q/3Q3Q/Q6Q/Q6Q/Q6Q/kQQ1QQQ1", 'w'},
    };
    for (const auto& c : cases) {
        const TChessboard position = MakePositionFromPlacement(c.placement, c.side);
        const bool white = c.side == 'w';
        // The oracle: each piece's own generator, square after square, into a roomy array.
        TMove expected[64 * 32];
        int total = 0;
        for (int square = 0; square < 64; ++square)
            total += white ? position.GenerateWhitePieceMoves(static_cast<uint8_t>(square), expected + total)
                           : position.GenerateBlackPieceMoves(static_cast<uint8_t>(square), expected + total);
        ASSERT_GT(total, 256) << c.placement;
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const int count = position.GenerateAllMoves(moves);
        EXPECT_EQ(count, total) << c.placement;
        EXPECT_EQ(MoveNames(moves, count), MoveNames(expected, total)) << c.placement;
    }
}

TEST(MoveGenerationTest, OffKingLineGenerators)
{
    // White pawn e4 shields the bishop b1 from the king on g6 (diagonal): pushes leave, captures onto the king's
    // diagonal stay.
    const TChessboard diagonal = PositionFromFen("8/8/6k1/3p1p2/4P3/8/8/KB6");
    TMove moves[32];
    EXPECT_EQ(MoveNames(moves, diagonal.GenerateWhitePawnMovesOffKingLine(4, 3, moves)), "e4e5 e4d5");
    // On the king's file: no push, every capture.
    const TChessboard file = PositionFromFen("4k3/8/8/3p1p2/4P3/8/8/K3R3");
    EXPECT_EQ(MoveNames(moves, file.GenerateWhitePawnMovesOffKingLine(4, 3, moves)), "e4d5 e4f5");
    // Black mirror: pawn d5 on the White king's diagonal a8-h1.
    const TChessboard black = PositionFromFen("k7/1b6/8/3p4/2P1P3/8/6K1/8", BLACK_TO_MOVE);
    EXPECT_EQ(MoveNames(moves, black.GenerateBlackPawnMovesOffKingLine(3, 4, moves)), "d5d4 d5c4");
    // Kings: White king on the Black king's file leaves both the file and the rank.
    const TChessboard kings = PositionFromFen("4k3/8/8/8/4K3/8/8/4R3");
    EXPECT_EQ(MoveNames(moves, kings.GenerateWhiteKingMovesOffKingLine(4, 3, moves)), "e4d3 e4f3 e4d5 e4f5 e4d4 e4f4");
    // Black king facing the White king on the 8th rank castles long (the rook then checks along the rank).
    const TChessboard facing = PositionFromFen("r3k1K1/8/8/8/8/8/8/8", BLACK_TO_MOVE);
    EXPECT_EQ(MoveNames(moves, facing.GenerateBlackKingMovesOffKingLine(4, 7, moves)), "e8e7 e8d7 e8f7 e8c8");
}

} // namespace
