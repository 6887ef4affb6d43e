// The sea-snake heuristic: the record's small tests, the White king's routes and walks over a position analysis,
// the per-square king tests, the square-map builders and the shared analysis cache under threads, the detection
// and the candidate builder.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/test_position.h"
#include "core/generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"

namespace {

// The analysis cache's steps are the sea-snake searches, as the program's start-up installs them.
[[maybe_unused]] const bool SeaSnakeStepsInstalled = (InstallSeaSnakeAnalysisSteps(), true);

// A table row: a position, a square and the answer expected there.
struct TSquareCase {
    const char* fen;
    const char* square;
    bool expected;
};

// A record naming the pendulum piece (code) on pendulum square 2 and pendulum square 1 (nullptr: none).
TSeaSnakeData Pendulum(const char* second, const char* first, uint8_t code)
{
    TSeaSnakeData data{};
    data.m_record.m_squares.m_byFirst = second != nullptr ? Sq(second) : 255;
    data.m_record.m_squares.m_byPendulum = first != nullptr ? Sq(first) : 255;
    data.m_record.m_squares.m_byPiece = code;
    return data;
}

// The position in the root's next-ply slot, linked to it.
TChessboard* ChildSlotForTest(TChessboard& root)
{
    TChessboard* child = ChildSlot(root);
    *child = root;
    child->m_pParent = &root;
    return child;
}

// ---- The record's small tests ----

TEST(SeaSnakeRecord, SmallTestsTable)
{
    // AreFlankingWhitePawnsFree
    const struct {
        const char* fen;
        bool expected;
    } flanking[] = {
        {"4k3/8/3P1P2/8/8/8/8/K7 w - - 0 1", true},
        {"k7/8/1P6/8/8/8/8/K7 w - - 0 1", false},        // king in the corner
        {"7k/8/6P1/8/8/8/8/K7 w - - 0 1", false},        // h8
        {"4k3/8/3P1P2/8/8/8/8/KN6 w - - 0 1", false},    // a White knight
        {"4k3/7r/3P1P2/8/8/8/8/K7 w - - 0 1", false},   // f7 covered by a Black rook
        {"4k3/5p2/3P1P2/8/8/8/8/K7 w - - 0 1", false},   // f7 not empty
        {"4k3/8/3P4/5P2/8/8/8/K7 w - - 0 1", false},     // a pawn missing on the 6th rank
        {"8/4k3/3P1P2/8/8/8/8/K7 w - - 0 1", false},     // king off the 8th rank
    };
    for (const auto& c : flanking) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, AreFlankingWhitePawnsFree(p)) << c.fen;
    }

    // HasBlackPieceFreeNeighbourSquare: pins and White's attacks are not looked at.
    const struct {
        const char* fen;
        const char* square;
        bool expected;
    } free[] = {
        {"4k3/8/8/4n3/8/8/8/K3R3 w - - 0 1", "e5", true},   // pinned knight, empty jump squares
        {"6nr/7n/8/8/8/8/8/k6K w - - 0 1", "h8", false},    // rook boxed in by its own knights
        {"6nr/6Pn/8/8/8/8/8/k6K w - - 0 1", "h8", false},   // a White pawn only diagonally: not a rook's step
        {"6nb/6Pn/8/8/8/8/8/k6K w - - 0 1", "h8", true},    // ... but a bishop's
        {"6Nq/6nn/8/8/8/8/8/k6K w - - 0 1", "h8", true},    // a queen steps orthogonally onto the White knight
        {"6nq/6nn/8/8/8/8/8/k6K w - - 0 1", "h8", false},
        {"k7/8/8/8/8/8/p7/7K w - - 0 1", "a2", false},      // a pawn never counts
    };
    for (const auto& c : free) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.expected, HasBlackPieceFreeNeighbourSquare(p, Sq(c.square))) << c.fen;
    }
}

TEST(SeaSnakeRecord, StalemateWithoutPieceOnEitherSide)
{
    // Ka8 has no flight (b6 king, d7 knight); only the rook on h5 can move.
    for (const char* fen : {"k7/3N4/1K6/7r/8/8/8/8 b - - 0 1", "k7/3N4/1K6/7r/8/8/8/8 w - - 0 1"}) {
        TTestRoot root(fen);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_TRUE(IsBlackStalematedWithoutPiece(*root, Sq("h5"))) << fen;
        EXPECT_FALSE(IsBlackStalematedWithoutPiece(*root, Sq("d7"))) << fen; // b8 opens
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << fen;
    }
    // White in check: never.
    TTestRoot checked("k7/3N4/1K6/7r/8/8/8/1r6 w - - 0 1");
    EXPECT_FALSE(IsBlackStalematedWithoutPiece(*checked, Sq("h5")));
}

TEST(SeaSnakeRecord, PawnsBesideJammedBishops)
{
    // c8 is jammed by b7 and d7; f8 has the empty g7.
    const TChessboard p = PositionFromFen("2b2b1k/1p1p1p2/8/8/8/8/8/K7 w - - 0 1");
    TSquareList out{};
    out.AddUnique(Sq("a1"));
    CollectBlackPawnsBesideJammedBishops(p, out);
    ASSERT_EQ(2, out.m_byCount);
    EXPECT_EQ(Sq("b7"), out.m_bySquares[0]);
    EXPECT_EQ(Sq("d7"), out.m_bySquares[1]);
}

// ---- Routes and walks ----

// Two bare kings with a problem of their own (for its commands and cache) and every square rated usable.
struct TOpenBoard {
    TOpenBoard() : root("7k/8/8/8/8/8/8/K7 w - - 0 1")
    {
        root->m_pProblem = &problem;
        std::memset(ratings, 1, sizeof ratings);
    }
    TChessProblem problem;
    TTestRoot root;
    int8_t ratings[64];
};

// Breadth-first king distance (squares on the route) over the squares rated above 0; 0 when unreachable.
int OracleRouteSquares(const int8_t* ratings, uint8_t from, uint8_t to)
{
    int dist[64];
    for (int& d : dist)
        d = 0;
    std::vector<uint8_t> queue{from};
    dist[from] = 1;
    for (size_t i = 0; i < queue.size(); ++i) {
        const uint8_t s = queue[i];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((df || dr) && IsOnBoard(f, r) && dist[Square(f, r)] == 0 && ratings[Square(f, r)] > 0) {
                    dist[Square(f, r)] = dist[s] + 1;
                    queue.push_back(Square(f, r));
                }
            }
    }
    return dist[to];
}

TEST(SeaSnakeRoutes, ShortestRouteAgainstBreadthFirstOracle)
{
    std::mt19937 random(1907);
    TTestRoot root("7k/8/8/8/8/8/8/K7 w - - 0 1", {61, 61});
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*root, sizeof before);
    int found = 0;
    for (int trial = 0; trial < 400; ++trial) {
        int8_t ratings[64];
        for (int8_t& r : ratings)
            r = (random() % 10) < 6 ? 1 : 0;
        const uint8_t from = random() % 64, to = random() % 64;
        ratings[to] = 1;
        uint8_t route[64];
        const int8_t length = FindShortestKingRoute(*root, FileOf(from), RankOf(from), FileOf(to), RankOf(to),
                                                    ratings, route);
        const int expected = from == to ? 1 : OracleRouteSquares(ratings, from, to);
        ASSERT_EQ(expected == 0 ? -1 : expected, length) << trial;
        EXPECT_EQ(from, route[0]);
        for (int i = 1; i < length; ++i) {
            EXPECT_EQ(1, board_lines::KingDistance(FileOf(route[i - 1]), RankOf(route[i - 1]), FileOf(route[i]),
                                                    RankOf(route[i])));
            EXPECT_GT(ratings[route[i]], 0);
        }
        if (length > 0) {
            EXPECT_EQ(to, route[length - 1]);
            ++found;
        }
        ASSERT_EQ(0, std::memcmp(before, &*root, sizeof before)) << trial;
    }
    EXPECT_GT(found, 100);
}

TEST(SeaSnakeRoutes, SameSquareAndStop)
{
    TOpenBoard board;
    TTestRoot& root = board.root;
    TChessProblem& problem = board.problem;
    const int8_t* ratings = board.ratings;
    uint8_t route[64] = {};
    EXPECT_EQ(1, FindShortestKingRoute(*root, 3, 3, 3, 3, ratings, route));
    EXPECT_EQ(Sq("d4"), route[0]);
    EXPECT_EQ(2, FindShortestKingRoute(*root, 3, 3, 4, 4, ratings, route)); // next to each other
    EXPECT_EQ(Sq("e5"), route[1]);

    ASSERT_TRUE(problem.PostCommand(CMD_STOP, CMD_ALL_THREADS));
    EXPECT_EQ(1, FindShortestKingRoute(*root, 3, 3, 3, 3, ratings, route));
    EXPECT_EQ(-1, FindShortestKingRoute(*root, 3, 3, 4, 4, ratings, route));
    TPositionAnalysisRecord record;
    std::memset(record.m_chRatings, 1, 64);
    std::memset(record.m_chRouteResults, 1, 64);
    EXPECT_EQ(255, FindKingWalkStep(*root, 1, Sq("d4"), record, TSquareList64{}, 255, nullptr));
}

