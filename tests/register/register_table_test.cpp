// The register table: capacity, hash, board order, bucket forms, inserts, probes, removal of short entries.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "register_test_util.h"
#include "common/settings_scope.h"

namespace {

constexpr uint64_t GiB = 1024ull * 1024 * 1024;

TEST(RegisterCapacity, FollowsThePhysicalMemoryAndRatio)
{
    struct Case {
        uint64_t physical;
        uint32_t ratio;
        uint32_t capacity;
        const char* what;
    };
    const Case cases[] = {
        {16 * GiB, 20, 26121338, "16 GiB at the default 20 %"},
        {16 * GiB, 3, 3915011, "the 3 % of the verification"},
        {16 * GiB, 200, 130638588, "a ratio over 100 % is capped at the physical memory"},
        {0, 20, 0, "unknown memory gives capacity 0"},
    };
    for (const Case& c : cases) {
        const TRegisterCapacity capacity =
            TRegisterCapacity::Compute(c.physical, TRegisterCapacity::RegisterMegabytes(c.physical, c.ratio));
        EXPECT_EQ(capacity.m_dwCapacity, c.capacity) << c.what;
    }
    EXPECT_EQ(TRegisterCapacity::RegisterMegabytes(16 * GiB, 20), 3276u);
}

TEST(RegisterCapacity, NewRegisterUsesTheSetting)
{
    TTemporaryChessboardRegister<0> table;
    const TRegisterCapacity expected = TRegisterCapacity::Compute(
        TotalPhysicalMemory(), TRegisterCapacity::RegisterMegabytes(TotalPhysicalMemory(), Settings()->m_dwMaxMemRatioForTempReg));
    EXPECT_GT(TotalPhysicalMemory(), 0u);
    EXPECT_EQ(table.GetCapacity(), expected.m_dwCapacity);
    EXPECT_EQ(table.m_bTemporary, 1);
}

TEST(RegisterHash, WeighsSquaresBySquaredIndex)
{
    EXPECT_EQ(PositionHash(MakePosition({}).m_board), 0u);
    EXPECT_EQ(PositionHash(MakePosition({{0, WK}}).m_board), uint32_t{WK});
    EXPECT_EQ(PositionHash(MakePosition({{1, WK}}).m_board), 4u * WK);
    EXPECT_EQ(PositionHash(MakePosition({{63, BK}}).m_board), 4096u * BK);
    TChessboard full{};
    std::memset(full.m_board, 144, 64);
    EXPECT_EQ(PositionHash(full.m_board), 144u * 89440u);
    // The fast sum against the plain one on boards of every byte value (the codes are read unsigned).
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        uint8_t board[64];
        uint32_t plain = 0;
        for (uint32_t s = 0; s < 64; ++s) {
            board[s] = static_cast<uint8_t>(trial < 2 ? 255 * trial : random() & 0xFF);
            plain += board[s] * (s + 1) * (s + 1);
        }
        EXPECT_EQ(PositionHash(board), plain) << "trial " << trial;
    }

    TTemporaryChessboardRegister<0> table;
    table.Resize(16, false);
    table.InsertRaw(9, MakePosition({}).m_board, true);
    EXPECT_NE(TRegisterCombinedMap::BucketStorage(table.m_map.m_pBuckets[0]), nullptr);
}

TEST(RegisterBoardOrder, FirstWordDecidesAsSignedNumber)
{
    // h1 is the most significant byte of the first word; a Black piece makes the word negative.
    const TChessboard blackRook = MakePosition({{7, BR}});
    const TChessboard empty = MakePosition({});
    const TChessboard whiteRook = MakePosition({{7, WR}});
    EXPECT_TRUE(CompareBoards(blackRook.m_board, empty.m_board));
    EXPECT_TRUE(CompareBoards(empty.m_board, whiteRook.m_board));
    EXPECT_FALSE(CompareBoards(whiteRook.m_board, blackRook.m_board));
    EXPECT_FALSE(CompareBoards(empty.m_board, empty.m_board));
    // A later word only counts when the earlier ones agree.
    EXPECT_TRUE(CompareBoards(MakePosition({{8, WK}, {7, BR}}).m_board, MakePosition({{63, BK}}).m_board));
}

// Boards whose hash is a multiple of 16: a White knight (code 80) on one square; they share bucket 0 of 16.
TChessboard KnightBoard(int square)
{
    return MakePosition({{square, WN}});
}

