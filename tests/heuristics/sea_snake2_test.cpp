// The sea-snake heuristic, continued: the move ordering of the candidate builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"

namespace {

// A move written "a1b2".
TMove Mv(const std::string& text) { return MakeMove(Sq(text.substr(0, 2).c_str()), Sq(text.substr(2, 2).c_str()), 0); }

// The node after White's and Black's moves from the root (each made in the next slot).
TChessboard& LineAfter(TChessboard& root, const char* white, const char* black)
{
    TChessboard& afterWhite = CopyToChildSlot(root);
    TMove w = Mv(white);
    EXPECT_EQ(1, afterWhite.MakeWhiteMove(&w)) << white;
    TChessboard& node = CopyToChildSlot(afterWhite);
    TMove b = Mv(black);
    EXPECT_NE(0, node.MakeBlackMove(&b, false)) << black;
    return node;
}

std::string Text(const TMove& m)
{
    const char text[] = {static_cast<char>('a' + FileOf(m.from)), static_cast<char>('1' + RankOf(m.from)),
                         static_cast<char>('a' + FileOf(m.to)), static_cast<char>('1' + RankOf(m.to)), 0};
    return text;
}

// "move score" pairs, in the order the ordering left them.
std::string Ordered(const TMove* moves, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? " " : "") + Text(moves[i]) + " " + std::to_string(moves[i].extra);
    return out;
}

struct TOrderCase {
    const char* fen;
    std::vector<std::string> moves;
    bool guarded;
    const char* target;   // nullptr: none
    const char* approach; // nullptr: none
    const char* goal;     // nullptr: none
    const char* pendulum; // nullptr: none
    const char* expected;
};

uint8_t SqOrNone(const char* s) { return s != nullptr ? Sq(s) : 255; }

TEST(SeaSnakeOrdering, ScoresAndOrder)
{
    // Every square usable by the king; no analysis, no pendulum piece, no history.
    const TOrderCase cases[] = {
        // Quiet officer moves keep their distances: 8 per step from the target, 1 per step from the approach
        // square, less 20 on a usable square. A pawn move comes first.
        {"7k/8/8/8/8/8/P7/K1R5 w - - 0 1", {"c1c4", "c1c2", "a2a3"}, false, "c8", "e8", nullptr, nullptr,
         "a2a3 -127 c1c4 16 c1c2 34"},
        {"7k/8/8/8/8/8/P7/K1R5 w - - 0 1", {"c1c4", "c1c2", "a2a3"}, true, "c8", "e8", nullptr, nullptr,
         "a2a3 -128 c1c4 16 c1c2 34"},
        // The king's routes to the Black pawn on d4 (it can step down): the nearest square wins (guarded form:
        // U - 127 for every pawn with a route).
        {"7k/8/8/8/3p4/8/8/K7 w - - 0 1", {"a1a2", "a1b1", "a1b2"}, true, nullptr, nullptr, nullptr, nullptr,
         "a1b2 -125 a1a2 -124 a1b1 -124"},
        // Full form: only pawns the move brings nearer count, U - 126.
        {"7k/8/8/8/3p4/8/8/K7 w - - 0 1", {"a1a2", "a1b1", "a1b2"}, false, nullptr, nullptr, nullptr, nullptr,
         "a1b2 -124 a1a2 -20 a1b1 -20"},
        // A pawn next to the king's new square, with no pendulum piece to swing against it.
        {"7k/8/8/8/8/8/2p5/K7 w - - 0 1", {"a1a2", "a1b2"}, false, nullptr, nullptr, nullptr, nullptr,
         "a1b2 -125 a1a2 -20"},
        {"7k/8/8/8/8/8/2p5/K7 w - - 0 1", {"a1a2", "a1b2"}, true, nullptr, nullptr, nullptr, nullptr,
         "a1b2 -126 a1a2 -125"},
        // The goal square near pendulum square 1: the guarded form prefers any move onto it.
        {"7k/8/8/8/8/8/8/K1R5 w - - 0 1", {"c1c2", "c1c3"}, true, "d4", "e4", "c3", "b3",
         "c1c3 -128 c1c2 -2"},
        // The king's goal square b2 beside the target next to pendulum square 1, and the side square b1 (as far
        // from the approach square, next to the king): the goal wins outright, the side square gains 70.
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", {"a1a2", "a1b1", "a1b2"}, false, "c3", "d3", "b2", "b3",
         "a1b2 -127 a1b1 -72 a1a2 -1"},
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", {"a1a2", "a1b1", "a1b2"}, true, "c3", "d3", "b2", "b3",
         "a1b2 -128 a1b1 -72 a1a2 -1"},
        // A rook takes a Black pawn: the list is marked, and every such capture comes right after the best move.
        {"7k/8/8/2p5/8/8/P7/K1R5 w - - 0 1", {"c1c5", "c1c2", "a2a3"}, false, nullptr, nullptr, nullptr, nullptr,
         "c1c5 -128 a2a3 -127 c1c2 -20"},
    };
    for (const TOrderCase& c : cases) {
        TTestRoot root(c.fen, {9, 9});
        int8_t map[64];
        std::memset(map, 1, sizeof map);
        TSeaSnakeData data{};
        std::vector<TMove> moves;
        for (const std::string& m : c.moves)
            moves.push_back(Mv(m));
        const uint8_t count = static_cast<uint8_t>(moves.size());
        const uint8_t target = SqOrNone(c.target), approach = SqOrNone(c.approach), goal = SqOrNone(c.goal),
                      pendulum = SqOrNone(c.pendulum);
        const uint8_t got = c.guarded
                                ? OrderSeaSnakeMovesGuarded(*root, data, count, moves.data(), target, approach, goal,
                                                            map, pendulum, 0)
                                : OrderSeaSnakeMoves(*root, data, count, moves.data(), target, approach, goal, map,
                                                     pendulum, 0);
        EXPECT_EQ(count, got) << c.fen;
        EXPECT_EQ(c.expected, Ordered(moves.data(), count)) << c.fen << (c.guarded ? " guarded" : "");
    }
}

