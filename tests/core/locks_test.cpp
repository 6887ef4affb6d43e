#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/rules/locks.h"

namespace {

// Whether another thread can enter the section right now.
bool OtherThreadCanEnter(TCriticalSection& section)
{
    bool entered = false;
    std::thread([&] {
        entered = section.TryEnter();
        if (entered)
            section.Leave();
    }).join();
    return entered;
}

// Waits until the predicate holds, however slow the machine (a thread that never gets there leaves the test to
// the test runner's timeout); true, for use inside EXPECT_TRUE.
template <typename Predicate>
bool WaitFor(Predicate predicate)
{
    while (!predicate())
        std::this_thread::yield();
    return true;
}

} // namespace

TEST(LocksSpinByte, GuardsACounterUnderContention)
{
    std::atomic<uint8_t> spin{0};
    uint64_t counter = 0; // plain: only the spin byte protects it
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                LockSpinByte(spin);
                ++counter;
                UnlockSpinByte(spin);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, uint64_t{kThreads} * kRounds);
    EXPECT_EQ(spin.load(), 0);
}

TEST(LocksRecursiveSpinLock, ReentryNeedsAsManyReleases)
{
    RecursiveSpinLock lock;
    const uint32_t self = CurrentThreadId();
    {
        RecursiveSpinLockGuard outer(lock);
        EXPECT_EQ(lock.m_dwLock.load(), 1u);
        EXPECT_EQ(lock.m_dwOwnerThread.load(), self);
        EXPECT_EQ(lock.m_dwReentryCount, 0u);
        {
            RecursiveSpinLockGuard inner(lock);
            EXPECT_EQ(lock.m_dwReentryCount, 1u);
        }
        // One release: still held, owner unchanged, re-entry count back to 0.
        EXPECT_EQ(lock.m_dwLock.load(), 1u);
        EXPECT_EQ(lock.m_dwOwnerThread.load(), self);
        EXPECT_EQ(lock.m_dwReentryCount, 0u);
    }
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
    EXPECT_EQ(lock.m_dwOwnerThread.load(), 0u);
    EXPECT_EQ(lock.m_dwWritersWaiting.load(), 0u);
}

TEST(LocksRecursiveSpinLock, ReleaseIsIdempotentAndReacquireReleasesFirst)
{
    RecursiveSpinLock lock;
    RecursiveSpinLock other;
    RecursiveSpinLockGuard guard;
    guard.Release(); // holds nothing: no effect
    EXPECT_FALSE(guard.IsHolding());
    guard.Acquire(lock);
    guard.Acquire(other); // gives up the first lock
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
    EXPECT_EQ(other.m_dwLock.load(), 1u);
    guard.Release();
    guard.Release();
    EXPECT_EQ(other.m_dwLock.load(), 0u);
    EXPECT_EQ(other.m_dwReentryCount, 0u);
}

TEST(LocksRecursiveSpinLock, SecondThreadWaitsForTheHolder)
{
    RecursiveSpinLock lock;
    std::atomic<bool> acquired{false};
    auto guard = std::make_unique<RecursiveSpinLockGuard>(lock);
    std::thread waiter([&] {
        RecursiveSpinLockGuard inner(lock);
        acquired = true;
        EXPECT_EQ(lock.m_dwReentryCount, 0u); // a fresh acquisition, not a re-entry
    });
    // The pause only gives a lock that let the waiter in the time to show it; with a sound lock nothing races it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    guard.reset();
    EXPECT_TRUE(WaitFor([&] { return acquired.load(); }));
    waiter.join();
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
}

TEST(LocksRecursiveSpinLock, WriterWaitsForSharedHolders)
{
    RecursiveSpinLock lock;
    lock.m_dwSharedHolders = 1; // a reader is inside
    std::atomic<bool> acquired{false};
    std::thread writer([&] {
        RecursiveSpinLockGuard guard(lock);
        acquired = true;
    });
    EXPECT_TRUE(WaitFor([&] { return lock.m_dwWritersWaiting.load() == 1; }));
    EXPECT_EQ(lock.m_dwLock.load(), 1u); // the lock word is taken before the wait
    EXPECT_FALSE(acquired.load());
    lock.m_dwSharedHolders = 0;
    writer.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(lock.m_dwWritersWaiting.load(), 0u);
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
}