TEST(RegisterBuckets, NinthDistinctBoardMakesASortedBucket)
{
    TTemporaryChessboardRegister<0> table;
    table.Resize(16, false);
    for (int s = 0; s < 8; ++s)
        table.InsertRaw(static_cast<uint16_t>(11 + 2 * s), KnightBoard(s).m_board, true);
    table.InsertRaw(11, KnightBoard(0).m_board, true); // same board again: still eight
    EXPECT_FALSE(TRegisterCombinedMap::IsSortedBucket(table.m_map.m_pBuckets[0]));
    EXPECT_EQ(table.GetCount(), 8u);

    table.InsertRaw(41, KnightBoard(8).m_board, true);
    const uint64_t word = table.m_map.m_pBuckets[0];
    ASSERT_TRUE(TRegisterCombinedMap::IsSortedBucket(word));
    auto* bucket = static_cast<TSortedBucket*>(TRegisterCombinedMap::BucketStorage(word));
    EXPECT_EQ(bucket->size(), 9u);
    EXPECT_EQ(table.GetCount(), 9u);
    for (size_t i = 1; i < bucket->size(); ++i)
        EXPECT_TRUE(CompareBoards((*bucket)[i - 1].m_board, (*bucket)[i].m_board));
    for (int s = 0; s < 9; ++s) {
        const TChessboard board = KnightBoard(s);
        const uint16_t mate = s == 8 ? 41 : static_cast<uint16_t>(11 + 2 * s);
        EXPECT_EQ(table.Find(mate, board.m_board, PositionHash(board.m_board)), REG_MATE) << "square " << s;
        EXPECT_EQ(table.Find(static_cast<uint16_t>(mate - 2), board.m_board, PositionHash(board.m_board)),
                  REG_NOT_FOUND);
    }
    // Updates reach items of a sorted bucket too.
    table.InsertRaw(7, KnightBoard(3).m_board, true);
    EXPECT_EQ(StoredItem(table, KnightBoard(3))->m_wFirst, 7);
    EXPECT_EQ(table.GetCount(), 9u);
}

// A probe compares the boards' 16-bit tags first; boards with equal tags in one bucket must still be told apart,
// in an inline block and in a sorted bucket, and an absent board with a stored board's tag is not found.
TEST(RegisterBuckets, BoardsWithEqualTagsAreToldApart)
{
    // Three boards with one tag (a search over the id boards; a table of one bucket holds them all).
    std::unordered_map<uint16_t, std::vector<uint32_t>> byTag;
    std::vector<uint32_t> same;
    for (uint32_t id = 0; same.empty(); ++id) {
        std::vector<uint32_t>& ids = byTag[BoardTag(PositionForId(id).m_board)];
        ids.push_back(id);
        if (ids.size() == 3)
            same = ids;
    }
    for (const bool sorted : {false, true}) {
        TTemporaryChessboardRegister<0> table;
        table.Resize(1, false);
        if (sorted)
            for (uint32_t filler = 1; filler <= 20; ++filler)
                table.InsertRaw(31, PositionForId(same[2] + filler).m_board, true);
        table.InsertRaw(9, PositionForId(same[0]).m_board, true);
        table.InsertRaw(11, PositionForId(same[1]).m_board, true);
        ASSERT_EQ(TRegisterCombinedMap::IsSortedBucket(table.m_map.m_pBuckets[0]), sorted);
        ASSERT_NE(StoredItem(table, PositionForId(same[0])), nullptr);
        ASSERT_NE(StoredItem(table, PositionForId(same[1])), nullptr);
        EXPECT_EQ(StoredItem(table, PositionForId(same[0]))->m_wFirst, 9) << "sorted " << sorted;
        EXPECT_EQ(StoredItem(table, PositionForId(same[1]))->m_wFirst, 11) << "sorted " << sorted;
        EXPECT_EQ(StoredItem(table, PositionForId(same[2])), nullptr) << "sorted " << sorted;
        // The second of the pair updated in place, not added again.
        const uint32_t count = table.GetCount();
        table.InsertRaw(7, PositionForId(same[1]).m_board, true);
        EXPECT_EQ(table.GetCount(), count);
        EXPECT_EQ(StoredItem(table, PositionForId(same[1]))->m_wFirst, 7) << "sorted " << sorted;
    }
}

