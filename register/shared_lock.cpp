#include "register/shared_lock.h"

#include <atomic>

namespace {

// The sleeping phase of a wait, after the spin: the reader sleeps on the word while held(value) holds; the writer
// side wakes the word's sleepers when it releases the lock or stops waiting for readers.
template <class Held>
void SleepWhile(const std::atomic<uint32_t>& word, Held held)
{
    for (uint32_t value; held(value = word.load(std::memory_order_seq_cst));)
        word.wait(value, std::memory_order_seq_cst);
}

bool IsHeldExclusively(const RecursiveSpinLock& lock)
{
    return lock.m_dwLock.load(std::memory_order_seq_cst) > 0;
}

} // namespace

void SharedLockGuard::Acquire(RecursiveSpinLock& lock)
{
    Release();
    m_pLock = &lock;
    const uint32_t self = CurrentThreadId();

    // The exclusive holder may read its own data.
    if (IsHeldExclusively(lock) && lock.m_dwOwnerThread.load(std::memory_order_seq_cst) == self) {
        lock.m_dwSharedHolders.fetch_add(1, std::memory_order_seq_cst);
        return;
    }

    // Writers that wait for readers to leave go first.
    if (lock.m_dwWritersWaiting.load(std::memory_order_seq_cst) > 0) {
        uint32_t reads = 0;
        while (reads < SPIN_ATTEMPTS_BEFORE_YIELD && lock.m_dwWritersWaiting.load(std::memory_order_seq_cst) > 0)
            ++reads;
        SleepWhile(lock.m_dwWritersWaiting, [](uint32_t writers) { return writers > 0; });
    }

    uint32_t reads = 0;
    while (reads < SPIN_ATTEMPTS_BEFORE_YIELD && IsHeldExclusively(lock))
        ++reads;

    for (;;) {
        SleepWhile(lock.m_dwLock, [](uint32_t word) { return word > 0; });
        lock.m_dwSharedHolders.fetch_add(1, std::memory_order_seq_cst);
        if (!IsHeldExclusively(lock) || lock.m_dwOwnerThread.load(std::memory_order_seq_cst) == self)
            return;
        // A writer took the lock word in between: step back and wait for it.
        lock.m_dwSharedHolders.fetch_sub(1, std::memory_order_seq_cst);
    }
}
