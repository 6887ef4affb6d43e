// System queries of the platform layer: a monotonic millisecond clock, physical memory and processors.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed point (system start), from a monotonic clock; never goes back.
uint64_t TickCount64();

struct TPhysicalMemoryStatus {
    uint64_t m_qwTotalBytes = 0;
    uint64_t m_qwAvailableBytes = 0;
};

// Physical memory of the machine: total and currently available bytes. False when it cannot be read.
bool GetPhysicalMemoryStatus(TPhysicalMemoryStatus& status);

// Number of logical processors this process may run on; at least 1.
uint32_t GetLogicalProcessorCount();

// Hands the free pages of the allocator's heaps back to the system (memory freed by threads that have ended
// otherwise stays with the process).
void ReturnFreeMemoryToSystem();
