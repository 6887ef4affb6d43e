#include "register/shared_lock.h"

#include "platform/system.h"

namespace {

// The sleeping phase of a wait: yield for the first 256 ms, then sleep a millisecond per try.
class TWaitBackoff {
public:
    void Pause()
    {
        const uint64_t now = TickCount64();
        if (!m_bStarted) {
            m_bStarted = true;
            m_qwStart = now;
        }
        if (now - m_qwStart < 256)
            YieldTimeSlice();
        else
            SleepMilliseconds(1);
    }

private:
    uint64_t m_qwStart = 0;
    bool m_bStarted = false;
};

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
        TWaitBackoff backoff;
        while (lock.m_dwWritersWaiting.load(std::memory_order_seq_cst) > 0)
            backoff.Pause();
    }

    uint32_t reads = 0;
    while (reads < SPIN_ATTEMPTS_BEFORE_YIELD && IsHeldExclusively(lock))
        ++reads;

    for (;;) {
        TWaitBackoff backoff;
        while (IsHeldExclusively(lock))
            backoff.Pause();
        lock.m_dwSharedHolders.fetch_add(1, std::memory_order_seq_cst);
        if (!IsHeldExclusively(lock) || lock.m_dwOwnerThread.load(std::memory_order_seq_cst) == self)
            return;
        // A writer took the lock word in between: step back and wait for it.
        lock.m_dwSharedHolders.fetch_sub(1, std::memory_order_seq_cst);
    }
}
