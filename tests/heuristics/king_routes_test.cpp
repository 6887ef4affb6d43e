// The king route search: the one-square route, the move bound (and its widening inside a quicker-mate search),
// the Black-pawn rule of the square map, the doubling-back rule from 12 squares with its exit-map exemption, the
// caller's best length, and a stop.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/king_route_search.h"
#include "heuristics/king_routes.h"
#include "search/solve_entry.h"
#include "core/problem/chess_problem.h"

namespace {

struct TRouteMap {
    TKingSquareMap m_squares;
    TRouteMap() { std::memset(m_squares, 1, sizeof m_squares); }
    void Close(const char* name) { m_squares[Sq(name)] = 0; }
};

int8_t Route(const TChessboard& p, const char* from, const char* to, const TRouteMap& map, uint8_t* route,
             const TKingExitMap* exits = nullptr)
{
    const uint8_t f = Sq(from), t = Sq(to);
    return FindKingPath(p, static_cast<uint8_t>(FileOf(f)), static_cast<uint8_t>(RankOf(f)),
                        static_cast<uint8_t>(FileOf(t)), static_cast<uint8_t>(RankOf(t)), map.m_squares, route, 0,
                        exits, -1);
}

TEST(KingRouteSearch, LengthsAndBound)
{
    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1", {41, 41});
    TRouteMap open;
    uint8_t route[64];
    EXPECT_EQ(1, Route(p, "c3", "c3", open, route));
    EXPECT_EQ(Sq("c3"), route[0]);
    ASSERT_EQ(8, Route(p, "a1", "h8", open, route));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Square(i, i), route[i]); // toward the target first: the diagonal

    // 3 plies: one White move, so only a neighbour of the start.
    const TChessboard short3 = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1", {3, 3});
    EXPECT_EQ(2, Route(short3, "c3", "d4", open, route));
    EXPECT_EQ(-1, Route(short3, "c3", "e5", open, route));
    // A wall on d1-d7: the detour over d8 has 15 squares (c1 .. c7, d8, e7 .. e1), within a bound of 14 moves
    // but not of 13.
    TRouteMap wall;
    for (const char* s : {"d1", "d2", "d3", "d4", "d5", "d6", "d7"})
        wall.Close(s);
    const TChessboard p29 = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1", {29, 29});
    ASSERT_EQ(15, Route(p29, "c1", "e1", wall, route));
    EXPECT_EQ(Sq("d8"), route[7]);
    const TChessboard p27 = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1", {27, 27});
    EXPECT_EQ(-1, Route(p27, "c1", "e1", wall, route));
}

TEST(KingRouteSearch, QuickerMateSearchWidensTheBound)
{
    TTestRoot root("7k/8/8/8/8/8/8/K7 w - - 0 1", {3, 3});
    TChessboard& p = root.m_position;
    TRouteMap open;
    uint8_t route[64];
    EXPECT_EQ(-1, Route(p, "a1", "d1", open, route));
    TSearchState& state = p.m_pSearchContext->m_state;
    state.m_byQuickerMateNesting = 1;
    state.m_wQuickerMateDepth = 2; // two White moves withheld: routes of up to 1 + 1 + 2 squares
    EXPECT_EQ(4, Route(p, "a1", "d1", open, route));
    EXPECT_EQ(-1, Route(p, "a1", "e1", open, route));
    state.m_byQuickerMateNesting = 0;
    state.m_wQuickerMateDepth = 0;
}

// Only the listed squares are usable.
TRouteMap OnlySquares(std::initializer_list<const char*> squares)
{
    TRouteMap map;
    std::memset(map.m_squares, 0, sizeof map.m_squares);
    for (const char* s : squares)
        map.m_squares[Sq(s)] = 1;
    return map;
}

// The Black pawn on c4 guards b3, which the map marks as usable only after its guards.
constexpr const char* PAWN_ON_C4 = "7k/8/8/8/2p5/8/8/K7 w - - 0 1";