// Records the register's messages and whether the table lock was free while each was shown.
class RecordingUserInterface : public IRegisterUserInterface {
public:
    explicit RecordingUserInterface(const RecursiveSpinLock& lock) : m_lock(lock) {}
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        m_captions.push_back(caption);
        m_texts.push_back(text);
        m_lockFree.push_back(m_lock.m_dwLock.load() == 0);
    }
    const RecursiveSpinLock& m_lock;
    std::vector<std::string> m_captions;
    std::vector<std::string> m_texts;
    std::vector<bool> m_lockFree;
};

class RegisterInsertTest : public ::testing::Test {
protected:
    void SetUp() override { m_table.Resize(1024, false); }
    void TearDown() override { SetRegisterUserInterface(nullptr); }

    uint8_t Find(uint16_t plies, const TChessboard& position)
    {
        return m_table.Find(plies, position.m_board, PositionHash(position.m_board));
    }
    uint8_t FindWithMinPlies(uint16_t plies, uint16_t bound, const TChessboard& position)
    {
        return m_table.FindWithMinPlies(plies, bound, position.m_board, PositionHash(position.m_board));
    }
    // The lock that guards the test position's bucket.
    RecursiveSpinLock& BucketLock()
    {
        return m_table.m_tableLocks.Stripe(PositionHash(m_position.m_board) & m_table.m_tableLocks.Mask());
    }
    std::pair<uint16_t, uint16_t> Values(const TChessboard& position)
    {
        const TTempRegisterItem* item = StoredItem(m_table, position);
        return item ? std::make_pair(item->m_wFirst, item->m_wSecond) : std::make_pair(uint16_t{0xFFFF}, uint16_t{0xFFFF});
    }

    TTemporaryChessboardRegister<0> m_table;
    TChessboard m_position = MakePosition({{4, WK}, {60, BK}, {3, WQ}});
};

TEST_F(RegisterInsertTest, SmallPliesAreDroppedWhileTheFlagIsDown)
{
    m_table.m_bSmallPlies = 0;
    m_table.Insert(3, m_position, true);
    EXPECT_EQ(m_table.GetCount(), 0u);
    EXPECT_EQ(Find(3, m_position), REG_NOT_FOUND);
    m_table.Insert(5, m_position, true);
    EXPECT_EQ(m_table.GetCount(), 1u);
    EXPECT_EQ(Find(5, m_position), REG_MATE);
}

TEST_F(RegisterInsertTest, KeepsLeastMateAndMostNoMate)
{
    m_table.Insert(9, m_position, true);
    m_table.Insert(11, m_position, true);
    m_table.Insert(7, m_position, true);
    m_table.Insert(3, m_position, false);
    m_table.Insert(5, m_position, false);
    m_table.Insert(1, m_position, false);
    EXPECT_EQ(Values(m_position), std::make_pair(uint16_t{7}, uint16_t{5}));
    EXPECT_EQ(m_table.GetCount(), 1u);
}

TEST_F(RegisterInsertTest, IncoherentPairIsRepairedInHeuristicPasses)
{
    m_position.m_bySolveKind = 1;
    m_table.Insert(7, m_position, false);
    m_table.Insert(5, m_position, true);
    EXPECT_EQ(Values(m_position), std::make_pair(uint16_t{5}, uint16_t{3}));

    const TChessboard other = MakePosition({{4, WK}, {60, BK}, {2, WR}});
    TChessboard pass0 = other;
    pass0.m_bySolveKind = 0;
    m_table.Insert(7, pass0, false);
    m_table.Insert(1, pass0, true);
    EXPECT_EQ(Values(other), std::make_pair(uint16_t{1}, uint16_t{0}));
}

