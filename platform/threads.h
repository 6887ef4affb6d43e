// Thread services of the search: priorities in the levels the search uses (set by kernel thread id) and the
// processor topology. The search's threads themselves come from the worker pool (worker_pool.h).
#pragma once

#include <cstddef>
#include <cstdint>

// Thread priority levels (the search's own scale): time critical, highest, above normal, normal, below normal,
// lowest, idle.
constexpr int THREAD_PRIORITY_TIME_CRITICAL_LEVEL = 15;
constexpr int THREAD_PRIORITY_HIGHEST_LEVEL = 2;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL_LEVEL = 1;
constexpr int THREAD_PRIORITY_NORMAL_LEVEL = 0;
constexpr int THREAD_PRIORITY_LOWEST_LEVEL = -2;
constexpr int THREAD_PRIORITY_IDLE_LEVEL = -15;

constexpr uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

// The procedure a pool job runs.
using TWorkerThreadProc = uint32_t (*)(void* argument);

// Sets the priority level (mapped to the nice value) of the thread with that kernel id; an ended thread answers
// true. A raise the system refuses is written once to the standard error stream and answered false; the thread
// keeps running at its priority.
bool SetKernelThreadPriority(uint32_t threadId, int level);
// The level's nice value: 15 -> -15, 2 -> -10, 1 -> -5, 0 -> 0, -1 -> 5, -2 -> 10, -15 -> 19 (other values:
// the nearest listed level below).
int NiceValueOfPriority(int level);

// Physical cores of the processors this process may run on, from the kernel's topology files; 0 when it
// cannot be read.
uint32_t GetPhysicalCoreCount();