TEST(SeaSnakeRoutes, SecondSquareWithoutBlackCheck)
{
    // From b1 to b3: the search meets c2 first, but after Kc2 the knight checks from d4 or e3; after Kb2 Black has
    // no check, so b2 becomes the second square.
    TTestRoot root("7k/8/8/5n2/8/8/8/1K6 w - - 0 1");
    int8_t ratings[64] = {};
    for (const char* s : {"b1", "b2", "c2", "b3"})
        ratings[Sq(s)] = 1;
    uint8_t route[64];
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*root, sizeof before);
    ASSERT_EQ(3, FindShortestKingRoute(*root, 1, 0, 1, 2, ratings, route));
    EXPECT_EQ(Sq("b2"), route[1]);
    EXPECT_EQ(Sq("b3"), route[2]);
    // Without the alternative the first square found stays.
    ratings[Sq("b2")] = 0;
    ASSERT_EQ(3, FindShortestKingRoute(*root, 1, 0, 1, 2, ratings, route));
    EXPECT_EQ(Sq("c2"), route[1]);
    EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));
}

TEST(SeaSnakeRoutes, KingWalkStep)
{
    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    TPositionAnalysisRecord record;
    std::memset(record.m_chRatings, 0, 64);
    for (const char* s : {"d4", "e4", "e5"})
        record.m_chRatings[Sq(s)] = 1;
    record.m_chRouteResults[Sq("e5")] = 1;
    record.m_chRouteResults[Sq("e4")] = 2;
    record.m_chRouteResults[Sq("d4")] = 3;
    uint8_t first = 99;
    // The diagonal step to e5 is answered by its companion e4; the straight step to e4 (companion e5 of the
    // same colour as d4) gives e4 too.
    EXPECT_EQ(Sq("e4"), FindKingWalkStep(p, 1, Sq("d4"), record, TSquareList64{}, 255, &first));
    EXPECT_EQ(Sq("e4"), first);
    // No usable neighbour.
    EXPECT_EQ(255, FindKingWalkStep(p, 1, Sq("a8"), record, TSquareList64{}, 255, &first));
    // Two steps: d4 -> e4 (or e5) -> a last step inside the triangle.
    const uint8_t two = FindKingWalkStep(p, 2, Sq("d4"), record, TSquareList64{}, 255, &first);
    EXPECT_NE(255, two);
    EXPECT_TRUE(first == Sq("e4") || first == Sq("e5"));
    // A visited square is never entered: with e4 and e5 visited nothing is left.
    TSquareList64 visited{};
    visited.AddUnique(Sq("e4"));
    visited.AddUnique(Sq("e5"));
    EXPECT_EQ(255, FindKingWalkStep(p, 2, Sq("d4"), record, visited, 255, &first));
    // The excluded square is never the straight step's target, but the diagonal step's companion may be it.
    EXPECT_EQ(Sq("e4"), FindKingWalkStep(p, 1, Sq("d4"), record, TSquareList64{}, Sq("e4"), &first));
    record.m_chRatings[Sq("e5")] = 0;
    EXPECT_EQ(255, FindKingWalkStep(p, 1, Sq("d4"), record, TSquareList64{}, Sq("e4"), &first));
}

TEST(SeaSnakeRoutes, MarkedPawnsOpenBelow)
{
    // Around d6: e5 is open down to the empty e4, e6 passes the Black pawn e5; c5 rests on the White pawn c4.
    const TChessboard p = PositionFromFen("7k/8/4p3/2pPp3/2P5/8/8/K7 w - - 0 1");
    int8_t ratings[64];
    std::memset(ratings, 1, sizeof ratings);
    const uint8_t squares[] = {Sq("d6")};
    TSquareList out{};
    EXPECT_TRUE(ListMarkedBlackPawnsOpenBelow(p, 1, squares, ratings, out));
    std::vector<uint8_t> got(out.m_bySquares, out.m_bySquares + out.m_byCount);
    EXPECT_EQ((std::vector<uint8_t>{Sq("e5"), Sq("e6")}), got);
    ratings[Sq("e5")] = 0;
    out.Clear();
    EXPECT_TRUE(ListMarkedBlackPawnsOpenBelow(p, 1, squares, ratings, out));
    EXPECT_EQ(1, out.m_byCount);
}

// ---- The White king's square tests ----


TEST(SeaSnakeKingSquares, PerSquareRulesTable)
{
    // With three plies left a square is good exactly when every Black reply (of those tried) allows a mate in one.
    // "k7/2Q5/..." is stalemate for Black: no reply at all leaves the result 1.
    const TSeaSnakeData none{};
    TSeaSnakeData origin{};
    origin.m_lists.m_captureOrigins.AddUnique(Sq("h5"));
    const struct {
        const char* what;
        const char* fen;
        const char* square;
        TSeaSnakeData data;
        bool withFlag;
        int expected;
        int flag;
    } cases[] = {
        {"stalemate: no reply", "k7/2Q5/8/8/8/8/8/7K w - - 0 1", "h1", none, true, 1, 0},
        {"the same with Black to move", "k7/2Q5/8/8/8/8/8/7K b - - 0 1", "e2", none, true, 1, 0},
        {"a White piece on the square", "k7/2Q5/8/8/8/8/8/7K w - - 0 1", "c7", none, true, 0, 0},
        {"a Black rook on the square", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "h5", none, true, 0, 0},
        {"attacked by the rook: no pawn flag", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "g5", none, true, 0, 0},
        {"the rook's checks escape", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "b6", none, true, 0, 0},
        {"the pendulum piece's moves are never tried", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "b6",
         Pendulum("h5", "h4", BR), true, 1, 0},
        {"a reply from a capture-origin square ends the analysis", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "b6", origin,
         true, 1, 0},
        {"the pendulum piece on pendulum square 1 may be taken", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "h5",
         Pendulum("h4", "h5", BR), true, 1, 0},
        {"but not on pendulum square 2", "k7/2Q5/8/7r/8/8/8/7K w - - 0 1", "h5", Pendulum("h5", "h4", BR), true, 0,
         0},
        {"attacked by a pawn the king takes: flag from the test without it", "k7/2Q5/8/6p1/6P1/8/8/7K w - - 0 1",
         "f4", none, true, 0, 1},
        {"the same without a pawn flag", "k7/2Q5/8/6p1/6P1/8/8/7K w - - 0 1", "f4", none, false, 0, 0},
        {"the pawn is guarded: no flag", "k7/2Q4n/8/6p1/6P1/8/8/7K w - - 0 1", "f4", none, true, 0, 0},
        {"flanking pawns free: the king's moves are not tried", "4k3/8/3P1P2/8/8/8/8/7K w - - 0 1", "a1", none,
         true, 1, 0},
        {"a White knight: they are", "4k3/8/3P1P2/8/8/8/8/N6K w - - 0 1", "b1", none, true, 0, 0},
    };
    for (const auto& c : cases) {
        const bool white = std::string(c.fen).find(" w ") != std::string::npos;
        TTestRoot root(c.fen, white ? TPlies{3, 3} : TPlies{2, 3});
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        uint8_t flag = 7;
        TSquareList kings{};
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(c.expected, TestWhiteKingOnSquare<1>(*root, FileOf(s), RankOf(s), c.data, &kings,
                                                         c.withFlag ? &flag : nullptr))
            << c.what;
        if (c.withFlag) {
            EXPECT_EQ(c.flag, flag) << c.what;
        }
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

// ---- Square maps and the shared analysis cache ----

// Black is stalemated by the queen on c7 wherever the White king stands (off a7, b7, b8): every empty square but
// those is good; the approach square is 1, the pendulum squares 0.
constexpr const char* STALEMATE = "k7/2Q5/8/8/8/8/8/7K w - - 0 1";

void ExpectStalemateMap(const int8_t* map, uint8_t approach)
{
    for (uint8_t s = 0; s < 64; ++s) {
        const bool bad = s == Sq("a7") || s == Sq("b7") || s == Sq("b8") || s == Sq("a8") || s == Sq("c7");
        ASSERT_EQ(bad && s != approach ? 0 : 1, map[s]) << int(s);
    }
}

TEST(SeaSnakeMaps, BuilderRatesEverySquareAndFindsTheTurnBackSquare)
{
    TChessProblem problem;
    TTestRoot root(STALEMATE);
    root->m_pProblem = &problem;
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*root, sizeof before);
    TSeaSnakeSquares squares{};
    squares.m_byApproach = Sq("e4");
    int8_t ratings[64];
    TSquareMoveMap squareMap;
    BuildWhiteKingSquareMapBySearch<1>(*root, squares, ratings, squareMap);
    ExpectStalemateMap(ratings, Sq("e4"));
    ASSERT_LT(squares.m_byTurnBack, 64);
    EXPECT_EQ(1, board_lines::KingDistance(FileOf(squares.m_byTurnBack), RankOf(squares.m_byTurnBack), 4, 3));
    EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));

    // The cache holds the map, with the routes towards the approach square.
    const TPositionAnalysisRecordPtr record =
        GetPositionAnalysisCache(problem).Find(*root, squares, squares.m_byFirst, squares.m_byPendulum);
    ASSERT_NE(nullptr, record);
    for (uint8_t sq = 0; sq < 64; ++sq)
        EXPECT_EQ(ratings[sq] > 0, record->m_chRatings[sq] > 0) << int(sq); // triangles marked 2
    EXPECT_EQ(1, record->m_chRouteResults[Sq("e4")]);
    EXPECT_EQ(4, record->m_chRouteResults[Sq("h1")]); // h1 g2 f3 e4
    EXPECT_EQ(Sq("g2"), record->m_byRouteSteps[Sq("h1")]);

    // With fewer than two plies left no walk is tried and the turn-back square stays as it was.
    TTestRoot shallow(STALEMATE, {1, 1});
    squares.m_byTurnBack = Sq("a1");
    BuildWhiteKingSquareMapBySearch<2>(*shallow, squares, ratings, squareMap);
    EXPECT_EQ(Sq("a1"), squares.m_byTurnBack);
}