TEST_F(RegisterInsertTest, FinalPassReportsIncoherenceAfterReleasingTheLock)
{
    RecordingUserInterface ui(BucketLock());
    SetRegisterUserInterface(&ui);
    m_position.m_bySolveKind = 2;
    m_table.Insert(7, m_position, false);
    m_table.Insert(5, m_position, true);
    EXPECT_EQ(Values(m_position), std::make_pair(uint16_t{5}, uint16_t{7}));
    ASSERT_EQ(ui.m_texts.size(), 1u);
    EXPECT_EQ(ui.m_captions[0], "Error");
    EXPECT_EQ(ui.m_texts[0], "4k3/8/8/8/8/8/8/3QK3\n\nnMoves=5, bThereIsMate=1\nMovesMate=5, MovesNoMate=7");
    EXPECT_TRUE(ui.m_lockFree[0]);
    for (uint16_t plies : {1, 3, 5, 7})
        EXPECT_EQ(Find(plies, m_position), REG_NO_MATE) << plies;
    EXPECT_EQ(Find(9, m_position), REG_MATE);

    const TChessboard other = MakePosition({{4, WK}, {60, BK}, {2, WR}});
    TChessboard final = other;
    final.m_bySolveKind = 2;
    {
        const TSettingsScope quiet([](TSettings& settings) { settings.m_bCheckTempRegCoherency = 0; });
        m_table.Insert(9, final, false);
        m_table.Insert(3, final, true);
    }
    EXPECT_EQ(ui.m_texts.size(), 1u);
    EXPECT_EQ(Values(other), std::make_pair(uint16_t{3}, uint16_t{9}));
}

TEST_F(RegisterInsertTest, InsertRawRepairsMainTableSilently)
{
    RecordingUserInterface ui(BucketLock());
    SetRegisterUserInterface(&ui);
    m_table.InsertRaw(7, m_position.m_board, false);
    m_table.InsertRaw(5, m_position.m_board, true);
    EXPECT_EQ(Values(m_position), std::make_pair(uint16_t{5}, uint16_t{3}));
    EXPECT_TRUE(ui.m_texts.empty());
}

TEST(RegisterSubTable, InsertRawOnlyRaisesValues)
{
    TTemporaryChessboardRegister<1> table;
    table.Resize(64, false);
    const TChessboard position = MakePosition({{4, WK}, {60, BK}});
    table.InsertRaw(7, position.m_board, false);
    table.InsertRaw(5, position.m_board, true);
    table.InsertRaw(3, position.m_board, false);
    table.InsertRaw(9, position.m_board, true);
    table.InsertRaw(1, position.m_board, true);
    const TTempRegisterItem* item = StoredItem(table, position);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_wFirst, 9);
    EXPECT_EQ(item->m_wSecond, 7);
}

TEST(RegisterSubTable, AnalysisMarkProbes)
{
    TTemporaryChessboardRegister<1> table;
    table.Resize(64, false);
    const TChessboard position = MakePosition({{4, WK}, {60, BK}});
    const uint32_t hash = PositionHash(position.m_board);
    EXPECT_EQ(table.FindWithMinPlies(5, 7, position.m_board, hash), REG_NOT_FOUND);
    table.InsertRaw(7, position.m_board, true); // mark 7, doubtful plies 0
    EXPECT_EQ(table.FindWithMinPlies(5, 7, position.m_board, hash), REG_MATE);
    EXPECT_EQ(table.FindWithMinPlies(5, 9, position.m_board, hash), REG_NO_MATE);
    EXPECT_EQ(table.Find(5, position.m_board, hash), REG_NOT_FOUND);
    table.InsertRaw(7, position.m_board, false); // doubtful within 7 plies
    EXPECT_EQ(table.Find(7, position.m_board, hash), REG_NO_MATE);
    EXPECT_EQ(table.Find(9, position.m_board, hash), REG_NOT_FOUND);
    EXPECT_EQ(table.FindWithMinPlies(7, 9, position.m_board, hash), REG_NO_MATE);
}

TEST_F(RegisterInsertTest, ProbesOfAStoredMate)
{
    m_table.InsertRaw(9, m_position.m_board, true); // mate 9, no-mate 0
    struct Case {
        uint16_t plies;
        uint16_t bound; // 0: Find
        uint8_t expected;
    };
    const Case cases[] = {
        {9, 0, REG_MATE},  {11, 0, REG_MATE},        {7, 0, REG_NOT_FOUND},
        {7, 5, REG_LONGER_MATE}, {7, 7, REG_LONGER_MATE}, {7, 9, REG_NOT_FOUND}, {9, 11, REG_MATE},
    };
    for (const Case& c : cases) {
        const uint8_t result = c.bound == 0 ? Find(c.plies, m_position) : FindWithMinPlies(c.plies, c.bound, m_position);
        EXPECT_EQ(result, c.expected) << "plies " << c.plies << " bound " << c.bound;
    }
    m_table.InsertRaw(5, m_position.m_board, false); // now mate 9, no-mate 5
    EXPECT_EQ(FindWithMinPlies(5, 3, m_position), REG_NO_MATE);
    EXPECT_EQ(FindWithMinPlies(7, 3, m_position), REG_LONGER_MATE);
    const TChessboard absent = MakePosition({{5, WK}});
    EXPECT_EQ(Find(9, absent), REG_NOT_FOUND);
    EXPECT_EQ(FindWithMinPlies(9, 1, absent), REG_NOT_FOUND);
}

