#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <utility>

struct TWorkerThread {
    pthread_t m_thread{};
    TWorkerThreadProc m_proc = nullptr;
    void* m_pArgument = nullptr;
    std::atomic<uint32_t> m_dwKernelId{0};
    std::atomic<bool> m_bEnded{false};
};

namespace {

// Every thread end is announced on one condition, so that a waiter for any or all of its threads sleeps on it.
std::mutex g_endMutex;
std::condition_variable g_endCondition;

void* ThreadTrampoline(void* argument)
{
    TWorkerThread* thread = static_cast<TWorkerThread*>(argument);
    thread->m_dwKernelId.store(static_cast<uint32_t>(gettid()), std::memory_order_release);
    thread->m_dwKernelId.notify_all();
    thread->m_proc(thread->m_pArgument);
    {
        std::lock_guard<std::mutex> lock(g_endMutex);
        thread->m_bEnded.store(true, std::memory_order_release);
    }
    g_endCondition.notify_all();
    return nullptr;
}

// Waits on the end condition until done() holds or the time-out passes; answers done().
template <class Done>
bool WaitForEnds(uint32_t timeoutMs, Done done)
{
    std::unique_lock<std::mutex> lock(g_endMutex);
    if (timeoutMs == WAIT_FOREVER) {
        g_endCondition.wait(lock, done);
        return true;
    }
    return g_endCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

// The thread's kernel id, once the new thread has published it.
uint32_t KernelIdOf(const TWorkerThread* thread)
{
    thread->m_dwKernelId.wait(0, std::memory_order_acquire);
    return thread->m_dwKernelId.load(std::memory_order_acquire);
}

} // namespace

TWorkerThread* CreateWorkerThread(TWorkerThreadProc proc, void* argument, size_t stackBytes, uint32_t* threadId)
{
    TWorkerThread* thread = new (std::nothrow) TWorkerThread;
    if (thread == nullptr)
        return nullptr;
    thread->m_proc = proc;
    thread->m_pArgument = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete thread;
        return nullptr;
    }
    const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, stackBytes < minimum ? minimum : stackBytes);
    const int error = pthread_create(&thread->m_thread, &attributes, &ThreadTrampoline, thread);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete thread;
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = KernelIdOf(thread);
    return thread;
}

bool IsWorkerThreadEnded(const TWorkerThread* thread)
{
    return thread->m_bEnded.load(std::memory_order_acquire);
}

bool WaitForWorkerThread(const TWorkerThread* thread, uint32_t timeoutMs)
{
    return WaitForEnds(timeoutMs, [thread] { return IsWorkerThreadEnded(thread); });
}

int WaitForAnyWorkerThread(TWorkerThread* const* threads, size_t count, uint32_t timeoutMs)
{
    int found = -1;
    WaitForEnds(timeoutMs, [&] {
        for (size_t i = 0; i < count; ++i)
            if (IsWorkerThreadEnded(threads[i])) {
                found = static_cast<int>(i);
                return true;
            }
        return false;
    });
    return found;
}

bool WaitForAllWorkerThreads(TWorkerThread* const* threads, size_t count, uint32_t timeoutMs)
{
    return WaitForEnds(timeoutMs, [&] {
        for (size_t i = 0; i < count; ++i)
            if (!IsWorkerThreadEnded(threads[i]))
                return false;
        return true;
    });
}

void CloseWorkerThread(TWorkerThread* thread)
{
    if (thread == nullptr)
        return;
    pthread_join(thread->m_thread, nullptr);
    delete thread;
}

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

namespace {

// Sets the nice value of the level; a refusal for a thread that has not ended is reported once.
template <class Ended>
bool SetPriorityOfThread(uint32_t threadId, int level, Ended ended)
{
    const int nice = NiceValueOfPriority(level);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0)
        return true;
    if (errno == ESRCH)
        return true; // the thread has already ended
    if (ended())
        return true;
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "Thread priority %d (nice %d) refused by the system; threads keep their priority.\n",
                     level, nice);
    return false;
}

} // namespace

bool SetWorkerThreadPriority(TWorkerThread* thread, int level)
{
    return SetPriorityOfThread(KernelIdOf(thread), level, [thread] { return IsWorkerThreadEnded(thread); });
}

bool SetKernelThreadPriority(uint32_t threadId, int level)
{
    return SetPriorityOfThread(threadId, level, [] { return false; });
}

bool SetWorkerThreadAffinity(TWorkerThread* thread, uint64_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 64; ++i)
        if (mask & (uint64_t{1} << i))
            CPU_SET(i, &set);
    return pthread_setaffinity_np(thread->m_thread, sizeof set, &set) == 0;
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