TEST(SeaSnakeMaps, KingRouteOfTheCacheIsTheShortestRoute)
{
    // The installed king-route search: 1 at the target, the next square of a shortest route elsewhere, -1 on a
    // stop.
    TOpenBoard board;
    TTestRoot& root = board.root;
    TChessProblem& problem = board.problem;
    const int8_t* ratings = board.ratings;
    uint8_t next = 99;
    EXPECT_EQ(1, RateKingRoute(*root, 2, 2, 2, 2, ratings, {}, &next));
    EXPECT_EQ(5, RateKingRoute(*root, 0, 0, 4, 4, ratings, {}, &next));
    EXPECT_EQ(Sq("b2"), next);
    ASSERT_TRUE(problem.PostCommand(CMD_STOP, CMD_ALL_THREADS));
    EXPECT_EQ(-1, RateKingRoute(*root, 0, 0, 4, 4, ratings, {}, &next));
}

// Eight threads, each with its own search context, build, find and extend the records of one problem's cache
// (through the installed builders of all three kinds) while the others read theirs.
TEST(SeaSnakeMaps, EightThreadsShareTheAnalysisCache)
{
    TChessProblem problem;
    TPositionAnalysisCache& cache = GetPositionAnalysisCache(problem);
    const char* fens[] = {STALEMATE, "k7/2Q5/8/8/8/8/4K3/8 w - - 0 1", "k7/2Q5/8/8/8/3K4/8/8 w - - 0 1",
                          "k7/2Q5/7K/8/8/8/8/8 w - - 0 1"};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                TTestRoot root(fens[(i + t) % 4]);
                root->m_pProblem = &problem;
                TSeaSnakeSquares squares{};
                squares.m_byApproach = Sq("e4");
                if (i == t % 3)
                    cache.Clear();
                const TPositionAnalysisRecordPtr record =
                    cache.FindOrBuild(*root, squares, 255, 255, static_cast<uint8_t>((i + t) % 3));
                if (record == nullptr || record->m_chRatings[Sq("f5")] <= 0 || record->m_chRatings[Sq("b7")] != 0
                    || !record->m_region.Contains(root->WhiteKingSquare()))
                    bad.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, bad.load());
}

// ---- Mobility counts ----

// Pieces of the side (officers only for Black) with a legal move through the test move maker, the other side
// having passed when it was to move; a Black piece checking the White king counts at once.
int OracleMobilePieces(const TChessboard& position, bool white)
{
    TChessboard mover = position;
    if (mover.IsWhiteToMove() != white)
        --mover.m_wPliesLeft;
    const int checker = white ? -1
                              : (position.IsWhiteToMove() && position.m_chWhiteKingChecker >= 0
                                     ? position.m_chWhiteKingChecker
                                     : -1);
    bool mobile[64] = {};
    for (const TMove& m : LegalMoves(mover))
        mobile[m.from] = true;
    int count = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = mover.m_board[s];
        const bool counted = white ? (code & WHITE) != 0 : ((code & BLACK) != 0 && (code & KIND_MASK) >= KIND_BISHOP);
        if (counted && (mobile[s] || (s == checker && checker < 64)))
            ++count;
    }
    return count;
}

TEST(SeaSnakeMobility, MobilePiecesAgainstTheMoveMaker)
{
    int checked = 0;
    for (const TChessboard& position : RandomPositions(400, 1919)) {
        TTestRoot root(position);
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        const int black = OracleMobilePieces(position, false);
        EXPECT_EQ(black < 2 ? black : 2, CountMobileBlackOfficers(*root)) << root->GetFEN(false);
        uint8_t noted = 255;
        EXPECT_EQ(black > 0 ? 1 : 0, FindMobileBlackOfficer(*root, &noted));
        if (!root->IsWhiteToMove() && root->m_chBlackKingChecker >= 0) {
            EXPECT_EQ(0, CountMobileWhitePiecesPlain(*root));
        } else {
            EXPECT_EQ(OracleMobilePieces(position, true), CountMobileWhitePiecesPlain(*root)) << root->GetFEN(false);
            ++checked;
        }
        ASSERT_EQ(0, std::memcmp(before, &*root, sizeof before));
    }
    EXPECT_GT(checked, 300);
}

TEST(SeaSnakeMobility, BlackPieceMobilityTable)
{
    const TSquareCase cases[] = {
        {"k7/8/8/8/8/n7/1n6/rb5K w - - 0 1", "a1", false}, // a2 is its only first step and has no second step
        {"k7/8/8/8/8/n7/8/rb5K w - - 0 1", "a1", true},    // b2 empty
        {"k7/8/8/8/8/n7/1N6/rb5K w - - 0 1", "a1", true},  // b2 holds a White piece
        {"k7/8/8/8/8/8/8/rb5K w - - 0 1", "a1", true},
        {"4k3/8/8/4r3/8/8/8/K3R3 w - - 0 1", "e5", true},  // pinned along the file: steps along it
        {"4k3/8/8/4b3/8/8/8/K3R3 w - - 0 1", "e5", false}, // a pinned bishop
        {"4k3/4p3/8/8/8/8/8/K3R3 w - - 0 1", "e7", true},  // a pawn pinned along its file pushes
        {"3k4/4p3/8/8/7B/8/8/K7 w - - 0 1", "e7", false},  // pinned on the diagonal: no push
        {"3k4/4p3/5N2/8/7B/8/8/K7 w - - 0 1", "e7", true}, // ... but a capture along it
        {"k7/8/8/8/8/8/8/n6K w - - 0 1", "a1", true},
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(c.expected, IsBlackPieceMobile(p, FileOf(s), RankOf(s))) << c.fen;
    }
}

// ---- Detection ----

TEST(SeaSnakeDetection, RunningBlackPawnsTable)
{
    const TSquareCase cases[] = {
        {"7k/8/8/8/8/2p5/8/7K w - - 0 1", "c3", true},
        {"7k/8/8/8/8/2p5/3K4/8 w - - 0 1", "c3", false},     // the king covers c2
        {"7k/8/8/8/8/2p5/1P6/7K w - - 0 1", "c3", false},    // a White pawn beside the way
        {"7k/8/8/8/8/2p5/8/2R4K w - - 0 1", "c3", false},    // the rook takes on c2
        {"7k/8/8/8/8/8/pp6/7K w - - 0 1", "a2", true},       // two pawns on the 2nd rank, neither can be taken
        {"7k/8/8/8/8/8/p7/7K w - - 0 1", "a2", true},        // alone, with the way free
        {"7k/8/8/8/8/8/p7/N6K w - - 0 1", "a2", false},      // the way blocked
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        EXPECT_EQ(c.expected, CanBlackPawnRunDown(*root, Sq(c.square))) << c.fen;
        EXPECT_EQ(c.expected, HasRunningBlackPawn(*root)) << c.fen;
    }
}

TEST(SeaSnakeDetection, NothingAt14PliesNorWithQueensAndRooksOnly)
{
    // A lone dark-squared bishop against the White king on h1: a candidate of the analysis from 15 plies on.
    const char* bishop = "k7/8/8/8/3b4/8/8/7K w - - 0 1";
    for (int plies : {15, 21}) {
        TTestRoot root(bishop, {plies, plies});
        EXPECT_TRUE(IsSeaSnakeCandidate(*root)) << plies;
    }
    TTestRoot shallow(bishop, {13, 13});
    EXPECT_FALSE(IsSeaSnakeCandidate(*shallow));
    EXPECT_FALSE(IsBlackCloseToZugzwang(*shallow));

    for (const char* fen : {bishop, "k7/8/8/8/3r4/8/8/6QK w - - 0 1", "k1r5/8/8/8/8/8/8/R6K w - - 0 1"}) {
        for (int plies : {13, 15, 21}) {
            TTestRoot root(fen, {plies, plies});
            const bool heavyOnly = std::string(fen) != bishop;
            if (heavyOnly) {
                EXPECT_FALSE(IsSeaSnakeCandidate(*root)) << fen;
                EXPECT_FALSE(IsBlackCloseToZugzwang(*root)) << fen;
            }
            TMove moves[TChessboard::MAX_GENERATED_MOVES];
            const int count = root->GenerateAllMoves(moves);
            TSeaSnakeDetection detection;
            uint8_t before[sizeof(TChessboard)];
            std::memcpy(before, &*root, sizeof before);
            EXPECT_FALSE(DetectSeaSnake(*root, static_cast<uint8_t>(count), moves, detection)) << fen << plies;
            EXPECT_TRUE(detection.m_onlyAfter.empty());
            EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));
        }
    }
}

TEST(SeaSnakeDetection, TriangleSquareAndExposedKing)
{
    // Kings four apart: no search.
    TTestRoot far("8/8/8/8/k7/8/8/4K3 w - - 0 1");
    EXPECT_EQ(255, FindWhiteKingTriangleSquare(*far));
    // Kings close: the first square (file by file) at distance 4 or more from the Black king with two adjacent
    // safe neighbours.
    TTestRoot close("8/8/8/8/8/8/2k5/K7 w - - 0 1");
    const uint8_t triangle = FindWhiteKingTriangleSquare(*close);
    EXPECT_EQ(Sq("a6"), triangle);
    // A White king that is not in check and faces no dangerous check is not exposed.
    TTestRoot quiet("k7/8/8/8/3b4/8/8/7K w - - 0 1");
    EXPECT_FALSE(IsWhiteKingExposedToChecks(*quiet));
    // A rook that checks from afar, with the king on the edge: every king move still meets a check.
    TTestRoot exposed("k7/8/8/8/8/8/r7/7K w - - 0 1");
    EXPECT_TRUE(IsWhiteKingExposedToChecks(*exposed));
}