TEST(KingRouteSearch, PawnGuardedSquareOpensOnlyAfterItsGuard)
{
    const TChessboard p = PositionFromFen(PAWN_ON_C4, {41, 41});
    uint8_t route[64];
    TRouteMap direct = OnlySquares({"a2", "a4"});
    direct.m_squares[Sq("b3")] = KING_SQUARE_GUARDED_BY_PAWNS;
    EXPECT_EQ(-1, Route(p, "a2", "a4", direct, route)); // the guard's square is never visited
    TRouteMap viaGuard = OnlySquares({"d5", "c4", "a2"});
    viaGuard.m_squares[Sq("b3")] = KING_SQUARE_GUARDED_BY_PAWNS;
    ASSERT_EQ(4, Route(p, "d5", "a2", viaGuard, route));
    EXPECT_EQ(Sq("c4"), route[1]);
    EXPECT_EQ(Sq("b3"), route[2]);
}

TEST(KingRouteSearch, BestLengthOfTheCallerIsKeptWhenNothingShorter)
{
    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1", {41, 41});
    TRouteMap open;
    uint8_t route[64];
    std::memset(route, 0xEE, sizeof route);
    route[0] = Sq("a1");
    // From b2 (depth 1 after a1) to e5 takes 4 more squares: 5 in all; a known best of 5 is not beaten.
    EXPECT_EQ(5, FindKingPath(p, 1, 1, 4, 4, open.m_squares, route, 1, nullptr, 5));
    EXPECT_EQ(Sq("a1"), route[0]);
    EXPECT_EQ(5, FindKingPath(p, 1, 1, 4, 4, open.m_squares, route, 1, nullptr, 6));
    EXPECT_EQ(Sq("e5"), route[4]);
}

TEST(KingRouteSearch, DoublingBackIsCutFromTwelveSquaresUnlessExempt)
{
    // The king must fetch the guard on c4 along a corridor before b3 opens; b3 lies beside the start a2, so the
    // route a2 b1 c1 d1 e1 f2 g3 f4 e5 d5 c4 b3 a4 runs beside itself at its 12th square.
    const TChessboard p = PositionFromFen(PAWN_ON_C4, {41, 41});
    TRouteMap corridor =
        OnlySquares({"a2", "b1", "c1", "d1", "e1", "f2", "g3", "f4", "e5", "d5", "c4", "a4"});
    corridor.m_squares[Sq("b3")] = KING_SQUARE_GUARDED_BY_PAWNS;
    uint8_t route[64];
    // As the target, b3 is found at its 12th square: the target test comes before the rule.
    EXPECT_EQ(12, Route(p, "a2", "b3", corridor, route));
    // Going on from it is cut.
    EXPECT_EQ(-1, Route(p, "a2", "a4", corridor, route));
    // With the start a key of the exit map (every neighbour allowed), the pair is exempt.
    TKingExitMap exits;
    TSquareList around{};
    for (const char* s : {"a1", "a3", "b1", "b2", "b3"})
        around.AddUnique(Sq(s));
    exits.m_exits[static_cast<int8_t>(Sq("a2"))] = around;
    ASSERT_EQ(13, Route(p, "a2", "a4", corridor, route, &exits));
    EXPECT_EQ(Sq("b3"), route[11]);
    // An exit list also restricts the next step: from a2 only to a1 (closed) leaves no route.
    TSquareList onlyA1{};
    onlyA1.AddUnique(Sq("a1"));
    exits.m_exits[static_cast<int8_t>(Sq("a2"))] = onlyA1;
    EXPECT_EQ(-1, Route(p, "a2", "b3", corridor, route, &exits));
}

TEST(KingRouteSearch, StopForAllThreadsEndsTheSearch)
{
    TTestRoot root("7k/8/8/8/8/8/8/K7 w - - 0 1", {41, 41});
    TChessboard& p = root.m_position;
    TChessProblem problem;
    p.m_pProblem = &problem;
    TRouteMap open;
    uint8_t route[64];
    EXPECT_EQ(8, Route(p, "a1", "h8", open, route));
    problem.m_shCommandThread.store(CMD_ALL_THREADS);
    problem.m_byCommand.store(CMD_STOP);
    EXPECT_EQ(-1, Route(p, "a1", "h8", open, route));
    EXPECT_EQ(1, Route(p, "a1", "a1", open, route)); // the start is the target: answered before the poll
    // A stop for another thread lets the search go on.
    problem.m_shCommandThread.store(5);
    EXPECT_EQ(8, Route(p, "a1", "h8", open, route));
    p.m_pProblem = nullptr;
}