TEST(RegisterTableLifecycle, TableWithoutBucketsStoresNothing)
{
    TTemporaryChessboardRegister<0> table;
    const TChessboard position = MakePosition({{4, WK}});
    table.Insert(9, position, true);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Find(9, position.m_board, PositionHash(position.m_board)), REG_NOT_FOUND);
}

TEST(RegisterTableLifecycle, ResizeAndClear)
{
    TTemporaryChessboardRegister<0> table;
    table.Resize(256, false);
    for (uint32_t id = 0; id < 100; ++id)
        table.InsertRaw(9, PositionForId(id).m_board, true);
    EXPECT_EQ(table.GetCount(), 100u);

    EXPECT_EQ(table.Resize(256, true), 0u); // same count, keep: unchanged
    EXPECT_EQ(table.GetCount(), 100u);
    EXPECT_EQ(CountItems(table), 100u);

    EXPECT_EQ(table.Resize(512, true), 100u); // another count: empty
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(CountItems(table), 0u);
    const TChessboard p7 = PositionForId(7);
    EXPECT_EQ(table.Find(9, p7.m_board, PositionHash(p7.m_board)), REG_NOT_FOUND);

    for (uint32_t id = 0; id < 10; ++id)
        table.InsertRaw(9, PositionForId(id).m_board, true);
    table.m_bSmallPlies = 0;
    EXPECT_EQ(table.Clear(true, nullptr, false), 10u);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_TRUE(table.IsSmallPliesStored());
    EXPECT_TRUE(table.m_map.HasBuckets());
    table.Clear(false, nullptr, false);
    EXPECT_FALSE(table.m_map.HasBuckets());
}

// A cleared table leaves its bucket storage in the process-wide pools for the next table; releasing the pools
// (as their destruction at exit does) frees all of it, and storage is taken anew afterwards.
TEST(RegisterTableLifecycle, PooledStorageIsReleased)
{
    ReleaseStoragePools();
    {
        TTemporaryChessboardRegister<0> table;
        table.Resize(16, false); // about 60 boards a bucket: every bucket becomes a sorted array
        for (uint32_t id = 0; id < 1000; ++id)
            table.InsertRaw(9, PositionForId(id).m_board, true);
        table.Clear(false, nullptr, true);
    }
    // Each bucket's inline block went to the pool when the bucket turned sorted, its sorted array on clearing.
    EXPECT_EQ(ReleaseStoragePools(), 32u);
    EXPECT_EQ(ReleaseStoragePools(), 0u);

    TTemporaryChessboardRegister<0> again;
    again.Resize(16, false);
    for (uint32_t id = 0; id < 100; ++id)
        again.InsertRaw(9, PositionForId(id).m_board, true);
    EXPECT_EQ(CountItems(again), 100u);
}

// Fills bucket 0 (of 16) with the given (first, second) pairs, one knight board each.
void FillKnightBucket(TTemporaryChessboardRegister<0>& table, const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    table.Resize(16, false);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const TChessboard board = KnightBoard(static_cast<int>(i));
        if (pairs[i].first != 0)
            table.InsertRaw(pairs[i].first, board.m_board, true);
        if (pairs[i].second != 0)
            table.InsertRaw(pairs[i].second, board.m_board, false);
    }
}