// ---- The candidate builder ----

std::vector<std::string> Names(const TMove* moves, int count)
{
    return SortedNames(std::vector<TMove>(moves, moves + count));
}

TEST(SeaSnakeCandidates, EveryMoveNearTheLeavesOnlyEvasionsInCheckNothingOnStop)
{
    for (const char* fen : {"3k4/8/8/3p4/8/2N5/1P6/R3K2R w KQ - 0 1", "3k4/8/8/8/8/5n2/1P6/R3K2R w KQ - 0 1"}) {
        for (int allowance : {0, 1}) {
            const int bound = 2 * allowance + 5;
            for (int plies : {1, bound - 2, bound}) {
                TTestRoot root(fen, {plies, plies});
                root->m_dwSpecialHeuristics = SH_SEASNAKE;
                TSeaSnakeData data{};
                data.m_record.m_byDepthAllowance = static_cast<uint8_t>(allowance);
                TMove out[TChessboard::MAX_GENERATED_MOVES];
                const TSeaSnakeCandidates got = GetWhiteCandidateMoves(*root, data, out);
                TMove expected[TChessboard::MAX_GENERATED_MOVES];
                const bool checked = root->m_chWhiteKingChecker >= 0;
                const int n = checked ? root->GenerateWhiteEvasions(expected) : root->GenerateAllMoves(expected);
                EXPECT_EQ(Names(expected, n), Names(out, got.m_byCount)) << fen << " " << plies;
                EXPECT_EQ(0, got.m_bySolved);
                EXPECT_EQ(SH_SEASNAKE, root->m_dwSpecialHeuristics); // the heuristic stays on for the children
            }
        }
    }
    // Deeper, a stop or a postponement for every thread: nothing.
    for (uint8_t command : {CMD_STOP, CMD_POSTPONE}) {
        TChessProblem problem;
        TTestRoot root("3k4/8/8/3p4/8/2N5/1P6/R3K2R w KQ - 0 1", {21, 21});
        root->m_pProblem = &problem;
        ASSERT_TRUE(problem.PostCommand(command, CMD_ALL_THREADS));
        TSeaSnakeData data{};
        TMove out[TChessboard::MAX_GENERATED_MOVES];
        const TSeaSnakeCandidates got = GetWhiteCandidateMoves(*root, data, out);
        EXPECT_EQ(0, got.m_byCount);
        EXPECT_EQ(0, got.m_bySolved);
    }
    // Deeper, at the root without an analysis: the king's manoeuvre (its five steps and two castlings, scored by
    // a map of the squares the king test accepts), and the heuristic stays on for the children.
    TTestRoot deep("3k4/8/8/3p4/8/2N5/1P6/R3K2R w KQ - 0 1", {21, 21});
    deep->m_dwSpecialHeuristics = SH_SEASNAKE;
    TSeaSnakeData data{};
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    const TSeaSnakeCandidates got = GetWhiteCandidateMoves(*deep, data, out);
    EXPECT_EQ(7, got.m_byCount);
    for (int i = 0; i < got.m_byCount; ++i)
        EXPECT_EQ(Sq("e1"), out[i].from);
    EXPECT_EQ(0, got.m_bySolved);
    EXPECT_EQ(SH_SEASNAKE, deep->m_dwSpecialHeuristics);
}

TEST(SeaSnakeCandidates, AnswersToABlackPromotion)
{
    const struct {
        const char* what;
        const char* parent;
        int allowance;
        std::vector<std::string> expected;
    } cases[] = {
        {"the king takes the new queen", "8/8/8/8/8/8/1p5k/K7 b - - 0 1", 0, {"a1b1"}},
        {"the queen is guarded, no allowance: nothing", "8/8/8/8/8/8/1p6/K1k5 b - - 0 1", 0, {}},
        {"with an allowance: the captures of the new queen", "8/8/8/8/8/8/1p6/K1k5 b - - 0 1", 1, {"a1b1"}},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.parent, {22, 23});
        TChessboard& node = *ChildSlotForTest(*root);
        TMove promotion = MakeMove(Sq("b2"), Sq("b1"), KIND_QUEEN);
        ASSERT_NE(0, node.MakeBlackMove(&promotion, false)) << c.what;
        TSeaSnakeData data{};
        data.m_record.m_byDepthAllowance = static_cast<uint8_t>(c.allowance);
        TMove out[TChessboard::MAX_GENERATED_MOVES];
        const TSeaSnakeCandidates got = GetWhiteCandidateMoves(node, data, out);
        EXPECT_EQ(c.expected, Names(out, got.m_byCount)) << c.what;
        EXPECT_EQ(0, got.m_bySolved) << c.what;
    }
}

// ---- The route check ----

TEST(SeaSnakeRouteCheck, PawnsFreeToAdvance)
{
    const struct {
        const char* fen;
        const char* pawn;
        bool expected;
        int out;
    } cases[] = {
        {"7k/8/8/8/8/8/1P6/K7 w - - 0 1", "b2", true, 0},
        {"7k/1p6/8/8/8/8/1P6/K7 w - - 0 1", "b2", false, 0},  // a Black pawn in front on its file
        {"7k/1p6/8/8/8/2n5/1P6/K7 w - - 0 1", "b2", true, 0}, // ... but a piece to take
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        uint8_t out = 9;
        EXPECT_EQ(c.expected, IsWhitePawnFreeToAdvance(p, Sq(c.pawn), &out)) << c.fen;
        EXPECT_EQ(c.out, out) << c.fen;
    }
}

TEST(SeaSnakeRouteCheck, PinnedRookBarringTheKing)
{
    // The rook on g7, pinned by the bishop on a1, holds the g-file: the White king on e2 reaches the knight on h3
    // only without it. The Black king has no flight (e7 and f8 cover g8 and h7).
    TSeaSnakeRecord record{};
    record.m_squares.m_byFirst = Sq("h3");
    record.m_squares.m_byPendulum = Sq("g1");
    record.m_squares.m_byPiece = BN;
    TTestRoot barred("5N1k/4N1r1/8/8/8/7n/4K3/B7 w - - 0 1");
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*barred, sizeof before);
    EXPECT_TRUE(DoesPinnedRookBarWhiteKing(*barred, Sq("g7"), Sq("h3"), Sq("g1")));
    EXPECT_EQ(Sq("g7"), FindPinnedRookBarringKing(*barred, record));
    EXPECT_EQ(0, std::memcmp(before, &*barred, sizeof before));
    // The king already beyond the g-file: nothing barred.
    TTestRoot beyond("5N1k/4N1r1/8/8/8/7n/7K/B7 w - - 0 1");
    EXPECT_FALSE(DoesPinnedRookBarWhiteKing(*beyond, Sq("g7"), Sq("h3"), Sq("g1")));
    EXPECT_EQ(0, FindPinnedRookBarringKing(*beyond, record));
    // Without a White bishop as the runner no route is built.
    std::vector<TSeaSnakeRouteStep> route(3);
    EXPECT_FALSE(FindRunnerBishopRoute(*barred, Sq("e7"), Sq("g7"), record, route));
    EXPECT_TRUE(route.empty());
}

TEST(SeaSnakeRouteCheck, PawnsOnlyPassAndBlockedPawnsAreListed)
{
    // b2 cannot advance (b6 in front) and has no part: listed; a3 with a Black pawn right in front is passed over.
    TTestRoot root("7k/8/1p6/8/p7/P7/1P6/4K3 w - - 0 1");
    TSeaSnakeRecord record{};
    TSquareList freePawns{};
    std::map<uint8_t, TSquareList> pieceMap;
    std::vector<TSeaSnakeRouteStep> route;
    EXPECT_TRUE(CheckSeaSnakeRoute(*root, record, TSquareList{}, TSquareList{}, freePawns, pieceMap, route));
    ASSERT_EQ(1, freePawns.m_byCount);
    EXPECT_EQ(Sq("b2"), freePawns.m_bySquares[0]);
    EXPECT_EQ(255, record.m_byBlackRookSquare);
    EXPECT_EQ(255, record.m_byRunnerSquare);
}

// ---- The king march ----