// ---- White moves onto a square ----

std::vector<std::string> MovesOnto(const TChessboard& p, const char* target)
{
    TMove out[32];
    const uint8_t n = GenerateWhiteMovesOntoSquare(p, Sq(target), out);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i)
        texts.push_back(MoveToCoordinates(out[i]));
    return texts;
}

TEST(WhiteMovesOntoSquare, PiecesPawnsAndChecks)
{
    using V = std::vector<std::string>;
    const struct {
        const char* fen;
        const char* target;
        V moves;
    } cases[] = {
        // Knights, then line pieces, then pawns, then the king.
        {"4k3/8/8/8/8/8/2P5/1NK5 w - - 0 1", "c3", V{"b1c3", "c2c3"}},
        {"4k3/8/8/8/8/2p5/3P4/Q1R1K3 w - - 0 1", "c3", V{"a1c3", "c1c3", "d2c3"}},
        {"4k3/8/8/8/8/8/8/R3K2Q w - - 0 1", "e2", V{"e1e2"}},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e4", V{"e2e4"}},                 // the double step
        {"1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "b8", V{"a7b8q", "a7b8r", "a7b8b", "a7b8n", "c7b8q", "c7b8r",
                                                       "c7b8b", "c7b8n"}},  // promotions: queen, rook, bishop, knight
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6", V{}},                     // no last move recorded: no en passant
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a2", V{"a1a2"}},                  // no pawn move onto rank 2
        // Single check by the rook on the same rank two squares away: d1 lies between.
        {"4k3/8/8/8/8/8/8/R1r1K3 w - - 0 1", "d1", V{"e1d1"}},
        {"4k3/8/8/8/8/1N6/8/R1r1K3 w - - 0 1", "c1", V{"b3c1", "a1c1"}},      // the checker's own square
        {"4k3/8/8/8/8/1N6/8/R1r1K3 w - - 0 1", "e2", V{"e1e2"}},              // elsewhere: only the king
        // Double check: at most the king's step.
        {"4k3/8/8/8/8/3n4/8/R1r1K3 w - - 0 1", "f2", V{"e1f2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.target);
        TChessboard p = PositionFromFen(c.fen, {13, 13});
        EXPECT_EQ(c.moves, MovesOnto(p, c.target));
        // The scan finds what the tracked squares find.
        p.m_bPieceSquaresValid = 0;
        V scanned = MovesOnto(p, c.target), expected = c.moves;
        std::sort(scanned.begin(), scanned.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, scanned);
    }
}

// ---- The squares of a running Black pawn ----

TEST(PawnRunSquares, FixedGuardsAndReadyPawns)
{
    const struct {
        const char* fen;
        const char* square;
        bool free;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "b5", true},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "b5", false},   // a White pawn in the band, however far down
        {"4k3/8/8/8/8/8/1R6/4K3 w - - 0 1", "b5", true},   // a rook on the file that can move
        {"4k3/8/8/8/8/8/8/K5B1 w - - 0 1", "h2", true},    // a bishop beside the file that attacks none of it
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "d1", false},    // first rank: the White king next to it
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "b1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TChessboard p = PositionFromFen(c.fen, {13, 13});
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(c.free, IsFileBelowFreeOfFixedWhiteGuards(p, static_cast<uint8_t>(FileOf(s)),
                                                            static_cast<uint8_t>(RankOf(s))));
    }
    // b2 takes on a1 (b1 blocked) but cannot move when a1 is empty; only pawns up to the first one above the
    // second rank are looked at.
    EXPECT_EQ(1, CountBlackPawnsReadyToPromote(PositionFromFen("4k3/8/8/8/8/8/1p6/RN2K3 w - - 0 1").m_board));
    EXPECT_EQ(0, CountBlackPawnsReadyToPromote(PositionFromFen("4k3/8/8/8/8/8/1p6/1N2K3 w - - 0 1").m_board));
    EXPECT_EQ(2, CountBlackPawnsReadyToPromote(PositionFromFen("4k3/8/8/8/8/8/pp6/4K3 w - - 0 1").m_board));
}

