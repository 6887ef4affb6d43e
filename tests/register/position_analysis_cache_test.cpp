// The position analysis cache: keys, sharing and extension of records, provisional records, the region flood fill,
// the triangle marks, and concurrent use by eight threads (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/test_position.h"
#include "register/position_analysis_cache.h"

namespace {

// Ratings: every square blocked (0) except the listed ones, rated 1.
std::vector<int8_t> Ratings(std::initializer_list<const char*> open)
{
    std::vector<int8_t> ratings(64, 0);
    for (const char* s : open)
        ratings[Sq(s)] = 1;
    return ratings;
}

const std::initializer_list<const char*> TWO_ISLANDS = {"a1", "b1", "a2", "b2", "g7", "h7", "g8", "h8"};

TChessboard KingOn(const char* square, int plies = 9)
{
    return MakePosition({{square, WK}, {"e5", BK}, {"c6", BR}}, plies);
}

TEST(PositionAnalysisCache, KeyDropsTheWhiteKingAndOneBlackPiece)
{
    const TChessboard position = MakePosition({{"a1", WK}, {"e5", BK}, {"c6", BR}, {"d4", BB}, {"h7", BP}});
    TSeaSnakeSquares none;
    struct Case {
        const char* what;
        uint8_t a, b;
        const char* removed; // null: only the king goes
    } cases[] = {
        {"Black officer on a", Sq("c6"), Sq("h1"), "c6"},
        {"Black pawn on a, officer on b", Sq("h7"), Sq("d4"), "d4"},
        {"rook next to b, off a's lines, comes before the bishop", Sq("a4"), Sq("c5"), "c6"},
        {"bishop diagonally next to b, on a's rank", Sq("a4"), Sq("e3"), "d4"},
        {"bishop next to a when b has none", Sq("e3"), Sq("h1"), nullptr},
        {"nothing fits", Sq("h1"), Sq("h2"), nullptr},
    };
    for (const Case& c : cases) {
        uint8_t board[64];
        std::memcpy(board, position.m_board, 64);
        const bool removed = TPositionAnalysisCache::MakeKey(board, none, c.a, c.b, position);
        EXPECT_EQ(board[Sq("a1")], EMPTY) << c.what;
        EXPECT_EQ(removed, c.removed != nullptr) << c.what;
        if (c.removed != nullptr) {
            EXPECT_EQ(board[Sq(c.removed)], EMPTY) << c.what;
        }
        EXPECT_EQ(board[Sq("e5")], BK) << c.what;
    }
    // The sea-snake piece comes off first.
    TSeaSnakeSquares seaSnake;
    seaSnake.m_byFirst = Sq("h7");
    seaSnake.m_byPendulum = Sq("h6");
    seaSnake.m_byPiece = BP;
    uint8_t board[64];
    std::memcpy(board, position.m_board, 64);
    EXPECT_TRUE(TPositionAnalysisCache::MakeKey(board, seaSnake, Sq("c6"), Sq("d4"), position));
    EXPECT_EQ(board[Sq("h7")], EMPTY);
    EXPECT_EQ(board[Sq("c6")], BR);
}

TEST(PositionAnalysisCache, KingSquaresShareOneRecordExtendedOnDemand)
{
    TPositionAnalysisCache cache;
    TSeaSnakeSquares seaSnake;
    const auto ratings = Ratings(TWO_ISLANDS);
    const TChessboard first = KingOn("a1");
    cache.Insert(first, seaSnake, ratings.data(), Sq("h1"), Sq("h2"), Sq("b2"), {});
    ASSERT_EQ(cache.Size(), 1u);

    const TPositionAnalysisRecordPtr before = cache.Find(first, seaSnake, Sq("h1"), Sq("h2"));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->m_region.m_byCount, 4);
    EXPECT_EQ(before->m_chRouteResults[Sq("b2")], 1); // the target itself
    EXPECT_EQ(before->m_byRouteSteps[Sq("b2")], Sq("b2"));