TEST(SeaSnakeMarch, KingStepWithoutAndWithAnAnalysis)
{
    TSeaSnakeData data{};
    data.m_record.m_squares.m_byPendulum = Sq("c7");
    data.m_record.m_squares.m_byApproach = Sq("e4");
    uint8_t flag = 0, step = 99;
    // Without an analysis: the parity of the king's distance to the approach square and the plies left.
    TTestRoot three("k7/8/8/8/8/8/8/4K3 w - - 0 1", {21, 21});
    EXPECT_FALSE(GetSeaSnakeKingStep(*three, data, nullptr, -1, &flag, &step)); // 0 + 3 + 21 even
    TTestRoot two("k7/8/8/8/8/8/4K3/8 w - - 0 1", {21, 21});
    EXPECT_TRUE(GetSeaSnakeKingStep(*two, data, nullptr, -1, &flag, &step));
    // A Black piece on pendulum square 1 and the king on the approach square: head for pendulum square 1.
    TTestRoot there("k7/2n5/8/8/4K3/8/8/8 w - - 0 1", {21, 21});
    EXPECT_FALSE(GetSeaSnakeKingStep(*there, data, nullptr, -1, &flag, &step));
    EXPECT_EQ(Sq("c7"), step);

    // With an analysis whose route from e1 runs through e2 (three squares to e4): on the right parity the next
    // square of the route, else a walk that loses the tempo.
    TPositionAnalysisRecord analysis;
    std::memset(analysis.m_chRatings, 1, 64);
    analysis.m_chRouteResults[Sq("e1")] = 4;
    analysis.m_byRouteSteps[Sq("e1")] = Sq("e2");
    for (int plies : {21, 23}) {
        TTestRoot root("k7/8/8/8/8/8/8/4K3 w - - 0 1", {plies, plies});
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        step = 99;
        const bool onCourse = GetSeaSnakeKingStep(*root, data, &analysis, -1, &flag, &step);
        if ((0 + 3 + plies) % 2 == 0) {
            EXPECT_FALSE(onCourse) << plies;
            EXPECT_EQ(Sq("e2"), step) << plies;
        } else {
            EXPECT_TRUE(onCourse) << plies;
            EXPECT_EQ(1, board_lines::KingDistance(4, 0, FileOf(step), RankOf(step))) << plies;
        }
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));
    }
}

TEST(SeaSnakeMarch, SoleGuardsAfterAWhiteMove)
{
    // After Ra8+ the rook on b7 alone guards g7 and h7, the rook on a8 alone g8.
    TTestRoot root("7k/1R6/8/8/8/8/8/R5K1 w - - 0 1");
    TSquareList guards{};
    EXPECT_TRUE(CollectSoleGuardsAfterWhiteMove(*root, guards, MakeMove(Sq("a1"), Sq("a8"), 0)));
    std::vector<uint8_t> got(guards.m_bySquares, guards.m_bySquares + guards.m_byCount);
    EXPECT_EQ((std::vector<uint8_t>{Sq("b7"), Sq("a8")}), got);
}

