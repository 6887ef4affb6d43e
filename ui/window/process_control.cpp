#include "ui/window/process_control.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

std::atomic_int g_nPriority{static_cast<int>(TPriorityClass::Normal)};

constexpr int NICE_VALUES[] = {-10, -5, 0, 5, 19};

// The thread ids of the process.
std::vector<pid_t> ProcessThreads()
{
    std::vector<pid_t> threads;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                threads.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        closedir(tasks);
    }
    if (threads.empty())
        threads.push_back(getpid());
    return threads;
}

uint64_t MaskOf(const cpu_set_t& set)
{
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= uint64_t{1} << cpu;
    return mask;
}

} // namespace

bool SetProcessPriority(TPriorityClass priority)
{
    const int nice = NICE_VALUES[static_cast<int>(priority)];
    for (pid_t thread : ProcessThreads())
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) != 0)
            return false;
    g_nPriority.store(static_cast<int>(priority));
    return true;
}

TPriorityClass GetProcessPriority() { return static_cast<TPriorityClass>(g_nPriority.load()); }

uint64_t GetProcessAffinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? MaskOf(set) : 0;
}

uint64_t GetSystemAffinity()
{
    const long processors = sysconf(_SC_NPROCESSORS_CONF);
    if (processors <= 0)
        return 1;
    return processors >= 64 ? ~uint64_t{0} : (uint64_t{1} << processors) - 1;
}

bool SetProcessAffinity(uint64_t mask)
{
    if (mask == 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t{1} << cpu))
            CPU_SET(cpu, &set);
    for (pid_t thread : ProcessThreads())
        if (sched_setaffinity(thread, sizeof set, &set) != 0)
            return false;
    return true;
}
