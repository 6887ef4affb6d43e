#include "platform/system.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

uint64_t TickCount64()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

namespace {

// Reads "MemTotal" and "MemAvailable" (kB) from /proc/meminfo; false when either is missing.
bool ReadProcMeminfo(uint64_t& totalKb, uint64_t& availableKb)
{
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return false;
    bool haveTotal = false;
    bool haveAvailable = false;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &value) == 1) {
            totalKb = value;
            haveTotal = true;
        } else if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            availableKb = value;
            haveAvailable = true;
        }
    }
    std::fclose(file);
    return haveTotal && haveAvailable;
}

} // namespace

bool GetPhysicalMemoryStatus(TPhysicalMemoryStatus& status)
{
    uint64_t totalKb = 0;
    uint64_t availableKb = 0;
    if (ReadProcMeminfo(totalKb, availableKb) && totalKb > 0) {
        status.m_qwTotalBytes = totalKb * 1024u;
        status.m_qwAvailableBytes = availableKb <= totalKb ? availableKb * 1024u : status.m_qwTotalBytes;
        return true;
    }
    // Older kernels without MemAvailable: free plus buffer memory.
    struct sysinfo info {};
    if (sysinfo(&info) != 0 || info.totalram == 0)
        return false;
    uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    status.m_qwTotalBytes = static_cast<uint64_t>(info.totalram) * unit;
    status.m_qwAvailableBytes = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    if (status.m_qwAvailableBytes > status.m_qwTotalBytes)
        status.m_qwAvailableBytes = status.m_qwTotalBytes;
    return true;
}

uint32_t GetLogicalProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<uint32_t>(count);
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

void ReturnFreeMemoryToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

size_t PageSize()
{
    static const size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t{4096};
    }();
    return size;
}

size_t WholePages(size_t bytes)
{
    const size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

void* ReservePages(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* memory = mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
#ifdef MADV_NOHUGEPAGE
    // Neighbouring blocks merge into one mapping, where a huge page would back the blocks around a written one.
    madvise(memory, WholePages(bytes), MADV_NOHUGEPAGE);
#endif
    return memory;
}

void FreeReservedPages(void* memory, size_t bytes)
{
    if (memory != nullptr)
        munmap(memory, WholePages(bytes));
}

void DiscardReservedPages(void* memory, size_t bytes)
{
    // Private anonymous pages given up this way read as zeros when next touched.
    if (memory != nullptr)
        madvise(memory, WholePages(bytes), MADV_DONTNEED);
}

size_t CountBackedPages(const void* memory, size_t bytes)
{
    if (memory == nullptr || bytes == 0)
        return 0;
    const size_t page = PageSize();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + bytes;
    const size_t count = (end - begin + page - 1) / page;
    std::vector<unsigned char> resident(count);
    if (mincore(reinterpret_cast<void*>(begin), count * page, resident.data()) != 0)
        return 0;
    size_t backed = 0;
    for (const unsigned char flag : resident)
        backed += flag & 1;
    return backed;
}
