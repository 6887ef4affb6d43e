#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/rules/search_context.h"
#include "search/leaf_mate_tests.h"

namespace {

std::vector<std::string> PieceChecks(const TChessboard& position, const char* square)
{
    TMove moves[64];
    const uint8_t from = Square(square[0] - 'a', square[1] - '1');
    const uint8_t count = GenerateWhitePieceCheckingMoves(position, from, moves);
    std::vector<std::string> names;
    for (uint8_t i = 0; i < count; ++i) {
        std::string name{static_cast<char>('a' + FileOf(moves[i].to)), static_cast<char>('1' + RankOf(moves[i].to))};
        const uint8_t kind = moves[i].PromotionKind();
        if (kind != 0)
            name += kind == KIND_QUEEN ? "Q" : kind == KIND_ROOK ? "R" : kind == KIND_BISHOP ? "B" : "N";
        names.push_back(name);
    }
    return names;
}

TEST(PieceCheckingMoves, EdgeCases)
{
    using V = std::vector<std::string>;
    TTestRoot promotion("4k3/6P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(PieceChecks(*promotion, "g7"), (V{"g8Q", "g8R"}));
    EXPECT_TRUE(PieceChecks(*promotion, "e4").empty()); // empty square
    EXPECT_TRUE(PieceChecks(*promotion, "e8").empty()); // Black piece
    TTestRoot knightOnly("8/4k1P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(PieceChecks(*knightOnly, "g7"), (V{"g8N"}));
    TTestRoot rook("7k/8/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(PieceChecks(*rook, "a1"), (V{"a8"}));
    // Knight on e4 shielding the b1 bishop from the king on h7: every knight move, the direct checks once.
    TTestRoot knight("8/7k/8/8/4N3/8/8/1B4K1 w - - 0 1");
    const V all = PieceChecks(*knight, "e4");
    EXPECT_EQ(all.size(), 8u);
    for (const char* direct : {"g5", "f6"})
        EXPECT_EQ(std::count(all.begin(), all.end(), direct), 1) << direct;
}

// The checks of one piece are exactly that piece's share of the whole-board checking-move generator.
TEST(PieceCheckingMoves, PiecesAddUpToTheBoardGenerator)
{
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    };
    for (const char* fen : fens) {
        TTestRoot root(fen);
        TMove board[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t total = root->GenerateWhiteCheckingMoves(board);
        std::vector<uint32_t> expected, joined;
        for (uint8_t i = 0; i < total; ++i)
            expected.push_back(MoveToWord(MakeMove(board[i].from, board[i].to, board[i].PromotionKind())));
        for (uint8_t square = 0; square < 64; ++square) {
            TMove moves[64];
            const uint8_t count = GenerateWhitePieceCheckingMoves(*root, square, moves);
            for (uint8_t i = 0; i < count; ++i) {
                EXPECT_EQ(moves[i].from, square) << fen;
                joined.push_back(MoveToWord(MakeMove(moves[i].from, moves[i].to, moves[i].PromotionKind())));
            }
        }
        EXPECT_EQ(joined, expected) << fen;
    }
}

} // namespace
