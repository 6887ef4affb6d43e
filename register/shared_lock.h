// The shared (reader) side of the register's RecursiveSpinLock. The exclusive side is RecursiveSpinLockGuard.
// Readers wait while a writer holds or drains the lock; the exclusive holder may also read.
// A thread holding a lock in shared mode must not ask for it exclusively: it would wait for itself.
#pragma once

#include "core/rules/locks.h"

class SharedLockGuard {
public:
    SharedLockGuard() = default;
    explicit SharedLockGuard(RecursiveSpinLock& lock) { Acquire(lock); }
    ~SharedLockGuard() { Release(); }
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;

    // Takes the lock in shared mode; a guard that already holds a lock releases it first.
    void Acquire(RecursiveSpinLock& lock);
    // Leaves the shared side; nothing when the guard holds nothing.
    void Release()
    {
        if (m_pLock != nullptr) {
            m_pLock->m_dwSharedHolders.fetch_sub(1, std::memory_order_seq_cst);
            m_pLock = nullptr;
        }
    }
    bool IsHolding() const { return m_pLock != nullptr; }

private:
    RecursiveSpinLock* m_pLock = nullptr;
};

inline void AcquireSharedLock(SharedLockGuard& guard, RecursiveSpinLock& lock) { guard.Acquire(lock); }
inline void ReleaseSharedLock(SharedLockGuard& guard) { guard.Release(); }
