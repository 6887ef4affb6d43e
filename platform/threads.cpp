#include "platform/threads.h"

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

int NiceValueOfPriority(int level)
{
    if (level >= THREAD_PRIORITY_TIME_CRITICAL_LEVEL)
        return -15;
    if (level >= THREAD_PRIORITY_HIGHEST_LEVEL)
        return -10;
    if (level >= THREAD_PRIORITY_ABOVE_NORMAL_LEVEL)
        return -5;
    if (level >= THREAD_PRIORITY_NORMAL_LEVEL)
        return 0;
    if (level >= -1)
        return 5;
    if (level >= THREAD_PRIORITY_LOWEST_LEVEL)
        return 10;
    return 19;
}

bool SetKernelThreadPriority(uint32_t threadId, int level)
{
    const int nice = NiceValueOfPriority(level);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0)
        return true;
    if (errno == ESRCH)
        return true; // the thread has already ended
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "Thread priority %d (nice %d) refused by the system; threads keep their priority.\n",
                     level, nice);
    return false;
}

uint32_t GetPhysicalCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    std::set<std::pair<long, long>> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        long ids[2] = {-1, -1};
        const char* names[2] = {"physical_package_id", "core_id"};
        for (int k = 0; k < 2; ++k) {
            char path[128];
            std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/%s", cpu, names[k]);
            if (FILE* file = std::fopen(path, "r")) {
                if (std::fscanf(file, "%ld", &ids[k]) != 1)
                    ids[k] = -1;
                std::fclose(file);
            }
        }
        if (ids[1] < 0)
            return 0;
        cores.insert({ids[0], ids[1]});
    }
    return static_cast<uint32_t>(cores.size());
}
