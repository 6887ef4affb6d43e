// System queries of the platform layer: a monotonic millisecond clock, physical memory and processors.
#pragma once

#include <cstddef>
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

// Zeroed memory of whole pages that the system backs only as its pages are first written, so that a large block
// that is seldom used costs address space, not memory, until then. Null when the system refuses the mapping.
void* ReservePages(size_t bytes);
// Frees pages from ReservePages (the same byte count); nothing for null.
void FreeReservedPages(void* memory, size_t bytes);
// Hands the pages of a block from ReservePages back to the system: the block stays usable and reads as zeros.
void DiscardReservedPages(void* memory, size_t bytes);
// Number of the block's pages that the system currently maps: every written page, and a page only read may be
// counted too (it shares the system's zero page); a page never touched or handed back is not.
size_t CountBackedPages(const void* memory, size_t bytes);
