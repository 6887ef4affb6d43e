// Check evasions, interposers and Black's mate test: hand-checked positions, and brute-force agreement with all
// pseudo-legal moves over the game trees of published positions.
#include <gtest/gtest.h>

#include <string>

#include "core/rules/chessboard.h"
#include "generation_fixtures.h"
#include "common/test_position.h"

namespace {

std::string Evasions(const TChessboard& position)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int n = position.IsWhiteToMove() ? position.GenerateWhiteEvasions(moves) : position.GenerateBlackEvasions(moves);
    return MoveNames(moves, n);
}

std::string Pairs(const uint8_t* pairs, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(i ? " " : "") + static_cast<char>('a' + pairs[2 * i]) + static_cast<char>('1' + pairs[2 * i + 1]);
    return s;
}

TEST(EvasionsTest, HandCheckedLists)
{
    struct Case {
        const char* what;
        const char* placement;
        const char* expected;
    };
    const Case cases[] = {
        {"double check: king steps only, though d8 could take the knight", "3rk3/8/3N4/8/8/8/8/K3R3",
         "e8e7 e8d7 e8f7 e8f8"},
        {"knight check: king steps and the capture, no interposition", "3rk3/8/3N4/8/8/8/8/K7",
         "e8e7 e8d7 e8f7 e8f8 d8d6"},
        {"rook two squares away: capture and the push into the gap", "8/1p6/k1R5/8/8/8/8/7K",
         "a6a5 a6b5 a6a7 a6b6 b7c6 b7b6"},
        {"gap on the first rank: promotions by capture and by push", "7K/8/8/8/8/8/1p6/k1R5",
         "a1a2 a1b1 b2c1q b2c1r b2c1b b2c1n b2b1q b2b1r b2b1b b2b1n"},
        {"a pinned piece that can take the checker is listed", "4k3/4b3/3N4/8/8/8/8/K3R3",
         "e8d7 e8f7 e8d8 e8f8 e7d6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evasions(PositionFromFen(c.placement, BLACK_TO_MOVE)), c.expected) << c.what;
    // White in check from a rook along the eighth rank: a pawn on the seventh interposes with four promotions.
    EXPECT_EQ(Evasions(PositionFromFen("K2r4/1P6/8/8/8/8/8/7k")),
              "a8a7 a8b8 b7b8q b7b8r b7b8b b7b8n");
}

TEST(EvasionsTest, EnPassantOfTheCheckingPawn)
{
    const TChessboard before = PositionFromFen("8/8/pp6/kp6/2p5/2NN4/1P6/7K");
    TChessboard afterDoubleStep = PlayText(before, "b2b4");
    EXPECT_EQ(Evasions(afterDoubleStep), "a5a4 a5b4 c4b3");
    EXPECT_TRUE(afterDoubleStep.HasBlackLegalEvasion()) << "only the en-passant capture answers the check";

    const TChessboard beforeSingle = PositionFromFen("8/8/pp6/kp6/2p5/1PNN4/8/7K");
    TChessboard afterSingleStep = PlayText(beforeSingle, "b3b4");
    EXPECT_EQ(Evasions(afterSingleStep), "a5a4 a5b4");
    EXPECT_FALSE(afterSingleStep.HasBlackLegalEvasion());
}

TEST(EvasionsTest, BlackMateTest)
{
    struct Case {
        const char* what;
        const char* placement;
        bool hasAnswer;
    };
    const Case cases[] = {
        {"back-rank mate", "R5k1/5ppp/8/8/8/8/8/K7", false},
        {"the knight c7 takes the rook", "R5k1/2n2ppp/8/8/8/8/8/K7", true},
        {"a bishop interposes", "R5k1/5ppp/8/8/8/7b/8/K7", true},
        {"an interposer pinned off its line does not count", "R5k1/5pbp/8/8/8/8/8/6RK", false},
        {"... unpinned it does", "R5k1/5pbp/8/8/8/8/8/7K", true},
        {"rook on the king's file: the step away along the file is not legal", "7K/8/3p1p2/3pkp2/3p1p2/8/8/4R3", false},
        {"... a sideways step to a free square is", "7K/8/3p1p2/3pk3/3p1p2/8/8/4R3", true},
        {"the rook takes the queen along its pin line", "4k3/4Q3/3P4/4r3/8/8/8/K3R3", true},
        {"double check: capturing one checker does not count", "3nkb2/5p2/8/rB6/8/8/8/4R2K", false},
        {"a pinned capturer does not count", "4k3/4Q3/2nP4/8/B7/8/8/K7", false},
        {"... unpinned it does", "4k3/4Q3/2nP4/8/8/8/8/K7", true},
    };
    for (const Case& c : cases) {
        TChessboard position = PositionFromFen(c.placement, BLACK_TO_MOVE);
        ASSERT_NE(static_cast<uint8_t>(position.m_chBlackKingChecker), NO_CHECK) << c.what;
        const TChessboard before = position;
        EXPECT_EQ(position.HasBlackLegalEvasion(), c.hasAnswer) << c.what;
        EXPECT_EQ(std::memcmp(&before, &position, sizeof position), 0) << c.what << ": the board is restored";
    }
    TChessboard quiet = PositionFromFen("4k3/8/8/8/8/8/8/K7", BLACK_TO_MOVE);
    EXPECT_TRUE(quiet.HasBlackLegalEvasion()) << "no check is no mate";
}

TEST(EvasionsTest, WhiteKingFlightSquare)
{
    TChessboard boxed = PositionFromFen("k7/8/8/8/8/8/PP6/K1r5");
    EXPECT_FALSE(boxed.HasWhiteKingFlightSquare()) << "b1 is covered by the rook through the king's square";
    TChessboard free = PositionFromFen("k7/8/8/8/8/8/P7/K1r5");
    EXPECT_TRUE(free.HasWhiteKingFlightSquare()) << "b2";
    EXPECT_EQ(free.m_board[Sq("a1")], WK);
}

TEST(InterposersTest, Candidates)
{
    uint8_t pairs[34];
    uint8_t out[2] = {99, 99};
    // Double step from the seventh rank onto the fifth; blocked by a piece on the sixth.
    TChessboard pawn = PositionFromFen("7k/3p4/8/8/8/8/8/K7", BLACK_TO_MOVE);
    EXPECT_EQ(Pairs(pairs, pawn.CollectBlackInterposers(3, 4, pairs)), "d7");
    TChessboard blocked = PositionFromFen("7k/3p4/3N4/8/8/8/8/K7", BLACK_TO_MOVE);
    EXPECT_EQ(blocked.CollectBlackInterposers(3, 4, pairs), 0);
    EXPECT_FALSE(blocked.FindBlackInterposer(3, 4, out));
    EXPECT_EQ(out[0], 99) << "the output is untouched";
    // A push onto the first rank.
    TChessboard low = PositionFromFen("7k/8/8/8/8/8/3p4/K7", BLACK_TO_MOVE);
    EXPECT_EQ(Pairs(pairs, low.CollectBlackInterposers(3, 0, pairs)), "d2");
    // A rook pinned along the e-file moves along it, not off it.
    TChessboard pinned = PositionFromFen("4k3/8/8/4r3/8/8/8/K3R3", BLACK_TO_MOVE);
    EXPECT_EQ(Pairs(pairs, pinned.CollectBlackInterposers(4, 5, pairs)), "e5");
    EXPECT_EQ(pinned.CollectBlackInterposers(2, 4, pairs), 0);
    // A knight on the edge beyond which the king's diagonal leaves the board; a knight pinned by a bishop.
    TChessboard edge = PositionFromFen("3k4/8/8/n7/8/8/8/K7", BLACK_TO_MOVE);
    EXPECT_EQ(Pairs(pairs, edge.CollectBlackInterposers(1, 2, pairs)), "a5");
    EXPECT_TRUE(edge.FindBlackInterposer(1, 2, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 4);
    TChessboard middle = PositionFromFen("3k4/8/5n2/8/7B/8/8/K7", BLACK_TO_MOVE);
    EXPECT_EQ(middle.CollectBlackInterposers(4, 3, pairs), 0);
    EXPECT_FALSE(middle.FindBlackInterposer(4, 3, out));
    // Without a knight on the counters no knight is searched.
    TChessboard uncounted = PositionFromFen("3k4/8/8/n7/8/8/8/K7", BLACK_TO_MOVE);
    uncounted.m_byPieceCount[PC_BLACK_KNIGHTS] = 0;
    EXPECT_EQ(uncounted.CollectBlackInterposers(1, 2, pairs), 0);
    // The evasion collector has no pin test.
    EXPECT_EQ(Pairs(pairs, pinned.CollectBlackInterposersForEvasion(2, 4, pairs)), "e5");
}

TEST(InterposersTest, WhiteTrackedSquaresOrder)
{
    // Target d4: bishop a1 (diagonal), rook d8 (file), queen h4 (rank), knight e2.
    TChessboard position = PositionFromFen("3R3k/8/8/8/7Q/8/4N3/B5K1");
    uint8_t pairs[34];
    ASSERT_EQ(position.m_bPieceSquaresValid, 1);
    EXPECT_EQ(Pairs(pairs, position.CollectWhiteInterposers(3, 3, pairs)), "e2 h4 d8 a1");
    EXPECT_EQ(Pairs(pairs, position.CollectWhiteInterposersForEvasion(3, 3, pairs)), "e2 h4 d8 a1");
    position.m_bPieceSquaresValid = 0;
    EXPECT_EQ(Pairs(pairs, position.CollectWhiteInterposers(3, 3, pairs)), "e2 a1 d8 h4")
        << "by direction: diagonals, then down, up, left, right";
}

// Positions rich in checks; their game trees are walked for the brute-force comparisons.
struct TTreeCase {
    const char* placement;
    char side;
    int depth;
};
const TTreeCase TreeCases[] = {
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 'w', 2},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", 'w', 4},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", 'w', 2},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", 'w', 2},
    {"4k3/1P6/8/2Q5/8/8/3r4/R3K2R", 'w', 3},
    {"r3k2r/8/8/3pP3/8/8/8/R3K2R", 'b', 3},
    {"8/8/8/1k6/2pP4/8/8/3QK3", 'b', 3},
};

TEST(EvasionsTest, AgreeWithAllMovesOnGameTrees)
{
    int whiteChecks = 0, blackChecks = 0, mates = 0;
    for (const TTreeCase& c : TreeCases) {
        const TChessboard root = PositionFromFen(c.placement, SideToMove(c.side));
        WalkTree(root, c.depth, [&](const TChessboard& node) {
            const bool white = node.IsWhiteToMove();
            TChessboard scratch = node;
            if (white) {
                bool legalKingStep = false;
                for (const TMove& m : LegalMoves(node))
                    legalKingStep |= node.m_board[m.from] == WK && std::abs(FileOf(m.to) - FileOf(m.from)) <= 1;
                EXPECT_EQ(scratch.HasWhiteKingFlightSquare(), legalKingStep);
            }
            const uint8_t checker = static_cast<uint8_t>(white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker);
            if (checker == NO_CHECK)
                return;
            (white ? whiteChecks : blackChecks)++;
            TMove moves[TChessboard::MAX_GENERATED_MOVES];
            const int n = white ? node.GenerateWhiteEvasions(moves) : node.GenerateBlackEvasions(moves);
            std::vector<TMove> legalEvasions;
            TChessboard child;
            for (int i = 0; i < n; ++i)
                if (PlayForTest(node, moves[i], child))
                    legalEvasions.push_back(moves[i]);
            const std::vector<TMove> legal = LegalMoves(node);
            const std::vector<std::string> evasionNames = SortedNames(std::vector<TMove>(moves, moves + n));
            EXPECT_EQ(SortedNames(legalEvasions), SortedNames(legal));
            EXPECT_EQ(std::adjacent_find(evasionNames.begin(), evasionNames.end()), evasionNames.end()) << "no duplicates";
            if (!white) {
                mates += legal.empty();
                EXPECT_EQ(scratch.HasBlackLegalEvasion(), !legal.empty());
            }
        });
    }
    EXPECT_GT(whiteChecks, 100);
    EXPECT_GT(blackChecks, 100);
    EXPECT_GT(mates, 0);
}

} // namespace