TEST(SeaSnakeOrdering, TieBreakOnBlacksLegalMoves)
{
    // Qf7 stalemates, Qf2 does not: with equal scores the move that leaves Black a legal move is put behind.
    // A list of one move and a list whose first two scores differ are not tie-broken.
    int8_t map[64];
    std::memset(map, 0, sizeof map);
    const struct {
        const char* fen;
        std::vector<std::string> moves;
        const char* expected;
    } cases[] = {
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {"f1f2", "f1f7"}, "f1f7 0 f1f2 1"},
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {"f1f2"}, "f1f2 0"},
        {"7k/8/6K1/8/8/8/P7/5Q2 w - - 0 1", {"f1f2", "f1f3", "a2a3"}, "a2a3 -127 f1f2 0 f1f3 0"},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {9, 9});
        TSeaSnakeData data{};
        std::vector<TMove> moves;
        for (const std::string& m : c.moves)
            moves.push_back(Mv(m));
        const uint8_t count = static_cast<uint8_t>(moves.size());
        OrderSeaSnakeMoves(*root, data, count, moves.data(), 255, 255, 255, map, 255, 0);
        EXPECT_EQ(c.expected, Ordered(moves.data(), count)) << c.fen;
    }
}

TEST(SeaSnakeOrdering, PieceMovedAgainComesAfterTheKing)
{
    // White's last move was Rc1-c2: moving the rook again scores -124 (guarded -125); a new piece keeps its score.
    TTestRoot root("7k/p7/8/8/8/8/8/K1R2N2 w - - 0 1", {9, 9});
    TChessboard& node = LineAfter(*root, "c1c2", "a7a6");
    int8_t map[64];
    std::memset(map, 0, sizeof map);
    TSeaSnakeData data{};
    for (bool guarded : {false, true}) {
        TMove moves[] = {Mv("c2c3"), Mv("f1e3")};
        if (guarded)
            OrderSeaSnakeMovesGuarded(node, data, 2, moves, 255, 255, 255, map, 255, 0);
        else
            OrderSeaSnakeMoves(node, data, 2, moves, 255, 255, 255, map, 255, 0);
        EXPECT_EQ(guarded ? "c2c3 -125 f1e3 0" : "c2c3 -124 f1e3 0", Ordered(moves, 2));
    }
}

TEST(SeaSnakeCandidates, KingManoeuvreOverTheAnalysis)
{
    // With an analysis of the position the builder lists the king's steps (and the listed pawn's moves), the
    // steps toward the approach square e4 first; pendulum square 1 is unset, so the guarded scoring applies (the
    // pawn moves' -128, then one more each in the tie-break, as Black can still move after either).
    TChessProblem problem;
    TTestRoot root("7k/8/8/8/8/8/6P1/K7 w - - 0 1", {21, 21});
    root->m_pProblem = &problem;
    root->m_dwSpecialHeuristics = SH_SEASNAKE;
    TSeaSnakeData data{};
    data.m_record.m_squares.m_byApproach = Sq("e4");
    data.m_lists.m_pawnSquares.m_bySquares[0] = Sq("g2");
    data.m_lists.m_pawnSquares.m_byCount = 1;
    int8_t ratings[64];
    std::memset(ratings, 1, sizeof ratings);
    GetPositionAnalysisCache(problem).Store(*root, data.m_record.m_squares, ratings, 255, 255, 255, {});
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    const TSeaSnakeCandidates got = GetWhiteCandidateMoves(*root, data, out);
    EXPECT_EQ(0, got.m_bySolved);
    EXPECT_EQ("g2g3 -127 g2g4 -127 a1b2 7 a1b1 7 a1a2 16", Ordered(out, got.m_byCount));
}

