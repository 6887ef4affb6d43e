#include "platform/sync.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct TStateSignal {
    std::atomic<uint32_t> m_dwChanges{0};
    std::atomic<uint32_t> m_dwWaiters{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

// Never destroyed: pool workers may still signal while the process ends.
TStateSignal& StateSignal()
{
    static TStateSignal* const signal = new TStateSignal;
    return *signal;
}

} // namespace

uint32_t StateChangeCount()
{
    return StateSignal().m_dwChanges.load(std::memory_order_seq_cst);
}

void SignalStateChange()
{
    TStateSignal& signal = StateSignal();
    // Either the waiter, registered before it looks at the count, sees the new count, or this sees the waiter.
    signal.m_dwChanges.fetch_add(1, std::memory_order_seq_cst);
    if (signal.m_dwWaiters.load(std::memory_order_seq_cst) == 0)
        return;
    { std::lock_guard<std::mutex> lock(signal.m_mutex); }
    signal.m_condition.notify_all();
}

bool WaitForStateChange(uint32_t seen, uint32_t timeoutMs)
{
    TStateSignal& signal = StateSignal();
    signal.m_dwWaiters.fetch_add(1, std::memory_order_seq_cst);
    bool moved;
    {
        std::unique_lock<std::mutex> lock(signal.m_mutex);
        auto changed = [&] { return signal.m_dwChanges.load(std::memory_order_seq_cst) != seen; };
        if (timeoutMs == 0xFFFFFFFFu) {
            signal.m_condition.wait(lock, changed);
            moved = true;
        } else {
            moved = signal.m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), changed);
        }
    }
    signal.m_dwWaiters.fetch_sub(1, std::memory_order_seq_cst);
    return moved;
}

uint64_t StateWaitNowMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint32_t CurrentThreadId()
{
    // gettid never answers 0; the value is cached per thread since the lock paths ask often.
    thread_local const uint32_t id = static_cast<uint32_t>(gettid());
    return id;
}

void YieldTimeSlice()
{
    sched_yield();
}

void SleepMilliseconds(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
