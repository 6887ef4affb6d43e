#include "core/rules/locks.h"

void RecursiveSpinLockGuard::Acquire(RecursiveSpinLock& lock)
{
    if (m_pLock != nullptr)
        Release();
    m_pLock = &lock;
    const uint32_t self = CurrentThreadId();

    bool reentered = false;
    uint32_t failures = 0;
    for (;;) {
        if (lock.m_dwLock.load(std::memory_order_relaxed) == 0 && ExchangeWord(lock.m_dwLock, 1) == 0)
            break;
        // The owner id is 0 between a release and the next owner's store, so it never matches by accident.
        if (lock.m_dwOwnerThread.load(std::memory_order_relaxed) == self) {
            ++lock.m_dwReentryCount;
            reentered = true;
            break;
        }
        if (failures < 2 * SPIN_ATTEMPTS_BEFORE_YIELD)
            ++failures;
        else
            YieldTimeSlice();
    }
    if (!reentered)
        lock.m_dwOwnerThread.store(self, std::memory_order_relaxed);

    // Writers take precedence over new readers; wait for the readers already inside to leave.
    lock.m_dwWritersWaiting.fetch_add(1, std::memory_order_seq_cst);
    uint32_t checks = 0;
    while (lock.m_dwSharedHolders.load(std::memory_order_seq_cst) > 0) {
        if (checks < SPIN_ATTEMPTS_BEFORE_YIELD)
            ++checks;
        else
            YieldTimeSlice();
    }
    lock.m_dwWritersWaiting.fetch_sub(1, std::memory_order_seq_cst);
    lock.m_dwWritersWaiting.notify_all(); // readers sleeping until the writers are through
}

void RecursiveSpinLockGuard::Release()
{
    RecursiveSpinLock* lock = m_pLock;
    if (lock == nullptr)
        return;
    m_pLock = nullptr;
    if (lock->m_dwReentryCount > 0) {
        --lock->m_dwReentryCount;
        return;
    }
    lock->m_dwOwnerThread.store(0, std::memory_order_relaxed);
    ExchangeWord(lock->m_dwLock, 0);
    lock->m_dwLock.notify_all(); // readers sleeping on the word
}