    const TPositionAnalysisRecordPtr after = cache.Find(KingOn("h8"), seaSnake, Sq("h1"), Sq("h2"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(after->m_region.m_byCount, 8);
    EXPECT_TRUE(after->m_region.Contains(Sq("g7")));
    EXPECT_EQ(before->m_region.m_byCount, 4); // a holder of the old record sees it unchanged
    EXPECT_EQ(cache.Find(first, seaSnake, Sq("h1"), Sq("h2")), after);
}

TEST(PositionAnalysisCache, ProvisionalRecordsAreReplacedFinalOnesKept)
{
    TSeaSnakeSquares seaSnake;
    const auto ones = Ratings(TWO_ISLANDS);
    auto threes = ones;
    threes[Sq("h1")] = 3;
    for (int plies : {8, 9}) {
        TPositionAnalysisCache cache;
        cache.Insert(KingOn("a1", plies), seaSnake, ones.data(), Sq("h1"), Sq("h2"), Sq("b2"), {});
        cache.Insert(KingOn("a1", plies), seaSnake, threes.data(), Sq("h1"), Sq("h2"), Sq("b2"), {});
        const auto record = cache.Find(KingOn("a1"), seaSnake, Sq("h1"), Sq("h2"));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_bProvisional, plies < 9 ? 1 : 0);
        EXPECT_EQ(record->m_chRatings[Sq("h1")], plies < 9 ? 3 : 0) << plies << " plies";
        // Store replaces even a final record.
        cache.Store(KingOn("a1", plies), seaSnake, threes.data(), Sq("h1"), Sq("h2"), Sq("b2"), {});
        EXPECT_EQ(cache.Find(KingOn("a1"), seaSnake, Sq("h1"), Sq("h2"))->m_chRatings[Sq("h1")], 3);
    }
}

TEST(PositionAnalysisCache, FindOrBuildNeedsATurnBackSquare)
{
    TPositionAnalysisCache cache;
    TChessboard position = KingOn("a1");
    TSeaSnakeSquares seaSnake;
    EXPECT_EQ(cache.FindOrBuild(position, seaSnake, Sq("h1"), Sq("h2"), 0), nullptr);
    EXPECT_EQ(cache.Size(), 0u);
    seaSnake.m_byFirst = Sq("c6");
    seaSnake.m_byPendulum = Sq("c7");
    seaSnake.m_byApproach = Sq("a1");
    seaSnake.m_byTurnBack = Sq("b1");
    seaSnake.m_byPiece = BR;
    const auto record = cache.FindOrBuild(position, seaSnake, Sq("c6"), Sq("c7"), 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(cache.FindOrBuild(position, seaSnake, Sq("c6"), Sq("c7"), 1), record);
}

TEST(PositionAnalysisCache, RegionEntersAPawnGuardedSquareOnlyFromThePawnsSquare)
{
    // c1 is rated -1; the Black pawn guarding it stands on b2 (on the king's path) or on d2 (off it).
    std::vector<int8_t> ratings(64, 0);
    ratings[Sq("b2")] = 1;
    ratings[Sq("c1")] = -1;
    for (const char* pawn : {"b2", "d2"}) {
        const TChessboard position = MakePosition({{"a1", WK}, {"h8", BK}, {pawn, BP}}, 9);
        TSquareList64 region{};
        uint8_t path[64];
        CollectWhiteKingRegion(position, region, 0, 0, ratings.data(), path, 0);
        EXPECT_EQ(region.Contains(Sq("c1")), std::string(pawn) == "b2") << pawn;
        EXPECT_TRUE(region.Contains(Sq("b2")));
    }
}

TEST(PositionAnalysisCache, TriangleMarks)
{
    struct Case {
        const char* what;
        int8_t d4, d5, c4;
        int8_t expected[3];
    } cases[] = {
        {"equal routes mark all three", 3, 3, 3, {2, 2, 2}},
        {"3, 3 and 5 mark the third", 3, 3, 5, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        TPositionAnalysisRecord record;
        std::memset(record.m_chRatings, 0, 64);
        record.m_chRatings[Sq("d4")] = record.m_chRatings[Sq("d5")] = record.m_chRatings[Sq("c4")] = 1;
        record.m_chRouteResults[Sq("d4")] = c.d4;
        record.m_chRouteResults[Sq("d5")] = c.d5;
        record.m_chRouteResults[Sq("c4")] = c.c4;
        MarkTriangleSquares(record);
        EXPECT_EQ(record.m_chRatings[Sq("d4")], c.expected[0]) << c.what;
        EXPECT_EQ(record.m_chRatings[Sq("d5")], c.expected[1]) << c.what;
        EXPECT_EQ(record.m_chRatings[Sq("c4")], c.expected[2]) << c.what;
    }
}

// Eight threads insert, store and find records of positions that share keys, so that records are extended and
// replaced while other threads read the records they were handed.
TEST(PositionAnalysisCache, EightThreadsReadWhileRecordsAreExtended)
{
    TPositionAnalysisCache cache;
    const auto ratings = Ratings(TWO_ISLANDS);
    const char* kings[] = {"a1", "b2", "g7", "h8"};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            TSeaSnakeSquares seaSnake;
            for (int i = 0; i < 300; ++i) {
                const TChessboard position = KingOn(kings[(i + t) % 4], 8 + (i & 1));
                if (i % 50 == t)
                    cache.Clear();
                if ((i + t) % 7 == 0)
                    cache.Store(position, seaSnake, ratings.data(), Sq("h1"), Sq("h2"), Sq("b2"), {});
                else if ((i + t) % 3 == 0)
                    cache.Insert(position, seaSnake, ratings.data(), Sq("h1"), Sq("h2"), Sq("b2"), {});
                const TPositionAnalysisRecordPtr record = cache.Find(position, seaSnake, Sq("h1"), Sq("h2"));
                if (record == nullptr)
                    continue;
                int sum = 0;
                for (int s = 0; s < record->m_region.m_byCount; ++s)
                    sum += record->m_chRatings[record->m_region.m_bySquares[s]];
                if (!record->m_region.Contains(position.WhiteKingSquare()) || sum < record->m_region.m_byCount)
                    bad.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
