#include <gtest/gtest.h>

#include <cstdint>

#include "codec/key_move_pool.h"
#include "codec/move_list_compare.h"

namespace {

TEST(SharedKeyMoveListPool, LeasesTakeTheFirstFreeEntry)
{
    TSharedKeyMoveListPool pool;
    TSharedKeyMoveList* places[5] = {};
    std::vector<std::unique_ptr<TSharedKeyMoveListLease>> leases;
    for (int i = 0; i < 5; ++i)
        leases.push_back(std::make_unique<TSharedKeyMoveListLease>(pool));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(leases[i]->Acquire(&places[i]), &pool.m_entries[i]);
        EXPECT_EQ(places[i], &pool.m_entries[i]);
    }
    EXPECT_EQ(pool.m_qwUseCount.load(), 4u);
    // A fifth acquire finds none and returns at once.
    places[4] = &pool.m_entries[0];
    EXPECT_EQ(leases[4]->Acquire(&places[4]), nullptr);
    EXPECT_EQ(places[4], nullptr);

    // Entry 2 holds moves; released and taken again, its list reads empty.
    pool.m_entries[2].m_dwMoves[0] = 0x1234;
    pool.m_entries[2].m_byReserved = 1;
    pool.m_entries[2].m_byPublished = 1;
    leases[2]->Release();
    EXPECT_EQ(places[2], nullptr);
    EXPECT_EQ(pool.m_entries[2].m_bBusy.load(), 0);
    EXPECT_EQ(leases[4]->Acquire(&places[4]), &pool.m_entries[2]);
    EXPECT_EQ(pool.m_entries[2].m_byPublished.load(), 0);
    EXPECT_EQ(pool.m_entries[2].m_byReserved.load(), 0);
    EXPECT_EQ(pool.m_entries[2].m_dwMoves[0].load(), 0x1234u);

    // With entries 0 and 2 free, entry 0 is taken.
    leases[0]->Release();
    leases[4]->Release();
    TSharedKeyMoveList* place = nullptr; // declared first: the lease clears it when destroyed
    TSharedKeyMoveListLease another(pool);
    EXPECT_EQ(another.Acquire(&place), &pool.m_entries[0]);

    // Releasing a lease that holds nothing (after a failed acquire, or twice) changes nothing, not even the place.
    TSharedKeyMoveListLease fifth(pool);
    ASSERT_TRUE(leases[4]->Acquire(&places[4]) != nullptr);
    EXPECT_EQ(fifth.Acquire(&places[0]), nullptr);
    places[0] = &pool.m_entries[1];
    fifth.Release();
    EXPECT_EQ(places[0], &pool.m_entries[1]);
    leases[1]->Release();
    places[1] = &pool.m_entries[3];
    leases[1]->Release();
    EXPECT_EQ(places[1], &pool.m_entries[3]);
    EXPECT_EQ(pool.m_qwUseCount.load(), 3u);
}

// The problem's pointer is cleared before the entry becomes free, and the lease releases on scope exit.
TEST(SharedKeyMoveListPool, LeaseOfAProblemSlot)
{
    TSharedKeyMoveListPool pool;
    TKeyMoveExchangeSlot* shared = nullptr;
    {
        TSharedKeyMoveListLease lease(pool);
        ASSERT_NE(lease.Acquire(&shared), nullptr);
        EXPECT_EQ(shared, lease.Entry());
    }
    EXPECT_EQ(shared, nullptr);
    EXPECT_EQ(pool.m_qwUseCount.load(), 0u);
    EXPECT_EQ(pool.m_entries[0].m_bBusy.load(), 0);
    EXPECT_EQ(&SharedKeyMoveListPool(), &SharedKeyMoveListPool());
}

TEST(SharedKeyMoveListPool, ConcurrentLeasesNeverShareAnEntry)
{
    TSharedKeyMoveListPool pool;
    std::atomic<int> holders[4] = {};
    std::atomic<bool> shared{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                TSharedKeyMoveList* place = nullptr;
                TSharedKeyMoveListLease lease(pool);
                if (TSharedKeyMoveList* entry = lease.Acquire(&place)) {
                    const int index = static_cast<int>(entry - pool.m_entries);
                    if (holders[index].fetch_add(1) != 0)
                        shared = true;
                    holders[index].fetch_sub(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(shared.load());
    EXPECT_EQ(pool.m_qwUseCount.load(), 0u);
}

TMoveList Moves(std::initializer_list<TMove> moves)
{
    TMoveList list;
    for (const TMove& m : moves)
        list.Add(m);
    return list;
}

TEST(HasSameMoves, ComparesMultisetsOfMoves)
{
    const TMove e2e4 = MakeMove(Square(4, 1), Square(4, 3));
    const TMove g1f3 = MakeMove(Square(6, 0), Square(5, 2));
    const TMove queen = MakeMove(Square(0, 6), Square(0, 7), KIND_QUEEN);
    const TMove knight = MakeMove(Square(0, 6), Square(0, 7), KIND_KNIGHT);
    TMove marked = e2e4;
    marked.kind |= MOVE_MARK_NODE_FILTER;
    marked.extra = 42;
    struct Case {
        const char* name;
        TMoveList a, b;
        bool same;
    };
    const Case cases[] = {
        {"two empty lists", Moves({}), Moves({}), true},
        {"different lengths", Moves({e2e4}), Moves({e2e4, g1f3}), false},
        {"order does not matter", Moves({e2e4, g1f3}), Moves({g1f3, e2e4}), true},
        {"marks and score are ignored", Moves({e2e4}), Moves({marked}), true},
        {"promotion kinds differ", Moves({queen}), Moves({knight}), false},
        {"a repeated move is not a different one", Moves({e2e4, e2e4}), Moves({e2e4, g1f3}), false},
        {"both directions", Moves({e2e4, g1f3}), Moves({e2e4, e2e4}), false},
        {"repeats on both sides", Moves({e2e4, g1f3, e2e4}), Moves({e2e4, e2e4, g1f3}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasSameMoves(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(HasSameMoves(c.b, c.a), c.same) << c.name;
    }
}

} // namespace
