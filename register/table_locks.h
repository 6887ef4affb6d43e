// The locks of one register table. A single reader-writer lock made every probe of every thread write the same
// counter; instead the buckets are guarded by 64 stripes, each a RecursiveSpinLock on its own cache line. Bucket b
// belongs to stripe b mod 64 (so with fewer than 64 buckets each bucket has its own stripe). A probe or an insert
// holds the stripe of its bucket, shared or exclusively; work on the whole table (clear, resize, removal of short
// entries, save) holds every stripe, taken in index order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/rules/locks.h"
#include "register/shared_lock.h"

constexpr uint32_t TABLE_LOCK_STRIPES = 64;

class TTableLocks {
public:
    RecursiveSpinLock& Stripe(uint32_t index) { return m_stripes[index].m_lock; }
    // min(bucket count, 64) - 1, or 0 without buckets: the stripe of a hash is hash AND this mask.
    uint32_t Mask() const { return m_dwMask.load(std::memory_order_acquire); }
    // Called with every stripe held exclusively (or while no other thread uses the table).
    void SetBucketCount(uint32_t bucketCount)
    {
        m_dwMask.store(bucketCount == 0 ? 0 : std::min(bucketCount, TABLE_LOCK_STRIPES) - 1, std::memory_order_release);
    }

private:
    struct alignas(64) TStripe {
        RecursiveSpinLock m_lock;
    };
    TStripe m_stripes[TABLE_LOCK_STRIPES];
    std::atomic<uint32_t> m_dwMask{0};
};

// Holds the stripe of the bucket of a hash, shared or exclusively. The mask is read again once the stripe is held:
// a resize in between (which holds every stripe) sends the guard round once more.
template <bool Exclusive>
class TBucketGuard {
public:
    TBucketGuard(TTableLocks& locks, uint32_t hash)
    {
        for (;;) {
            const uint32_t mask = locks.Mask();
            m_guard.Acquire(locks.Stripe(hash & mask));
            if (locks.Mask() == mask)
                return;
            m_guard.Release();
        }
    }
    TBucketGuard(const TBucketGuard&) = delete;
    TBucketGuard& operator=(const TBucketGuard&) = delete;

private:
    std::conditional_t<Exclusive, RecursiveSpinLockGuard, SharedLockGuard> m_guard;
};
using TBucketReadGuard = TBucketGuard<false>;
using TBucketWriteGuard = TBucketGuard<true>;

// Holds every stripe of a table, shared or exclusively, for work on the whole table.
template <bool Exclusive>
class TWholeTableGuard {
public:
    explicit TWholeTableGuard(TTableLocks& locks)
    {
        for (uint32_t i = 0; i < TABLE_LOCK_STRIPES; ++i)
            m_guards[i].Acquire(locks.Stripe(i));
    }
    ~TWholeTableGuard()
    {
        for (uint32_t i = TABLE_LOCK_STRIPES; i-- > 0;)
            m_guards[i].Release();
    }
    TWholeTableGuard(const TWholeTableGuard&) = delete;
    TWholeTableGuard& operator=(const TWholeTableGuard&) = delete;

private:
    std::conditional_t<Exclusive, RecursiveSpinLockGuard, SharedLockGuard> m_guards[TABLE_LOCK_STRIPES];
};
