// Kernel synchronisation primitives of our own: critical sections, spin bytes, thread ids.
#pragma once

#include <cstdint>
#include <mutex>

// A recursive critical section (re-entrant for the owning thread).
class TCriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};