TEST(SeaSnakeMarch, SafeSquareForABlackLinePiece)
{
    // The rook on a8, rank first: b8 is covered by the knight on d7 and defended by nothing; c8 is free.
    TTestRoot root("r6k/3N4/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(Sq("c8"), FindSafeSquareForBlackLinePiece(*root, Sq("a8"), nullptr, TSquareList{}));
    TSquareList excluded{};
    excluded.AddUnique(Sq("c8"));
    EXPECT_EQ(Sq("d8"), FindSafeSquareForBlackLinePiece(*root, Sq("a8"), nullptr, excluded));
    // The knight's cover ignored: b8.
    TSquareList ignore{};
    ignore.AddUnique(Sq("d7"));
    EXPECT_EQ(Sq("b8"), FindSafeSquareForBlackLinePiece(*root, Sq("a8"), &ignore, TSquareList{}));
}

TEST(SeaSnakeMobility, MobileBlackPiecesWithoutPawnPushesAgainstTheMoveMaker)
{
    for (const TChessboard& position : RandomPositions(300, 2026)) {
        TTestRoot root(position);
        TChessboard mover = position;
        if (mover.IsWhiteToMove())
            --mover.m_wPliesLeft;
        // After a pass out of check every Black piece that attacks the White king could take it.
        const bool passedInCheck = position.IsWhiteToMove() && position.m_chWhiteKingChecker >= 0;
        bool any[64] = {}, capture[64] = {};
        for (uint8_t s = 0; s < 64; ++s)
            if (passedInCheck && (mover.m_board[s] & BLACK) && mover.DoesPieceAttackSquare(mover.WhiteKingSquare(), s))
                any[s] = capture[s] = true;
        for (const TMove& m : LegalMoves(mover)) {
            any[m.from] = true;
            capture[m.from] = capture[m.from] || mover.m_board[m.to] != EMPTY || FileOf(m.from) != FileOf(m.to);
        }
        for (bool pushes : {false, true}) {
            int expected = 0;
            std::vector<uint8_t> squares;
            for (uint8_t s = 0; s < 64; ++s) {
                const uint8_t code = mover.m_board[s];
                if (!(code & BLACK))
                    continue;
                const bool counts = code == BP && !pushes ? capture[s] : any[s];
                if (counts) {
                    ++expected;
                    squares.push_back(s);
                }
            }
            EXPECT_EQ(expected, CountMobileBlackPiecesNoPawnPushes(*root, pushes)) << root->GetFEN(false);
            if (!pushes) {
                TSquareList list{};
                EXPECT_EQ(expected, ListMobileBlackPiecesWithoutPawnPushes(*root, &list));
                EXPECT_EQ(squares, std::vector<uint8_t>(list.m_bySquares, list.m_bySquares + list.m_byCount));
            }
        }
    }
}

TEST(SeaSnakeMobility, SafeMovesOfBlackPieces)
{
    // The knight on b8 can only go where the queen takes it or mates; the rook is free; the pawn h5 only pushes.
    TTestRoot root("1n5k/8/8/7p/8/8/8/R3Q1K1 b - - 0 1");
    TSquareList list{};
    const uint8_t safe = ListBlackPiecesWithSafeMove(*root, &list);
    EXPECT_TRUE(list.Contains(Sq("h8")));
    EXPECT_TRUE(list.Contains(Sq("h5")));          // a push nothing takes
    TSquareList without{};
    ListBlackPiecesWithSafeMoveWithoutPawnPushes(*root, 0, &without);
    EXPECT_FALSE(without.Contains(Sq("h5")));      // no capture
    EXPECT_LE(without.m_byCount, safe);
}

// ---- Helpers of the key-piece search ----

TEST(SeaSnakeKeyPiece, PinsConfinementAndPromotingPawns)
{
    const struct {
        const char* fen;
        const char* piece;
        const char* pinner;
        bool expected;
    } pins[] = {
        {"4k3/4n3/8/8/8/8/8/K3R3 w - - 0 1", "e7", "e1", true},
        {"4k3/4r3/8/8/8/8/8/K3R3 w - - 0 1", "e7", "e1", false},    // moves along the pin
        {"7k/6n1/8/8/8/8/8/B6K w - - 0 1", "g7", "a1", true},
        {"7k/6p1/5B2/8/8/8/8/K7 w - - 0 1", "g7", "f6", false},     // the pawn takes the pinner
        {"4k3/4n3/8/8/4P3/8/8/K3R3 w - - 0 1", "e7", "e1", false},  // a piece between
        {"4k3/4n3/8/8/8/8/8/K3B3 w - - 0 1", "e7", "e1", false},    // a bishop does not pin along a file
    };
    for (const auto& c : pins) {
        const TChessboard p = PositionFromFen(c.fen);
        const uint8_t a = Sq(c.piece), b = Sq(c.pinner);
        EXPECT_EQ(c.expected, IsBlackPiecePinnedByWhitePiece(p, FileOf(a), RankOf(a), FileOf(b), RankOf(b))) << c.fen;
    }

    const TChessboard open = PositionFromFen("k7/8/8/8/R7/8/8/7K w - - 0 1");
    EXPECT_FALSE(IsWhiteLinePieceConfinedToLine(open, 0, 3, 7, 3));
    const TChessboard walled = PositionFromFen("k7/8/8/P7/R7/P7/8/7K w - - 0 1");
    EXPECT_TRUE(IsWhiteLinePieceConfinedToLine(walled, 0, 3, 7, 3));
    EXPECT_FALSE(IsWhiteLinePieceConfinedToLine(walled, 0, 3, 0, 7)); // along the file b4 is open

    const TChessboard pawn = PositionFromFen("k7/6P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(Sq("g7"), FindPromotingWhitePawnNextTo(pawn, Sq("f7")));
    EXPECT_EQ(0, FindPromotingWhitePawnNextTo(pawn, Sq("h8")));  // the same colour
    EXPECT_EQ(0, FindPromotingWhitePawnNextTo(pawn, Sq("f6")));  // below the 7th rank
    const TChessboard blocked = PositionFromFen("k6n/6P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(0, FindPromotingWhitePawnNextTo(blocked, Sq("f7")));
}

TEST(SeaSnakeKeyPiece, HeldSquaresAndShutInBishops)
{
    // d5 is covered by two Black pieces: held. e5 by the rook on e1 and one Black knight: the rook joins.
    const TChessboard p = PositionFromFen("k7/8/2n2n2/8/8/8/8/K3R3 w - - 0 1");
    TSquareList attackers{};
    EXPECT_TRUE(IsSquareHeldByBlackAgainstListedAttackers(p, 3, 4, TSquareList{}, attackers, TSquareList{}));
    EXPECT_FALSE(IsSquareHeldByBlackAgainstListedAttackers(p, 4, 4, TSquareList{}, attackers, TSquareList{}));
    ASSERT_EQ(1, attackers.m_byCount);
    EXPECT_EQ(Sq("e1"), attackers.m_bySquares[0]);

    // A bishop behind its own pawn has no square; a free one has many.
    TTestRoot jammed("b6k/1p6/8/8/8/8/8/K7 w - - 0 1", {21, 21});
    TSquareList reach{}, none{}, scratch{};
    EXPECT_TRUE(IsBlackBishopShutIn(*jammed, 0, 7, reach, none, scratch, none, none));
    EXPECT_EQ(1, reach.m_byCount);
    TTestRoot free("k7/8/8/8/3b4/8/8/7K w - - 0 1", {21, 21});
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*free, sizeof before);
    reach.Clear();
    EXPECT_FALSE(IsBlackBishopShutIn(*free, 3, 3, reach, none, scratch, none, none));
    EXPECT_EQ(0, std::memcmp(before, &*free, sizeof before));
}

// ---- Frozen Black pieces ----

TEST(SeaSnakeFrozen, PinnedPieceFreePieceAndJointGuards)
{
    // The knight pinned by the rook has no legal move: frozen, and the pinner is tied.
    TTestRoot pinned("4k3/4n3/8/8/8/8/8/K3R3 b - - 0 1", {20, 21});
    TSquareList tied{}, captures{}, fronts{};
    uint8_t severity = 0;
    EXPECT_TRUE(DoAllMovesOfBlackPieceLose(*pinned, Sq("e7"), tied, captures, fronts, &severity));
    ASSERT_EQ(1, tied.m_byCount);
    EXPECT_EQ(Sq("e1"), tied.m_bySquares[0]);
    // A free rook is not frozen and the tied list is left as it was.
    TTestRoot open("4k3/8/8/3r4/8/8/8/K3R3 b - - 0 1", {20, 21});
    TSquareList before{};
    before.AddUnique(Sq("a1"));
    TSquareList list = before;
    EXPECT_FALSE(DoAllMovesOfBlackPieceLose(*open, Sq("d5"), list, captures, fronts, &severity));
    EXPECT_EQ(1, list.m_byCount);
    // White to move and in check: no answer.
    TTestRoot checked("4k3/8/8/8/8/8/8/K2r4 w - - 0 1", {21, 21});
    EXPECT_FALSE(DoAllMovesOfBlackPieceLose(*checked, Sq("d1"), list, captures, fronts, &severity));

    // The knight on b3 attacks the rook itself: the map ends empty and the answer is true.
    const TChessboard p = PositionFromFen("k7/8/8/8/8/1n6/8/R6K w - - 0 1");
    std::map<uint8_t, TSquareList> guards;
    guards[Sq("h8")] = TSquareList{};
    TSquareList listed{};
    listed.AddUnique(Sq("b3"));
    EXPECT_TRUE(MapJointlyGuardedSquares(p, Sq("a1"), listed, guards));
    EXPECT_TRUE(guards.empty());
    // An empty list: false. The rook's control stops at the first piece of each line.
    const TChessboard two = PositionFromFen("k7/8/8/8/8/8/8/R5BK w - - 0 1");
    EXPECT_FALSE(MapJointlyGuardedSquares(two, Sq("a1"), TSquareList{}, guards));
    TSquareList64 controlled{};
    CollectSquaresControlledByPiece(two, Sq("a1"), controlled);
    EXPECT_EQ(13, controlled.m_byCount); // a2..a8 and b1..g1 (g1 holds the bishop)
}

// ---- Confinement of Black line pieces ----

TEST(SeaSnakeConfinement, RookSquaresLineWalksAndClasses)
{
    // c3 is covered by the pawn on b2 alone: never open to the rook on c8, and the pawn is the guard.
    TChessboard pawn = PositionFromFen("k1r5/8/8/8/8/8/1P6/K7 w - - 0 1");
    TSquareList guards{};
    uint8_t single = 9;
    EXPECT_FALSE(IsLineSquareOpenToBlackRook(pawn, 2, 2, Sq("c8"), &single, guards));
    ASSERT_EQ(1, guards.m_byCount);
    EXPECT_EQ(Sq("b2"), guards.m_bySquares[0]);
    // d4, covered by the rook and the bishop and defended only by the rook on d8 that would go there: denied.
    TChessboard alone = PositionFromFen("k2r4/8/8/8/8/8/1B6/K2R4 w - - 0 1");
    guards.Clear();
    EXPECT_FALSE(IsLineSquareOpenToBlackRook(alone, 3, 3, Sq("d8"), &single, guards));
    EXPECT_EQ(0, guards.m_byCount);
    // e5, covered by the rook on e1 and defended by the knight on f7 as well: open. The White king alone does not
    // deny a square to the rook.
    TChessboard held = PositionFromFen("k2r4/5n2/8/8/8/8/8/K3R3 w - - 0 1");
    EXPECT_TRUE(IsLineSquareOpenToBlackRook(held, 4, 4, Sq("d8"), &single, guards));
    EXPECT_EQ(1, single);
    TChessboard king = PositionFromFen("k2r4/8/8/8/8/8/8/2K5 w - - 0 1");
    EXPECT_TRUE(IsLineSquareOpenToBlackRook(king, 3, 1, Sq("d8"), &single, guards));

    // The rook on a1 behind its knight: b1 holds a knight that the rook on g1 covers; no escape. With a rook to
    // take on b1 there is one, and the guards found on the way are taken back.
    TTestRoot walk("k7/8/8/8/8/8/n7/rN4RK w - - 0 1");
    guards.Clear();
    EXPECT_FALSE(FindBlackRookLineEscape(*walk, 0, 0, Sq("a1"), guards));
    TTestRoot prize("k7/8/8/8/8/8/n7/rR5K w - - 0 1");
    guards.Clear();
    guards.AddUnique(Sq("h8"));
    EXPECT_TRUE(FindBlackRookLineEscape(*prize, 0, 0, Sq("a1"), guards));
    EXPECT_EQ(1, guards.m_byCount);

    // Surrounded by its own pieces: class 1 at once. On an open board: free.
    TSquareList visited{}, tied{};
    TSquareList64 second{};
    TTestRoot boxed("k7/8/8/8/8/8/p7/rn5K w - - 0 1");
    EXPECT_EQ(1, ClassifyBlackRookMobility(*boxed, 0, 0, visited, tied, guards, second));
    TTestRoot open("k7/8/8/3r4/8/8/8/7K w - - 0 1");
    visited.Clear();
    EXPECT_EQ(0, ClassifyBlackRookMobility(*open, 3, 4, visited, tied, guards, second));
}

TEST(SeaSnakeMobility, WhitePiecesWithSafeMoves)
{
    // The Black king on h8 is boxed by the rook on g1 (g7, g8) and the bishop on d3 (h7). The bishop keeps h7 only
    // on its diagonal; the rook keeps g7 and g8 only on its file and may not stand on g7; the king is free.
    TTestRoot boxed("7k/8/8/8/8/3B4/8/K5R1 w - - 0 1");
    TSquareList64 list{};
    EXPECT_EQ(3, ListWhitePiecesWithSafeMove(*boxed, 0, &list));
    // Boxed by the knight (g8), the pawn (g7) and the bishop (h7): every move of these three frees a square or
    // stands en prise next to the king; only the White king counts.
    TTestRoot stuck("7k/4N3/5PB1/5P2/8/8/8/K7 w - - 0 1");
    list.Clear();
    EXPECT_EQ(1, ListWhitePiecesWithSafeMove(*stuck, 0, &list));
    EXPECT_TRUE(list.Contains(Sq("a1")));

    // In check: the first legal king move answers, and the king's new square in the list becomes its old one.
    TTestRoot checked("r6k/8/8/8/8/8/8/K6N w - - 0 1");
    list.Clear();
    const uint8_t count = ListWhitePiecesExceptPawnsWithSafeMove(*checked, 0, &list);
    EXPECT_EQ(2, count);
    EXPECT_TRUE(list.Contains(Sq("a1")));
    EXPECT_TRUE(list.Contains(Sq("h1")));
    EXPECT_FALSE(list.Contains(Sq("b1")) || list.Contains(Sq("b2")));

    // Never more pieces than have a legal move.
    for (const TChessboard& position : RandomPositions(120, 77)) {
        TTestRoot root(position);
        if (!root->IsWhiteToMove())
            continue;
        bool mobile[64] = {};
        for (const TMove& m : LegalMoves(position))
            mobile[m.from] = true;
        int legal = 0;
        for (bool m : mobile)
            legal += m ? 1 : 0;
        EXPECT_LE(ListWhitePiecesWithSafeMove(*root, 0, nullptr), legal) << root->GetFEN(false);
    }
}

// ---- Pawn and piece helpers of the candidate builder ----

TEST(SeaSnakePawnHelpers, CapturesAdvancesAndChecks)
{
    // The pendulum knight on d5: the rook on d1 takes it; with the White king in check by another piece, nothing.
    TSeaSnakeData data = Pendulum("d5", "d6", BN);
    TTestRoot free("7k/8/8/3n4/8/8/8/K2R4 w - - 0 1");
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    ASSERT_EQ(1, CollectPendulumPieceCaptures(*free, data, out));
    EXPECT_EQ(MakeMove(Sq("d1"), Sq("d5"), 0).to, out[0].to);
    TTestRoot checked("7k/8/8/3n4/8/8/8/K2R3r w - - 0 1");
    EXPECT_EQ(0, CollectPendulumPieceCaptures(*checked, data, out));

    // Captures onto the 7th rank, and captures when Black has no pawns, are accepted.
    const TChessboard seventh = PositionFromFen("7k/3p4/4P3/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(1, RatePawnCapture(seventh, data, 4, 5, 3, 6));
    const TChessboard noPawns = PositionFromFen("7k/8/8/8/3n4/4P3/8/K7 w - - 0 1");
    EXPECT_EQ(1, RatePawnCapture(noPawns, data, 4, 2, 3, 3));

    // A push from the 7th rank: four promotions, the queen first.
    TTestRoot seventhPush("k7/6P1/8/8/8/8/8/K7 w - - 0 1");
    TSquareList pawns{};
    pawns.AddUnique(Sq("g7"));
    TSeaSnakeData none{};
    const uint8_t n = AppendPawnAdvances(*seventhPush, none, pawns, 255, out, nullptr, 255);
    ASSERT_EQ(4, n);
    EXPECT_EQ(KIND_QUEEN, out[0].PromotionKind());
    EXPECT_EQ(KIND_KNIGHT, out[3].PromotionKind());

    // An illegal move (the pawn pinned on its file) is sorted last.
    TTestRoot sort("1r5k/8/8/8/8/2p5/1P6/1K6 w - - 0 1");
    TMove moves[2] = {MakeMove(Sq("b2"), Sq("c3"), 0), MakeMove(Sq("b2"), Sq("b3"), 0)};
    ScoreAndSortPawnCaptures(*sort, moves, 2);
    EXPECT_EQ(Sq("b3"), moves[0].to);
    EXPECT_EQ(Sq("c3"), moves[1].to);
    EXPECT_EQ(127, moves[1].extra);

    // A checking capture of a pawn that mates at once is appended.
    TTestRoot mate("6rk/6pp/8/8/8/8/8/KB5R w - - 0 1");
    TMove checks[8];
    const uint8_t c = AppendCheckingPawnCaptures(*mate, 0, checks);
    ASSERT_EQ(1, c);
    EXPECT_EQ(Sq("h7"), checks[0].to);

    // The Black line pieces' checks: a rook through a corner, a bishop through a crossing, none of another colour.
    const TChessboard lines = PositionFromFen("k7/8/8/1r6/8/8/8/4K2b w - - 0 1");
    EXPECT_TRUE(CanBlackLinePieceCheckWhiteKing(lines, Sq("b5")));   // Rb1+ or Re5+
    EXPECT_FALSE(CanBlackLinePieceCheckWhiteKing(lines, Sq("h1")));  // h1 is light, e1 dark
    const TChessboard bishop = PositionFromFen("k7/8/8/8/8/8/8/4K1b1 w - - 0 1");
    EXPECT_TRUE(CanBlackLinePieceCheckWhiteKing(bishop, Sq("g1")));  // Bf2+
}

TEST(SeaSnakeCandidates, PendulumCapturePromotionAndReturningCapturer)
{
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    // The pendulum knight on d5 is taken by the rook; the heuristic stays on.
    TSeaSnakeData data = Pendulum("d5", "d6", BN);
    TTestRoot capture("7k/8/8/3n4/8/8/8/K2R4 w - - 0 1", {21, 21});
    capture->m_dwSpecialHeuristics = SH_SEASNAKE;
    TSeaSnakeCandidates got = GetWhiteCandidateMoves(*capture, data, out);
    EXPECT_EQ((std::vector<std::string>{"d1d5"}), Names(out, got.m_byCount));
    EXPECT_EQ(SH_SEASNAKE, capture->m_dwSpecialHeuristics);

    // A pendulum square on the 8th rank, empty above a White pawn: the queen promotion, the heuristic off.
    TSeaSnakeData top = Pendulum("h8", "g8", BN);
    TTestRoot promote("8/7P/8/8/8/q7/8/k5K1 w - - 0 1", {7, 7});
    promote->m_dwSpecialHeuristics = SH_SEASNAKE;
    got = GetWhiteCandidateMoves(*promote, top, out);
    ASSERT_EQ(1, got.m_byCount);
    EXPECT_EQ(Sq("h8"), out[0].to);
    EXPECT_EQ(KIND_QUEEN, out[0].PromotionKind());
    EXPECT_EQ(0u, promote->m_dwSpecialHeuristics & SH_SEASNAKE);

    // Qxd4+ Kg8: the queen goes back to d1, marked.
    TTestRoot root("7k/8/8/8/3p4/8/8/K2Q4 w - - 0 1", {23, 23});
    root->m_dwSpecialHeuristics = SH_SEASNAKE;
    TChessboard& afterCapture = *ChildSlotForTest(*root);
    TMove qxd4 = MakeMove(Sq("d1"), Sq("d4"), 0);
    ASSERT_NE(0, afterCapture.MakeWhiteMove(&qxd4));
    TChessboard& node = *ChildSlotForTest(afterCapture);
    TMove kg8 = MakeMove(Sq("h8"), Sq("g8"), 0);
    ASSERT_EQ(1, node.MakeBlackMove(&kg8, false));
    TSeaSnakeData empty{};
    got = GetWhiteCandidateMoves(node, empty, out);
    ASSERT_EQ(1, got.m_byCount);
    EXPECT_EQ(Sq("d4"), out[0].from);
    EXPECT_EQ(Sq("d1"), out[0].to);
    EXPECT_EQ(1, out[0].extra);
}

TEST(SeaSnakeDetection, ZugzwangEntryAgainstTheSeaSnakeGate)
{
    // A knight in the corner with two safe squares: close to zugzwang, but too little for the pendulum analysis.
    TTestRoot knight("k6n/8/8/8/8/8/8/7K w - - 0 1", {15, 15});
    EXPECT_TRUE(IsBlackCloseToZugzwang(*knight));
    EXPECT_FALSE(IsSeaSnakeCandidate(*knight));
    // The bishop in the open: the other way round.
    TTestRoot bishop("k7/8/8/8/3b4/8/8/7K w - - 0 1", {15, 15});
    EXPECT_FALSE(IsBlackCloseToZugzwang(*bishop));
    EXPECT_TRUE(IsSeaSnakeCandidate(*bishop));
}

TEST(SeaSnakeMobility, SafeMovesOfOnePiece)
{
    // The knight on d4: b3, c6, e2 and f5 are covered by the queen; b5, e6, f3 and the capture on c2 are safe.
    for (const char* fen : {"7k/8/8/8/3n4/8/2Q5/K7 b - - 0 1", "7k/8/8/8/3n4/8/2Q5/K7 w - - 0 1"}) {
        TTestRoot root(fen);
        EXPECT_EQ(4, CountSafeMovesOfBlackPiece(*root, Sq("d4"))) << fen;
        EXPECT_TRUE(HasBlackPieceMoveAvoidingMateInOne(*root, Sq("d4"), true) || root->IsWhiteToMove()) << fen;
    }
    // Only captures: the knight's one capture (c2) avoids the mate; a knight without captures has none.
    TTestRoot quiet("7k/8/8/8/3n4/8/8/K1Q5 b - - 0 1");
    EXPECT_FALSE(HasBlackPieceMoveAvoidingMateInOne(*quiet, Sq("d4"), true));
    EXPECT_TRUE(HasBlackPieceMoveAvoidingMateInOne(*quiet, Sq("d4"), false));
}

TEST(SeaSnakeKingSquares, DeepTestsFindShortMatesAndEscapes)
{
    TSeaSnakeData none{};
    // White to move with a mate in one: every deep test answers 1 at its first probe.
    TTestRoot mate("7k/8/6K1/8/8/8/8/R7 w - - 0 1", {5, 5});
    EXPECT_EQ(1, TryWhiteShortMateMoves<TSeaSnakeDeep::Quick>(*mate, TMove{}, nullptr, none));
    // Bare kings: no mate, and Black escapes with any move.
    TTestRoot bare("7k/8/8/8/8/8/8/K7 w - - 0 1", {5, 5});
    EXPECT_EQ(0, TryWhiteShortMateMoves<TSeaSnakeDeep::Quick>(*bare, TMove{}, nullptr, none));
    TTestRoot black("7k/8/8/8/8/8/8/K7 b - - 0 1", {4, 5});
    EXPECT_TRUE(HasBlackEscapeReply<TSeaSnakeDeep::Deep>(*black, TMove{}));
}

TEST(SeaSnakeDetection, RefutingBlackReplies)
{
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/8/8/6PP/r5RK b - - 0 1", false}, // Rxg1+ is answered by Kxg1
        {"r6k/8/8/8/8/8/6PP/7K b - - 0 1", true},   // Ra1 mates White
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen, {20, 21});
        EXPECT_EQ(c.expected, HasBlackRefutingReply(*root)) << c.fen;
    }
}

TEST(SeaSnakeKeyPiece, KeyPieceSearchExitsAndReplay)
{
    TSeaSnakeKeyLists lists;
    // Black in check: nothing. The Black king with a flight square: nothing.
    TTestRoot check("k7/8/8/8/8/8/8/R6K b - - 0 1", {20, 21});
    EXPECT_FALSE(FindSeaSnakeKeyPiece(*check, 9, lists, nullptr).Found());
    TTestRoot flight("k7/8/8/8/8/8/8/6NK w - - 0 1", {21, 21});
    EXPECT_FALSE(FindSeaSnakeKeyPiece(*flight, 9, lists, nullptr).Found());
    // The boxed Black king (b6 pawn, c7 king) with a knight free to jump, or a bishop with the whole diagonal:
    // no key piece; with Black to move the same after a Black pass.
    for (const char* fen : {"k7/2K5/1P6/8/8/8/8/7n w - - 0 1", "k7/2K5/1P6/8/8/8/8/7b w - - 0 1",
                            "k7/2K5/1P6/8/8/8/8/7n b - - 0 1"}) {
        TTestRoot root(fen, std::string(fen).find(" b ") != std::string::npos ? TPlies{20, 21} : TPlies{21, 21});
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        TSeaSnakeKeyLists fresh;
        EXPECT_FALSE(FindSeaSnakeKeyPiece(*root, 9, fresh, nullptr).Found()) << fen;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << fen;
    }
    // Replay: the hand-set record is taken over and the free knight joins the free list.
    TSeaSnakeRecord handSet{};
    handSet.m_squares.m_byFirst = Sq("h1");
    handSet.m_squares.m_byPendulum = Sq("g3");
    handSet.m_squares.m_byPiece = BN;
    TTestRoot replay("k7/2K5/1P6/8/8/8/8/7n w - - 0 1", {21, 21});
    TSeaSnakeKeyLists replayed;
    const TSeaSnakeRecord got = FindSeaSnakeKeyPiece(*replay, 9, replayed, &handSet);
    EXPECT_EQ(Sq("h1"), got.m_squares.m_byFirst);
    EXPECT_TRUE(replayed.m_free.Contains(Sq("h1")));
}

TEST(SeaSnakeDetection, BishopRoutes)
{
    const struct {
        const char* fen;
        std::vector<const char*> route; // empty: not stored
        int flag;
    } cases[] = {
        {"7k/8/8/8/8/p1p5/8/B1n4K w - - 0 1", {"a1", "b2"}, 0},                        // hemmed in
        {"7k/8/1p6/2p5/8/2p5/8/B1n4K w - - 0 1", {"a1", "b2", "a3", "b4", "a5"}, 1},   // a zigzag on two files
        {"7k/8/8/8/8/8/8/B1n4K w - - 0 1", {}, 0},                                      // spreads: not stored
    };
    for (const auto& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        TSeaSnakeRecord record{};
        record.m_squares.m_byFirst = Sq("a1");
        record.m_squares.m_byPendulum = Sq("b2");
        record.m_squares.m_byPiece = BB;
        SetSeaSnakeBishopRoute(p, record);
        ASSERT_EQ(c.route.size(), record.m_squares.m_list.m_byCount) << c.fen;
        for (size_t i = 0; i < c.route.size(); ++i)
            EXPECT_EQ(Sq(c.route[i]), record.m_squares.m_list.m_bySquares[i]) << c.fen;
        EXPECT_EQ(c.flag, record.m_squares.m_bHasList) << c.fen;
    }
}

// ---- King-confinement tests of the ordering ----

TEST(SeaSnakeOrdering, CaughtKingsPendulumSquareAndRouteDistance)
{
    TSeaSnakeData data{};
    // The king taking the pawn on e5 stands where d6 covers it: caught. An empty square nothing covers and with no
    // pawn above: not caught. A square holding a White piece is no square for the king: false, no error.
    TTestRoot root("7k/8/3p4/4p3/8/8/8/K1N5 w - - 0 1", {21, 21});
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*root, sizeof before);
    EXPECT_TRUE(CanWhiteKingBeCaughtOnAnOskavell(*root, data, 4, 4));
    EXPECT_FALSE(CanWhiteKingBeCaughtOnAnOskavell(*root, data, 7, 1));
    EXPECT_FALSE(CanWhiteKingBeCaughtOnAnOskavell(*root, data, 2, 0));
    EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));

    // Pendulum square 1 (c3), judged with the pendulum rook on c6 lifted: free, unless the bishop on e5 covers it.
    TSeaSnakeData pendulum = Pendulum("c6", "c3", BR);
    TTestRoot square("7k/8/2r5/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(IsPendulumSquare1Unattacked(*square, pendulum)); // the rook's own cover does not count
    TTestRoot bishop("7k/8/2r5/4b3/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE(IsPendulumSquare1Unattacked(*bishop, pendulum));

    // Route distances over the squares rated 1 or more.
    int8_t map[64];
    std::memset(map, 1, sizeof map);
    map[Sq("b2")] = 0;
    EXPECT_EQ(4, GetKingRouteDistance(*root, 0, 0, 3, 3, map)); // around b2
    map[Sq("b1")] = map[Sq("a2")] = 0;
    EXPECT_EQ(255, GetKingRouteDistance(*root, 0, 0, 3, 3, map));
}

TEST(SeaSnakeOrdering, MateOrGoodEvasionInCheck)
{
    // In check from d8, White takes the checker with mate: with one or three plies left that is the answer.
    for (int plies : {1, 3}) {
        TTestRoot root("R2r3k/6pp/8/8/8/8/8/3K4 w - - 0 1", {plies, plies});
        EXPECT_TRUE(HasWhiteMateOrGoodEvasion(*root)) << plies;
    }
    // Without a mate in time and no evasion known to leave Black without an escape: false.
    TTestRoot deep("R2r3k/6p1/8/8/8/8/8/3K4 w - - 0 1", {1, 1});
    EXPECT_FALSE(HasWhiteMateOrGoodEvasion(*deep));
}

TEST(SeaSnakeMarch, ApproachBesideAWeakBlackPieceAndFollowedPieces)
{
    // The pawn on g7 beside the boxed king has no defender and only the bishop attacks it: the king's first
    // square around it that Black does not cover is f7 (f6 is covered by the pawn itself).
    TTestRoot root("6nk/6pp/8/8/8/2B5/8/K7 w - - 0 1");
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &*root, sizeof before);
    EXPECT_EQ(Sq("f7"), FindApproachSquareNextToWeakBlackPiece(*root));
    EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before));
    // With a flight square for the Black king: none.
    TTestRoot flight("6nk/6p1/8/8/8/2B5/8/K7 w - - 0 1");
    EXPECT_EQ(255, FindApproachSquareNextToWeakBlackPiece(*flight));

    // The followed pieces stand where the analysis saw them at the root.
    TSeaSnakeDetection detection;
    detection.m_pieceMap[Sq("c3")] = TSquareList{};
    TSquareList followed{};
    CollectTrackedSeaSnakePieces(*root, detection, followed);
    ASSERT_EQ(1, followed.m_byCount);
    EXPECT_EQ(Sq("c3"), followed.m_bySquares[0]);
}