// ---- King-route measures ----

TSquareList Squares(std::initializer_list<const char*> names)
{
    TSquareList list{};
    for (const char* n : names)
        list.AddUnique(Sq(n));
    return list;
}

TEST(KingRouteMeasures, BlackKingDistanceToPawnsAndBishopDistance)
{
    // A Black officer: 0 whatever the pawns. No listed Black pawn: 1. Pawns next to the king: short routes, 0.
    EXPECT_EQ(0, RateBlackKingDistanceToPawns(PositionFromFen("k7/8/8/8/8/8/p5n1/K7 w - - 0 1"), Squares({"a2"})));
    EXPECT_EQ(1, RateBlackKingDistanceToPawns(PositionFromFen("k7/8/8/8/8/8/p7/K7 w - - 0 1"), Squares({"b2"})));
    EXPECT_EQ(0, RateBlackKingDistanceToPawns(PositionFromFen("k7/p7/8/8/8/8/8/K7 w - - 0 1"), Squares({"a7"})));
    // One White officer is lifted for the test; with two White officers the answer is 0.
    EXPECT_EQ(255, RateBlackKingDistanceToPawns(PositionFromFen("k7/8/8/8/8/8/7p/K6R w - - 0 1"), Squares({"h2"})));
    EXPECT_EQ(0, RateBlackKingDistanceToPawns(PositionFromFen("k7/8/8/8/8/8/7p/KR5R w - - 0 1"), Squares({"h2"})));

    // The Black king on d7 has c6, e6, c8 and e8 of the bishop's colour around it: f1 reaches e6 over c4.
    const TChessboard p = PositionFromFen("8/3k4/8/8/8/8/8/K4b2 w - - 0 1");
    EXPECT_EQ(2, GetBishopDistanceFromBlackKingZone(p, Sq("f1"), 255));
    // A White queen on d5 would block c4-e6; lifted, it does not.
    const TChessboard queen = PositionFromFen("8/3k4/8/3Q4/8/8/8/K4b2 w - - 0 1");
    EXPECT_EQ(2, GetBishopDistanceFromBlackKingZone(queen, Sq("f1"), Sq("d5")));
    // Every light square around the king holds a Black piece: 255.
    const TChessboard boxed = PositionFromFen("2n1n3/3k4/2n1n3/8/8/8/8/K4b2 w - - 0 1");
    EXPECT_EQ(255, GetBishopDistanceFromBlackKingZone(boxed, Sq("f1"), 255));
}

TEST(KingRouteMeasures, WhiteKingRouteToSquareAvoidsExcludedSquares)
{
    // From a1 to a5 the king finds a way; with a2, b1 and b2 excluded it cannot leave a1.
    TTestRoot root("7k/8/8/8/8/8/8/K7 w - - 0 1", {41, 41});
    uint8_t route[64];
    ASSERT_TRUE(FindWhiteKingRouteToSquare(root.m_position, Sq("a1"), Sq("a5"), route, nullptr));
    EXPECT_EQ(Sq("a1"), route[0]);
    TSquareList64 wall{};
    for (const char* s : {"a2", "b1", "b2"})
        wall.AddUnique(Sq(s));
    EXPECT_FALSE(FindWhiteKingRouteToSquare(root.m_position, Sq("a1"), Sq("a5"), route, &wall));
    // A stop posted for all threads ends the search.
    TChessProblem problem;
    root.m_position.m_pProblem = &problem;
    problem.PostStopToAll();
    EXPECT_FALSE(FindWhiteKingRouteToSquare(root.m_position, Sq("a1"), Sq("h8"), route, nullptr));
    root.m_position.m_pProblem = nullptr;
}

} // namespace