TEST(SeaSnakeMarch, PendulumSquareAndApproachFromTheFurtherSearches)
{
    // The rook on a8 with no second pendulum square given: the march takes b8, a square the rook can go to
    // safely. The pendulum squares give no approach square; the next search finds f7 beside the weak pawn on g7
    // (f6 is covered by the pawn itself).
    TTestRoot root("r5nk/6pp/8/8/8/2B5/8/K7 w - - 0 1", {21, 21});
    TSeaSnakeRecord record{};
    record.m_squares.m_byFirst = Sq("a8");
    record.m_squares.m_byPiece = BR;
    EXPECT_EQ(255, FindApproachSquare(*root, Sq("a8"), Sq("b8"), record));
    AnalyseWhiteKingMarch(*root, record, TSquareList{});
    EXPECT_EQ(Sq("a8"), record.m_squares.m_byFirst);
    EXPECT_EQ(Sq("b8"), record.m_squares.m_byPendulum);
    EXPECT_EQ(Sq("f7"), record.m_squares.m_byApproach);
}

// The moves in list order, "from-to" joined by spaces.
std::string Listed(const TMove* moves, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? " " : "") + Text(moves[i]);
    return out;
}

TEST(SeaSnakeAppenders, UnblockedSquareMovesKeepBlackTied)
{
    // The bishop on the unblocked square c1 pins the rook on d2: stepping off the diagonal frees the rook (more
    // free Black moves than after a pass), taking it does not. With the rook's square frozen its moves do not
    // count and every bishop move is kept.
    for (const bool frozen : {false, true}) {
        TTestRoot root("8/8/7k/8/8/8/3r4/K1B5 w - - 0 1", {9, 9});
        TSeaSnakeData data{};
        data.m_lists.m_unblockedSquares.AddUnique(Sq("c1"));
        if (frozen)
            data.m_lists.m_frozenBlackSquares.AddUnique(Sq("d2"));
        TMove out[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t n = AppendUnblockedSquareMoves(*root, data, out);
        EXPECT_EQ(frozen ? "c1d2 c1b2 c1a3" : "c1d2", Listed(out, n)) << frozen;
    }
    // The piece that left the unblocked square earlier in the line is followed: after Bd2 Kg8 the bishop's nine
    // moves from d2 (none frees Black).
    TTestRoot root("7k/8/8/8/8/8/8/K1B5 w - - 0 1", {9, 9});
    TChessboard& node = LineAfter(*root, "c1d2", "h8g8");
    TSeaSnakeData data{};
    data.m_lists.m_unblockedSquares.AddUnique(Sq("c1"));
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = AppendUnblockedSquareMoves(node, data, out);
    EXPECT_EQ(9, n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(Sq("d2"), out[i].from);
}

TEST(SeaSnakeAppenders, GuardMovesKeepTheWatchedSquaresCovered)
{
    // The rook on d1 watches the knight on c6, which must not reach d4 unguarded: the rook may move along the
    // d-file (not onto d4 itself, where nothing guards it), not along the first rank, except to h1 where its
    // check leaves the knight no move at all.
    TTestRoot root("7k/8/2n5/8/8/8/8/K2R4 w - - 0 1", {9, 9});
    TSeaSnakeGuard guard;
    guard.m_byGuard = Sq("d1");
    TSeaSnakeGuardedPiece knight;
    knight.m_byPiece = Sq("c6");
    knight.m_squares.AddUnique(Sq("d4"));
    guard.m_pieces.push_back(knight);
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    out[0] = Mv("a1a2");
    const uint8_t n = AppendGuardPieceMoves(*root, {guard}, false, 1, out);
    std::vector<std::string> got;
    for (int i = 0; i < n; ++i)
        got.push_back(Text(out[i]));
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ((std::vector<std::string>{"a1a2", "d1d2", "d1d3", "d1d5", "d1d6", "d1d7", "d1d8", "d1h1"}), got);
}

TEST(SeaSnakeAnalysis, KeyPieceLinesToTheKings)
{
    // The key piece's own lines with nothing between: a rook sees along ranks and files only, a bishop along
    // diagonals, a queen both; a knight has none. Black in check: -1.
    const struct {
        const char* fen;
        const char* square;
        int expected;
    } cases[] = {
        {"4k3/8/8/8/4r3/8/8/4K3 w - - 0 1", "e4", 2},  // both kings on its file
        {"4k3/8/8/8/4r3/8/4P3/4K3 w - - 0 1", "e4", 1}, // a pawn between it and the White king
        {"7k/8/8/8/3r4/8/8/K7 w - - 0 1", "d4", 0},     // kings on its diagonals: not a rook's line
        {"7k/8/8/8/3b4/8/8/K7 w - - 0 1", "d4", 2},
        {"7k/8/8/8/3q4/8/8/3K4 w - - 0 1", "d4", 2},
        {"7k/8/5N2/8/3n4/8/8/K7 w - - 0 1", "d4", 0},
        {"8/7k/5N2/8/3b4/8/8/1K6 b - - 0 1", "d4", -1},  // Black in check from the knight
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, CountKeyPieceLines(p, Sq(c.square))) << c.fen;
    }
}

} // namespace