TEST(SeaSnakeCandidates, WithoutAnAnalysisAQuickerMateDecides)
{
    // After ...Kg8 no analysis of the position exists: from 14 plies on the quicker-mate search finds Ra8 and the
    // node is decided; below, every move is searched. The heuristic is off for the node either way.
    for (int plies : {16, 14}) {
        TChessProblem problem;
        TTestRoot root("7k/8/6K1/8/8/8/8/R7 b - - 0 1", {plies, plies + 1});
        root->m_pProblem = &problem;
        root->m_dwSpecialHeuristics = SH_SEASNAKE;
        TChessboard& node = *ChildSlotForTest(*root);
        TMove kg8 = MakeMove(Sq("h8"), Sq("g8"), 0);
        ASSERT_EQ(1, node.MakeBlackMove(&kg8, false));
        TSeaSnakeData data{};
        TMove out[TChessboard::MAX_GENERATED_MOVES];
        const TSeaSnakeCandidates got = GetWhiteCandidateMoves(node, data, out);
        if (plies == 16) {
            EXPECT_EQ(0, got.m_byCount);
            EXPECT_EQ(1, got.m_bySolved);
        } else {
            EXPECT_EQ(static_cast<int>(AllMoves(node).size()), got.m_byCount);
            EXPECT_EQ(0, got.m_bySolved);
        }
        EXPECT_EQ(0u, node.m_dwSpecialHeuristics & SH_SEASNAKE);
    }
}

