// Locks and scope guards: one-byte spin locks, the recursive spin lock of the temporary register, and
// guards that release or restore in their destructors, so that an exception leaves nothing held.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync.h"

// ---- Spin bytes: 0 free, 1 held. Held only around a few instructions; never sleeps. ----
inline void LockSpinByte(std::atomic<uint8_t>& spinByte)
{
    while (ExchangeByte(spinByte, 1) != 0) {
    }
}

inline void UnlockSpinByte(std::atomic<uint8_t>& spinByte)
{
    ExchangeByte(spinByte, 0);
}

// Holds a spin byte (a problem's command-slot byte, for one) for the guard's scope.
class SpinByteGuard {
public:
    explicit SpinByteGuard(std::atomic<uint8_t>& spinByte) : m_spinByte(spinByte) { LockSpinByte(m_spinByte); }
    ~SpinByteGuard() { UnlockSpinByte(m_spinByte); }
    SpinByteGuard(const SpinByteGuard&) = delete;
    SpinByteGuard& operator=(const SpinByteGuard&) = delete;

private:
    std::atomic<uint8_t>& m_spinByte;
};

// ---- Recursive spin lock ----
// The exclusive side is taken by RecursiveSpinLockGuard; readers (the temporary register's shared side) wait
// while the lock word is held and announce themselves in m_dwSharedHolders.
struct RecursiveSpinLock {
    std::atomic<uint32_t> m_dwLock{0};           // 0 free, 1 held
    uint32_t m_dwReentryCount = 0;               // written only by the holder
    std::atomic<uint32_t> m_dwWritersWaiting{0};
    std::atomic<uint32_t> m_dwSharedHolders{0};
    std::atomic<uint32_t> m_dwOwnerThread{0};    // 0 when free; read by other threads when they fail to take the lock
};

// Attempts before a waiting thread starts giving up its time slice.
constexpr uint32_t SPIN_ATTEMPTS_BEFORE_YIELD = 64000;

class RecursiveSpinLockGuard {
public:
    RecursiveSpinLockGuard() = default;
    explicit RecursiveSpinLockGuard(RecursiveSpinLock& lock) { Acquire(lock); }
    ~RecursiveSpinLockGuard() { Release(); }
    RecursiveSpinLockGuard(const RecursiveSpinLockGuard&) = delete;
    RecursiveSpinLockGuard& operator=(const RecursiveSpinLockGuard&) = delete;

    // Takes the lock exclusively (re-entrant for the owning thread), then waits for shared holders to leave.
    // A guard that already holds a lock releases it first.
    void Acquire(RecursiveSpinLock& lock);
    // Undoes one Acquire; afterwards the guard holds nothing. Nothing when it holds nothing.
    void Release();
    bool IsHolding() const { return m_pLock != nullptr; }

private:
    RecursiveSpinLock* m_pLock = nullptr;
};

// ---- Critical-section guard: leaves the section as often as it entered it through the guard. ----
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(TCriticalSection& section, bool lockNow = true) : m_pSection(&section)
    {
        if (lockNow) {
            section.Enter();
            m_dwLockCount = 1;
        }
    }
    ~CriticalSectionGuard() { Unlock(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

    // Enters the section once more.
    void Lock()
    {
        m_pSection->Enter();
        ++m_dwLockCount;
    }
    // Leaves once when the guard holds the section; otherwise nothing.
    void Unlock()
    {
        if (m_dwLockCount > 0) {
            --m_dwLockCount;
            m_pSection->Leave();
        }
    }
    // Leaves the section for a caller that knows it holds it (possibly entered outside the guard). The count
    // is lowered only while above 0, so that the destructor never leaves a section that is no longer held.
    void UnlockNow()
    {
        if (m_dwLockCount > 0)
            --m_dwLockCount;
        m_pSection->Leave();
    }
    uint32_t LockCount() const { return m_dwLockCount; }

private:
    uint32_t m_dwLockCount = 0;
    TCriticalSection* m_pSection;
};

// ---- Writes a new value into a place for the guard's scope and the earlier value back at its end. ----
template <typename T = uint8_t>
class RestoreOnExit {
public:
    RestoreOnExit(T& place, T newValue) : m_saved(place), m_pPlace(&place) { place = newValue; }
    explicit RestoreOnExit(T& place) : m_saved(place), m_pPlace(&place) {}
    ~RestoreOnExit() { *m_pPlace = m_saved; }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    T m_saved;
    T* m_pPlace;
};

// ---- Raises a thread-owned nesting counter for the guard's scope (not atomic). ----
class ByteCounterGuard {
public:
    explicit ByteCounterGuard(uint8_t& counter) : m_pCounter(&counter) { ++*m_pCounter; }
    ~ByteCounterGuard() { --*m_pCounter; }
    ByteCounterGuard(const ByteCounterGuard&) = delete;
    ByteCounterGuard& operator=(const ByteCounterGuard&) = delete;

private:
    uint8_t* m_pCounter;
};

// ---- Lowers a shared 32-bit counter atomically at the end of its scope when armed. ----
// The counter is raised by the caller (e.g. when it becomes a user of a file); the guard only undoes that.
class AtomicCounterGuard {
public:
    explicit AtomicCounterGuard(std::atomic<int32_t>& counter, bool armed = false)
        : m_pCounter(&counter), m_bArmed(armed ? 1 : 0)
    {
    }
    ~AtomicCounterGuard()
    {
        if (m_bArmed)
            m_pCounter->fetch_sub(1, std::memory_order_seq_cst);
    }
    AtomicCounterGuard(const AtomicCounterGuard&) = delete;
    AtomicCounterGuard& operator=(const AtomicCounterGuard&) = delete;

    void SetArmed(bool armed) { m_bArmed = armed ? 1 : 0; }
    bool IsArmed() const { return m_bArmed != 0; }

private:
    std::atomic<int32_t>* m_pCounter;
    uint8_t m_bArmed;
};