TEST(LocksRecursiveSpinLock, NestedGuardsUnderContention)
{
    RecursiveSpinLock lock;
    uint64_t counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                RecursiveSpinLockGuard outer(lock);
                RecursiveSpinLockGuard inner(lock);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, uint64_t{kThreads} * kRounds);
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
    EXPECT_EQ(lock.m_dwOwnerThread.load(), 0u);
    EXPECT_EQ(lock.m_dwReentryCount, 0u);
}

TEST(LocksCriticalSectionGuard, UnlockTwiceLeavesOnce)
{
    TCriticalSection section;
    section.Enter(); // held by this thread outside the guard
    {
        CriticalSectionGuard guard(section, true);
        EXPECT_EQ(guard.LockCount(), 1u);
        guard.Unlock();
        guard.Unlock();
        EXPECT_EQ(guard.LockCount(), 0u);
        EXPECT_FALSE(OtherThreadCanEnter(section)); // the outer entry is still held
    }
    EXPECT_FALSE(OtherThreadCanEnter(section)); // the destructor left nothing more
    section.Leave();
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(LocksCriticalSectionGuard, LockNowFalseHoldsNothingAndDestructorLeaves)
{
    TCriticalSection section;
    {
        CriticalSectionGuard guard(section, false);
        EXPECT_EQ(guard.LockCount(), 0u);
        EXPECT_TRUE(OtherThreadCanEnter(section));
        guard.Lock();
        EXPECT_FALSE(OtherThreadCanEnter(section));
    }
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(LocksCriticalSectionGuard, UnlockNowLeavesAnEntryMadeOutsideTheGuard)
{
    TCriticalSection section;
    {
        CriticalSectionGuard guard(section, false);
        section.Enter();
        guard.UnlockNow();
        EXPECT_EQ(guard.LockCount(), 0u);
        EXPECT_TRUE(OtherThreadCanEnter(section));
    } // the destructor must not leave again
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(LocksCriticalSectionGuard, ExceptionLeavesNoLockHeld)
{
    TCriticalSection section;
    RecursiveSpinLock lock;
    try {
        CriticalSectionGuard guard(section);
        RecursiveSpinLockGuard spin(lock);
        throw std::runtime_error("search failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(OtherThreadCanEnter(section));
    EXPECT_EQ(lock.m_dwLock.load(), 0u);
}

TEST(LocksScopeGuards, RestoreOnExitNestsAndRestoresTheFirstValue)
{
    uint8_t busy = 0;
    {
        RestoreOnExit<> first(busy, 1);
        EXPECT_EQ(busy, 1);
        {
            RestoreOnExit<> second(busy, 2);
            EXPECT_EQ(busy, 2);
        }
        EXPECT_EQ(busy, 1);
    }
    EXPECT_EQ(busy, 0);
    {
        RestoreOnExit<> same(busy, 0);
    }
    EXPECT_EQ(busy, 0);
    int32_t mask = 0x1234;
    {
        RestoreOnExit<int32_t> guard(mask, 0);
        EXPECT_EQ(mask, 0);
        mask = 99; // changed inside the scope: still restored
    }
    EXPECT_EQ(mask, 0x1234);
}

TEST(LocksScopeGuards, ByteCounterGuardUndoesOnException)
{
    uint8_t nesting = 3;
    try {
        ByteCounterGuard outer(nesting);
        ByteCounterGuard inner(nesting);
        EXPECT_EQ(nesting, 5);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(nesting, 3);
}

TEST(LocksScopeGuards, AtomicCounterGuardLowersOnlyWhenArmed)
{
    std::atomic<int32_t> users{2};
    {
        AtomicCounterGuard idle(users);
    }
    EXPECT_EQ(users.load(), 2);
    {
        AtomicCounterGuard armed(users, true);
    }
    EXPECT_EQ(users.load(), 1);
    {
        AtomicCounterGuard later(users);
        later.SetArmed(true);
        EXPECT_TRUE(later.IsArmed());
    }
    EXPECT_EQ(users.load(), 0);
}
