// Synchronisation primitives of the platform layer: a recursive critical section, atomic byte exchange
// for spin bytes, the calling thread's id, the state-change signal, yielding and sleeping.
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

// The state-change signal: one process-wide count for the threads that wait for shared search state without a
// condition of its own (the command slot, stop levels, pause flags, the ends of pool jobs). A writer signals
// after its change; a waiter reads the count, looks at its condition, and if it does not hold yet sleeps until
// the count moves. Signalling costs an atomic increment and, only while someone waits, a wake-up.
uint32_t StateChangeCount();
void SignalStateChange();
// Sleeps until the count differs from seen or the time-out (ms, 0xFFFFFFFF for none) has passed; true when it
// moved.
bool WaitForStateChange(uint32_t seen, uint32_t timeoutMs);

// Waits until ready() holds, looking again after every state change; false when timeoutMs passed first (with
// 0xFFFFFFFF it waits for good). Writers that never signal are caught by a waiter's own time-out.
template <class Ready>
bool WaitForState(uint32_t timeoutMs, Ready ready);
// Waits for good until ready() holds, looking again after every state change and at least every recheckMs.
template <class Ready>
void AwaitState(uint32_t recheckMs, Ready ready)
{
    while (!WaitForState(recheckMs, ready)) {
    }
}

// Gives up the rest of the calling thread's time slice.
void YieldTimeSlice();

// Suspends the calling thread for the given number of milliseconds (0 yields).
void SleepMilliseconds(uint32_t milliseconds);

uint64_t StateWaitNowMs();

template <class Ready>
bool WaitForState(uint32_t timeoutMs, Ready ready)
{
    const bool forever = timeoutMs == 0xFFFFFFFFu;
    const uint64_t deadline = forever ? 0 : StateWaitNowMs() + timeoutMs;
    for (;;) {
        const uint32_t seen = StateChangeCount();
        if (ready())
            return true;
        uint32_t left = 0xFFFFFFFFu;
        if (!forever) {
            const uint64_t now = StateWaitNowMs();
            if (now >= deadline)
                return false;
            left = static_cast<uint32_t>(deadline - now);
        }
        WaitForStateChange(seen, left);
    }
}
