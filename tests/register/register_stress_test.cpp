// Eight threads insert, probe and clean one register at once: no entry may be lost, torn or miscounted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "register_test_util.h"

namespace {

constexpr int THREADS = 8;
constexpr uint32_t IDS = 4000;
constexpr uint32_t KEY_LOW = 0x5;
constexpr uint32_t KEY_HIGH = 0x3;

uint32_t IdOf(const TTempRegisterItem& item)
{
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i)
        id |= static_cast<uint32_t>(item.m_board[8 + i]) << (8 * i);
    return id;
}

// Kind 0: a mate in MatePlies (long: never removed here); kind 1: no mate within NoMatePlies (long);
// kind 2: a short mate in 3 or 5 plies with a doubtful entry of 3 plies, both removed by the cleaners.
int KindOf(uint32_t id) { return id % 3; }
uint16_t MatePlies(uint32_t id) { return static_cast<uint16_t>(9 + 2 * (id % 7)); }
uint16_t NoMatePlies(uint32_t id) { return static_cast<uint16_t>(9 + 2 * (id % 5)); }
uint16_t ShortPlies(uint32_t id) { return static_cast<uint16_t>(3 + 2 * (id % 2)); }

TEST(RegisterStress, InsertFindAndCleanConcurrently)
{
    constexpr int INSERTERS = 6; // the other threads clean up
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(256, true); // about 16 boards a bucket: most buckets become sorted arrays
    std::vector<TChessboard> positions;
    for (uint32_t id = 0; id < IDS; ++id)
        positions.push_back(PositionForId(id));
    std::vector<std::atomic<uint8_t>> inserted(IDS);
    std::atomic<uint32_t> failures{0};
    // The cleaners go on until every inserter has made its three passes: a fixed amount of work, whatever the
    // machine's speed.
    std::atomic<int> insertersDone{0};

    auto inserter = [&](int thread) {
        std::vector<uint32_t> order(IDS);
        for (uint32_t id = 0; id < IDS; ++id)
            order[id] = id;
        std::mt19937 random(thread);
        for (int pass = 0; pass < 3; ++pass) {
            std::shuffle(order.begin(), order.end(), random);
            for (uint32_t id : order) {
                const TChessboard& position = positions[id];
                switch (KindOf(id)) {
                case 0:
                    reg.Insert(static_cast<uint16_t>(MatePlies(id) + 4), position, true);
                    reg.Insert(MatePlies(id), position, true);
                    inserted[id] = 1;
                    if (reg.Find(MatePlies(id), position, KEY_LOW, KEY_HIGH) != REG_MATE ||
                        reg.Find(static_cast<uint16_t>(MatePlies(id) - 2), position, KEY_LOW, KEY_HIGH) != REG_NOT_FOUND)
                        ++failures;
                    break;
                case 1:
                    reg.Insert(static_cast<uint16_t>(NoMatePlies(id) - 4), position, false);
                    reg.Insert(NoMatePlies(id), position, false);
                    inserted[id] = 1;
                    if (reg.Find(NoMatePlies(id), position, KEY_LOW, KEY_HIGH) != REG_NO_MATE ||
                        reg.Find(static_cast<uint16_t>(NoMatePlies(id) + 2), position, KEY_LOW, KEY_HIGH) != REG_NOT_FOUND)
                        ++failures;
                    break;
                default: {
                    reg.Insert(ShortPlies(id), position, true);
                    reg.InsertDoubtful(3, position, KEY_LOW, KEY_HIGH);
                    const uint8_t r = reg.Find(1, position, KEY_LOW, KEY_HIGH);
                    if (r != REG_NOT_FOUND && r != REG_DOUBTFUL && !(r == REG_MATE && ShortPlies(id) == 1))
                        ++failures;
                    const uint8_t m = reg.Find(5, position, KEY_LOW, KEY_HIGH);
                    if (m == REG_NO_MATE || m == REG_LONGER_MATE)
                        ++failures;
                }
                }
            }
        }
        ++insertersDone;
    };
    auto cleaner = [&](int thread) {
        std::mt19937 random(100 + thread);
        while (insertersDone.load() < INSERTERS) {
            reg.RemoveNMovers(5);
            if (thread == 6) {
                reg.AddDoubtfulUse(KEY_LOW, KEY_HIGH);
                reg.RemoveDoubtful(KEY_LOW, KEY_HIGH);
                reg.RemoveDoubtful(KEY_LOW, KEY_HIGH);
            } else {
                reg.RemoveAllDoubtful();
                reg.EmptySomeDataWhenRegisterFull(true); // plenty of room: returns at once
            }
            for (int i = 0; i < 200; ++i) {
                const uint32_t id = random() % IDS;
                // Whether the entry was in before the lookup: read after it, an insert in between would count as
                // a miss.
                const bool known = inserted[id] != 0;
                const uint8_t r = reg.FindWithMinPlies(101, 1, positions[id], KEY_LOW, KEY_HIGH);
                if (!known)
                    continue;
                if ((KindOf(id) == 0 && r != REG_MATE) || (KindOf(id) == 1 && r != REG_NOT_FOUND))
                    ++failures;
            }
            std::this_thread::yield(); // leave the cores to the inserters
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(t < INSERTERS ? std::function<void(int)>(inserter) : std::function<void(int)>(cleaner), t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0u);
    // Every long entry is there with exactly its values; short ones, where left, are intact.
    for (uint32_t id = 0; id < IDS; ++id) {
        const TTempRegisterItem* item = StoredItem(reg, positions[id]);
        if (!inserted[id] || KindOf(id) == 2)
            continue;
        ASSERT_NE(item, nullptr) << id;
        if (KindOf(id) == 0)
            EXPECT_TRUE(item->m_wFirst == MatePlies(id) && item->m_wSecond == 0) << id;
        else
            EXPECT_TRUE(item->m_wFirst == 0 && item->m_wSecond == NoMatePlies(id)) << id;
    }
    uint32_t walked = 0;
    ForEachItem(reg, [&](const TTempRegisterItem& item) {
        ++walked;
        const uint32_t id = IdOf(item);
        ASSERT_LT(id, IDS);
        EXPECT_TRUE(std::memcmp(item.m_board, positions[id].m_board, 64) == 0);
        if (KindOf(id) == 2) {
            EXPECT_TRUE(item.m_wFirst == ShortPlies(id) && item.m_wSecond == 0) << id;
        }
    });
    EXPECT_EQ(walked, reg.GetTableCount());
    uint32_t doubtful = 0;
    for (auto& entry : reg.m_subRegisters) {
        EXPECT_EQ(CountItems(*entry.second), entry.second->GetCount());
        doubtful += entry.second->GetCount();
        ForEachItem(*entry.second, [&](const TTempRegisterItem& item) {
            EXPECT_TRUE(item.m_wFirst == 0 && item.m_wSecond == 3);
        });
    }
    EXPECT_EQ(doubtful, reg.GetDoubtfulCount());
}

TEST(RegisterStress, CleanUpKeepsAFullRegisterConsistentUnderInserts)
{
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(256, true);
    reg.SetCapacity(3000);
    ResetTempRegisterCleanupLevel();
    const uint32_t capacity = reg.GetCapacity();
    std::atomic<uint32_t> cleanUps{0};

    // A fixed number of stores a thread (together far more than the capacity), so that clean-ups happen on any
    // machine.
    auto worker = [&](int thread) {
        for (uint32_t i = 0; i < 20000; ++i) {
            const uint32_t id = static_cast<uint32_t>(thread) * 100000 + i;
            const TChessboard position = PositionForId(id);
            const uint16_t plies = static_cast<uint16_t>(3 + 2 * (id % 20));
            // The callers' rule: make room when full, store only below the capacity.
            if (reg.GetCount() >= capacity) {
                reg.EmptySomeDataWhenRegisterFull(false);
                ++cleanUps;
            }
            if (reg.GetCount() < capacity)
                reg.Insert(plies, position, (id & 1) != 0);
            if (id % 4 == 0)
                reg.InsertDoubtful(plies, position, static_cast<uint32_t>(thread), 0);
            reg.Find(plies, position, static_cast<uint32_t>(thread), 0);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(worker, t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_GT(cleanUps.load(), 0u);
    // The whole count, doubtful items included, keeps to the capacity: the main table by the callers' rule, the
    // doubtful items by the register itself (a doubtful item that finds the register full after a clean-up, or
    // after a clean-up held back, is dropped). The count is read without a lock, so each thread may pass either
    // test once too often. Every doubtful key here is one that never reached the use counts.
    EXPECT_LE(reg.GetCount(), capacity + 2 * THREADS);
    EXPECT_GT(reg.GetDoubtfulCount(), 0u);
    EXPECT_EQ(CountItems(reg), reg.GetTableCount());
    ForEachItem(reg, [&](const TTempRegisterItem& item) {
        const uint32_t id = IdOf(item);
        const uint16_t plies = static_cast<uint16_t>(3 + 2 * (id % 20));
        EXPECT_EQ((id & 1) != 0 ? item.m_wFirst : item.m_wSecond, plies) << id;
        EXPECT_EQ((id & 1) != 0 ? item.m_wSecond : item.m_wFirst, 0) << id;
    });
    uint32_t doubtful = 0;
    for (auto& entry : reg.m_subRegisters) {
        EXPECT_EQ(CountItems(*entry.second), entry.second->GetCount());
        doubtful += entry.second->GetCount();
    }
    EXPECT_EQ(doubtful, reg.GetDoubtfulCount());

    // Once the threads are gone, one clean-up brings the whole count under the capacity, and further ones leave
    // at least a fifth of it free. Clean-ups closer than 16 ms to the last do nothing: the test moves the last
    // clean-up's time back instead of sleeping, so that no clean-up here is held back.
    reg.m_qwLastCleanupTime = 0;
    reg.EmptySomeDataWhenRegisterFull(false);
    EXPECT_LT(reg.GetCount(), capacity);
    for (int round = 0; round < 16 && reg.GetCount() > capacity - capacity / 5; ++round) {
        reg.m_qwLastCleanupTime = 0;
        reg.EmptySomeDataWhenRegisterFull(false);
    }
    EXPECT_LE(reg.GetCount(), capacity - capacity / 5);
    EXPECT_EQ(CountItems(reg), reg.GetTableCount());
}

} // namespace
