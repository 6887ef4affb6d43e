// Worker threads of the search: creation with an explicit stack size, waits on their ends (one, any, all, with
// time-outs), priorities in the levels the search uses, processor affinity, and the processor topology.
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

// A running or ended worker thread; owned by whoever created it until CloseWorkerThread.
struct TWorkerThread;
using TWorkerThreadProc = uint32_t (*)(void* argument);

// Starts proc(argument) on a new thread with at least stackBytes of stack. Null when the system refuses the
// thread (or memory for its record runs out); *threadId (optional) receives the thread's kernel id.
TWorkerThread* CreateWorkerThread(TWorkerThreadProc proc, void* argument, size_t stackBytes, uint32_t* threadId);
// The thread's procedure has returned.
bool IsWorkerThreadEnded(const TWorkerThread* thread);
// Waits until the thread has ended or the time-out (ms, WAIT_FOREVER) has passed; true when it has ended.
bool WaitForWorkerThread(const TWorkerThread* thread, uint32_t timeoutMs);
// Waits until one of the threads has ended: its index (the lowest ended one), or -1 on time-out.
int WaitForAnyWorkerThread(TWorkerThread* const* threads, size_t count, uint32_t timeoutMs);
// Waits until every thread has ended; false on time-out.
bool WaitForAllWorkerThreads(TWorkerThread* const* threads, size_t count, uint32_t timeoutMs);
// Waits for the thread's end and frees its record; nothing for null.
void CloseWorkerThread(TWorkerThread* thread);

// Sets the thread's priority level (mapped to the thread's nice value). A raise the system refuses is written
// once to the standard error stream and answered false; the thread keeps running at its priority.
bool SetWorkerThreadPriority(TWorkerThread* thread, int level);
// The same for a thread given by its kernel id (an ended thread answers true).
bool SetKernelThreadPriority(uint32_t threadId, int level);
// The level's nice value: 15 -> -15, 2 -> -10, 1 -> -5, 0 -> 0, -1 -> 5, -2 -> 10, -15 -> 19 (other values:
// the nearest listed level below).
int NiceValueOfPriority(int level);
// Restricts the thread to the processors of the mask (bit i: logical processor i); false when refused.
bool SetWorkerThreadAffinity(TWorkerThread* thread, uint64_t mask);

// Physical cores of the processors this process may run on, from the kernel's topology files; 0 when it
// cannot be read.
uint32_t GetPhysicalCoreCount();
