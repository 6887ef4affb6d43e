// The reply tests of the first-queen-square depth probes.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "heuristics/probe_replies.h"
#include "heuristics/queen_square_probes.h"
#include "search/search_support.h"

namespace {

// Plays the moves one by one on the stack below the root; returns the last position.
TChessboard& PlayLine(TChessboard& root, std::initializer_list<const char*> moves)
{
    TChessboard* p = &root;
    for (const char* text : moves) {
        TChessboard& child = CopyToChildSlot(*p);
        TMove m = MakeMove(Sq(std::string(text, 2).c_str()), Sq(std::string(text + 2, 2).c_str()));
        const uint8_t made = p->IsWhiteToMove() ? child.MakeWhiteMove(&m) : child.MakeBlackMove(&m, false);
        EXPECT_NE(0, made) << text;
        p = &child;
    }
    return *p;
}

} // namespace

TEST(ProbeReplies, RefutingReplies)
{
    // Two king moves each way bring the board back four plies later: the last reply refutes.
    TTestRoot root("7k/8/8/8/8/8/8/K2Q4 w - - 0 1");
    TChessboard& back = PlayLine(*root, {"a1b1", "h8g8", "b1a1", "g8h8"});
    EXPECT_TRUE(IsProbeReplyRefutationA(back));
    TTestRoot other("7k/8/8/8/8/8/8/K2Q4 w - - 0 1");
    TChessboard& elsewhere = PlayLine(*other, {"a1b1", "h8g8", "b1a1", "g8g7"});
    EXPECT_FALSE(IsProbeReplyRefutationA(elsewhere));
    // A pawn move in between stops the walk back.
    TTestRoot pawn("7k/8/8/8/8/8/P7/1K1Q4 w - - 0 1");
    TChessboard& pushed = PlayLine(*pawn, {"a2a3", "h8g8", "b1a1", "g8h8"});
    EXPECT_FALSE(IsProbeReplyRefutationA(pushed));

    // Without a White queen every reply refutes.
    TTestRoot noQueen("7k/8/8/8/8/8/8/K2R4 w - - 0 1");
    EXPECT_TRUE(IsProbeReplyRefutationA(PlayLine(*noQueen, {"a1b1", "h8g8"})));
    // The kings far apart and one Black rook White cannot take; once the queen attacks it along the 8th rank, it can.
    TTestRoot rook("1r5k/8/8/8/8/8/8/K2Q4 w - - 0 1");
    EXPECT_TRUE(IsProbeReplyRefutationA(PlayLine(*rook, {"a1a2", "h8g8"})));
    TTestRoot takeable("1r5k/8/8/8/8/8/8/K2Q4 w - - 0 1");
    EXPECT_FALSE(IsProbeReplyRefutationA(PlayLine(*takeable, {"d1d8", "h8h7"})));

    // The pawn-attacker rule of the B form: a reply from that square without a mate in one for White.
    TTestRoot attacker("7k/8/8/3p4/8/8/8/K2Q4 w - - 0 1");
    TChessboard& moved = PlayLine(*attacker, {"a1b1", "d5d4"});
    EXPECT_FALSE(IsProbeReplyRefutationA(moved));
    EXPECT_TRUE(IsProbeReplyRefutationB(moved, static_cast<int8_t>(Sq("d5"))));
    EXPECT_FALSE(IsProbeReplyRefutationB(moved, 0));
}

TEST(ProbeReplies, ScoringSortsIllegalRepliesLast)
{
    // Kh7 is illegal (the queen's diagonal): 127, last. Rd4 walks into a safe capture by the queen: +1, after Kg8.
    TTestRoot root("7k/8/8/8/2N1Q3/8/3r4/K7 b - - 0 1", BLACK_TO_MOVE);
    TMove replies[3] = {MakeMove(Sq("h8"), Sq("h7")), MakeMove(Sq("d2"), Sq("d4")), MakeMove(Sq("h8"), Sq("g8"))};
    EXPECT_EQ(2, ScoreProbeRepliesA(*root, 3, replies));
    EXPECT_EQ("h8g8 d2d4 h8h7", MoveNames(replies, 3));
    EXPECT_EQ(0, replies[0].extra);
    EXPECT_EQ(1, replies[1].extra);
    EXPECT_EQ(127, replies[2].extra);
    // A reply that refutes the line ends the scoring with 255: without the knight the far rook is out of reach.
    TTestRoot check("7k/8/8/8/4Q3/8/3r4/K7 b - - 0 1", BLACK_TO_MOVE);
    TMove refuting[2] = {MakeMove(Sq("h8"), Sq("g8")), MakeMove(Sq("d2"), Sq("d1"))};
    EXPECT_EQ(255, ScoreProbeRepliesA(*check, 2, refuting));
}

TEST(ProbeReplies, QueenSquareProbes)
{
    // Ra8 mates: with one move the win tests alone decide, and the probe writes the move.
    TTestRoot mate("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    TQueenSquareLine line;
    EXPECT_FALSE(QueenSquareDepthProbeA(*mate, 1, line));  // the first-queen square is not set
    line.m_chFirstQueen = static_cast<int8_t>(Sq("h1"));
    EXPECT_TRUE(QueenSquareDepthProbeA(*mate, 1, line));
    EXPECT_EQ("a1a8", MoveName(line.m_probeMove));
    line.m_probeMove = TMove{};
    EXPECT_TRUE(QueenSquareDepthProbeBStep(*mate, 1, line));
    EXPECT_EQ(0, line.m_probeMove.to);  // a step writes no move
    // Onto the first-queen square: Kb8 is forced and Qf8 mates; the queen on c7 instead stalemates: no win.
    const TChessboard parent = PositionFromFen("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1");
    TTestRoot win(PlayText(parent, "c1c5"));
    line.m_chFirstQueen = static_cast<int8_t>(Sq("c5"));
    EXPECT_TRUE(DoesQueenSquareMoveWin(*win, line));
    TTestRoot stalemate(PlayText(parent, "c1c7"));
    line.m_chFirstQueen = static_cast<int8_t>(Sq("c7"));
    EXPECT_FALSE(DoesQueenSquareMoveWin(*stalemate, line));
    // The move ordering puts the mate first and drops nothing legal.
    TTestRoot order("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int n = GenerateWhiteMoveList(*order, moves);
    EXPECT_EQ(n, OrderQueenSquareProbeMoves(*order, moves, static_cast<uint8_t>(n)));
    EXPECT_EQ("a1a8", MoveName(moves[0]));
    EXPECT_EQ(-128, moves[0].extra);
}