TEST(SeaSnakeCandidates, BlackPawnMoveRebuildsTheAnalysis)
{
    // After ...a6 the White king's square map of the new position is built into the problem's cache, and the
    // king's eight steps are listed over it.
    TChessProblem problem;
    TTestRoot root("7k/p7/8/8/8/2K5/7P/8 b - - 0 1", {8, 9});
    root->m_pProblem = &problem;
    TChessboard& node = *ChildSlotForTest(*root);
    TMove a6 = MakeMove(Sq("a7"), Sq("a6"), 0);
    ASSERT_EQ(1, node.MakeBlackMove(&a6, false));
    TSeaSnakeData data{};
    data.m_record.m_squares.m_byApproach = Sq("e4");
    TMove out[TChessboard::MAX_GENERATED_MOVES];
    EXPECT_EQ(0u, GetPositionAnalysisCache(problem).Size());
    const TSeaSnakeCandidates got = GetWhiteCandidateMoves(node, data, out);
    EXPECT_EQ(8, got.m_byCount);
    for (int i = 0; i < got.m_byCount; ++i)
        EXPECT_EQ(Sq("c3"), out[i].from);
    EXPECT_EQ(1u, GetPositionAnalysisCache(problem).Size());
}

TEST(SeaSnakeOrdering, BlackPawnToApproach)
{
    // Every square usable: the pawn on d3 is three king steps from a1; one on g7 lies beyond the five rings.
    for (const auto& [fen, square, distance] : {std::tuple{"7k/8/8/8/8/3p4/8/K7 w - - 0 1", "d3", 3},
                                                std::tuple{"7k/6p1/8/8/8/8/8/K7 w - - 0 1", "", 127}}) {
        TChessProblem problem;
        TTestRoot root(fen, {21, 21});
        root->m_pProblem = &problem;
        TSeaSnakeData data{};
        int8_t ratings[64];
        std::memset(ratings, 1, sizeof ratings);
        GetPositionAnalysisCache(problem).Store(*root, data.m_record.m_squares, ratings, 255, 255, 255, {});
        const TPawnApproach found = FindBlackPawnToApproach(*root, data, 0, 0);
        EXPECT_EQ(*square ? Sq(square) : 255, found.m_bySquare) << fen;
        EXPECT_EQ(distance, found.m_byDistance) << fen;
    }
    // Without an analysis nothing is found.
    TTestRoot bare("7k/8/8/8/8/3p4/8/K7 w - - 0 1");
    EXPECT_EQ(255, FindBlackPawnToApproach(*bare, TSeaSnakeData{}, 0, 0).m_bySquare);
}

} // namespace
