// Synchronisation primitives of the platform layer: a recursive critical section, atomic byte exchange
// for spin bytes, the calling thread's id, yielding and sleeping.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// A recursive critical section (re-entrant for the owning thread).
class TCriticalSection {
public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Atomic exchange with a full barrier; returns the previous value.
inline uint8_t ExchangeByte(std::atomic<uint8_t>& target, uint8_t value)
{
    return target.exchange(value, std::memory_order_seq_cst);
}

inline uint32_t ExchangeWord(std::atomic<uint32_t>& target, uint32_t value)
{
    return target.exchange(value, std::memory_order_seq_cst);
}

// The calling thread's kernel id: never 0, so that 0 can mean "no owner".
uint32_t CurrentThreadId();

// Gives up the rest of the calling thread's time slice.
void YieldTimeSlice();

// Suspends the calling thread for the given number of milliseconds (0 yields).
void SleepMilliseconds(uint32_t milliseconds);