TEST(RegisterRemoveNMovers, RemovesShortEntriesWhateverTheBucketForm)
{
    struct Case {
        const char* what;
        size_t longEntries; // (5, 0) entries behind the three of the edge case
        size_t extraShort;  // more (0, 1) entries that match
    };
    const Case cases[] = {
        {"inline block", 1, 0},
        {"sorted array, two matching", 7, 0},
        {"sorted array, many matching (compacted)", 12, 10},
    };
    for (const Case& c : cases) {
        TTemporaryChessboardRegister<0> table;
        std::vector<std::pair<uint16_t, uint16_t>> pairs = {{3, 0}, {0, 3}, {5, 0}};
        for (size_t i = 1; i < c.longEntries; ++i)
            pairs.emplace_back(5, 0);
        for (size_t i = 0; i < c.extraShort; ++i)
            pairs.emplace_back(0, 1);
        FillKnightBucket(table, pairs);
        const bool sorted = TRegisterCombinedMap::IsSortedBucket(table.m_map.m_pBuckets[0]);
        EXPECT_EQ(sorted, pairs.size() > 8) << c.what;

        EXPECT_EQ(table.RemoveNMovers(3, 3), 2 + c.extraShort) << c.what;
        EXPECT_EQ(table.GetCount(), c.longEntries) << c.what;
        EXPECT_EQ(CountItems(table), c.longEntries) << c.what;
        EXPECT_EQ(TRegisterCombinedMap::IsSortedBucket(table.m_map.m_pBuckets[0]), sorted) << c.what;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const TTempRegisterItem* item = StoredItem(table, KnightBoard(static_cast<int>(i)));
            EXPECT_EQ(item != nullptr, pairs[i].first == 5) << c.what << " entry " << i;
        }
        if (sorted) {
            auto* bucket = static_cast<TSortedBucket*>(TRegisterCombinedMap::BucketStorage(table.m_map.m_pBuckets[0]));
            for (size_t i = 1; i < bucket->size(); ++i)
                EXPECT_TRUE(CompareBoards((*bucket)[i - 1].m_board, (*bucket)[i].m_board)) << c.what;
        }
    }
}

TEST(RegisterRemoveNMovers, FullMatchFreesALargeSortedBuffer)
{
    TTemporaryChessboardRegister<0> table;
    table.Resize(16, false);
    for (int s = 0; s < 40; ++s)
        table.InsertRaw(3, KnightBoard(s).m_board, true);
    auto* bucket = static_cast<TSortedBucket*>(TRegisterCombinedMap::BucketStorage(table.m_map.m_pBuckets[0]));
    ASSERT_GT(bucket->capacity(), 32u);
    EXPECT_EQ(table.RemoveNMovers(3, 0), 40u);
    // The room goes with a smaller block in the bucket's word; the bucket stays sorted.
    ASSERT_TRUE(TRegisterCombinedMap::IsSortedBucket(table.m_map.m_pBuckets[0]));
    bucket = static_cast<TSortedBucket*>(TRegisterCombinedMap::BucketStorage(table.m_map.m_pBuckets[0]));
    EXPECT_EQ(bucket->size(), 0u);
    EXPECT_EQ(bucket->capacity(), 0u);
    EXPECT_EQ(table.GetCount(), 0u);
    // The emptied bucket still takes new items.
    table.InsertRaw(9, KnightBoard(5).m_board, true);
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_NE(StoredItem(table, KnightBoard(5)), nullptr);
}

TEST(RegisterSharedLock, ExclusiveHolderMayReadAndReadersCount)
{
    RecursiveSpinLock lock;
    {
        SharedLockGuard reader(lock);
        EXPECT_EQ(lock.m_dwSharedHolders.load(), 1u);
        SharedLockGuard second(lock);
        EXPECT_EQ(lock.m_dwSharedHolders.load(), 2u);
    }
    EXPECT_EQ(lock.m_dwSharedHolders.load(), 0u);
    RecursiveSpinLockGuard writer(lock);
    {
        SharedLockGuard reader(lock); // would wait forever if the owner were not let through
        EXPECT_EQ(lock.m_dwSharedHolders.load(), 1u);
    }
    writer.Release();
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
}

TEST(RegisterSharedLock, ReadersSleepingOnAWriterAreWokenAndNeverSeeHalfAWrite)
{
    // Readers that find the lock held, or writers waiting, sleep on the lock's words after their spin; every
    // release and every writer that stops waiting must wake them, or the joins below never return.
    RecursiveSpinLock lock;
    uint64_t pair[2] = {0, 0};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                SharedLockGuard reader(lock);
                if (pair[0] != pair[1])
                    torn.fetch_add(1);
            }
        });
    threads.emplace_back([&] {
        for (uint64_t i = 1; i <= 100; ++i) {
            RecursiveSpinLockGuard writer(lock);
            pair[0] = i;
            // Held longer than a reader spins, so that readers go to sleep.
            std::atomic<uint32_t> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < 4 * SPIN_ATTEMPTS_BEFORE_YIELD) {
            }
            pair[1] = i;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(pair[1], 100u);
}

} // namespace
