#include "platform/worker_pool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "platform/sync.h"
#include "platform/system.h"

struct TPoolWorker;

struct TPoolJob {
    TWorkerThreadProc m_proc = nullptr;
    void* m_pArgument = nullptr;
    TPoolState* m_pPool = nullptr;
    bool m_bRunning = true; // under the pool's mutex: the worker has not left the job yet
    std::atomic<uint32_t> m_dwKernelId{0}; // of the worker that took it
    std::atomic<bool> m_bEnded{false};
};

struct TPoolState {
    std::mutex m_mutex;
    std::condition_variable m_allLeft;
    std::vector<TPoolWorker*> m_idle;
    size_t m_nWorkers = 0;
    size_t m_nIdleLimit = 0;
    bool m_bClosing = false;
};

struct TPoolWorker {
    TPoolState* m_pPool = nullptr;
    size_t m_stackBytes = 0;
    std::atomic<uint32_t> m_dwKernelId{0};
    // Under the pool's mutex: the nice value the worker had when it went idle, and the job it runs.
    int m_nNice = 0;
    TPoolJob* m_pJob = nullptr;
    std::condition_variable m_wake;

    static void* Main(void* argument);
    uint32_t KernelId() const
    {
        m_dwKernelId.wait(0, std::memory_order_acquire);
        return m_dwKernelId.load(std::memory_order_acquire);
    }
};

namespace {

// A job's end is announced through the state-change signal, on which the waits for any or all jobs sleep.
void AnnounceEnd(TPoolJob* job)
{
    job->m_bEnded.store(true, std::memory_order_release);
    SignalStateChange();
}

int NiceOfThread(uint32_t kernelId)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(kernelId));
    return nice == -1 && errno != 0 ? 0 : nice;
}

} // namespace

void* TPoolWorker::Main(void* argument)
{
    TPoolWorker* self = static_cast<TPoolWorker*>(argument);
    const uint32_t kernelId = static_cast<uint32_t>(gettid());
    self->m_dwKernelId.store(kernelId, std::memory_order_release);
    self->m_dwKernelId.notify_all();
    TPoolState& pool = *self->m_pPool;
    std::unique_lock<std::mutex> lock(pool.m_mutex);
    for (;;) {
        self->m_wake.wait(lock, [&] { return self->m_pJob != nullptr || pool.m_bClosing; });
        TPoolJob* job = self->m_pJob;
        if (job == nullptr)
            break;
        lock.unlock();
        job->m_dwKernelId.store(kernelId, std::memory_order_release);
        job->m_dwKernelId.notify_all();
        job->m_proc(job->m_pArgument);
        const int nice = NiceOfThread(kernelId);
        lock.lock();
        // Back to the idle list before the end is announced, so that the waiter's next job finds the worker.
        self->m_pJob = nullptr;
        job->m_bRunning = false;
        const bool stay = !pool.m_bClosing && pool.m_idle.size() < pool.m_nIdleLimit;
        if (stay) {
            self->m_nNice = nice;
            pool.m_idle.push_back(self);
        }
        lock.unlock();
        AnnounceEnd(job);
        lock.lock();
        if (!stay)
            break;
    }
    pool.m_idle.erase(std::remove(pool.m_idle.begin(), pool.m_idle.end(), self), pool.m_idle.end());
    delete self;
    --pool.m_nWorkers;
    pool.m_allLeft.notify_all();
    return nullptr;
}

TWorkerPool::TWorkerPool(size_t idleLimit) : m_pState(new TPoolState)
{
    m_pState->m_nIdleLimit = idleLimit;
}

TWorkerPool::~TWorkerPool()
{
    {
        std::unique_lock<std::mutex> lock(m_pState->m_mutex);
        m_pState->m_bClosing = true;
        for (TPoolWorker* worker : m_pState->m_idle)
            worker->m_wake.notify_one();
        m_pState->m_allLeft.wait(lock, [&] { return m_pState->m_nWorkers == 0; });
    }
    delete m_pState;
}

TPoolJob* TWorkerPool::Submit(TWorkerThreadProc proc, void* argument, size_t stackBytes)
{
    TPoolJob* job = new (std::nothrow) TPoolJob;
    if (job == nullptr)
        return nullptr;
    job->m_proc = proc;
    job->m_pArgument = argument;
    job->m_pPool = m_pState;
    const int nice = NiceOfThread(static_cast<uint32_t>(gettid()));
    const size_t stack = std::max(stackBytes, static_cast<size_t>(PTHREAD_STACK_MIN));
    TPoolState& pool = *m_pState;
    {
        std::lock_guard<std::mutex> lock(pool.m_mutex);
        // The most recently idle worker with the stack and at the submitter's priority; else the one closest
        // above it.
        int best = -1;
        for (int i = static_cast<int>(pool.m_idle.size()) - 1; i >= 0; --i) {
            const TPoolWorker* worker = pool.m_idle[static_cast<size_t>(i)];
            if (worker->m_stackBytes < stack || worker->m_nNice > nice)
                continue;
            if (best < 0 || worker->m_nNice > pool.m_idle[static_cast<size_t>(best)]->m_nNice)
                best = i;
            if (worker->m_nNice == nice)
                break;
        }
        if (best >= 0) {
            TPoolWorker* worker = pool.m_idle[static_cast<size_t>(best)];
            pool.m_idle.erase(pool.m_idle.begin() + best);
            if (worker->m_nNice != nice)
                setpriority(PRIO_PROCESS, static_cast<id_t>(worker->KernelId()), nice);
            job->m_dwKernelId.store(worker->KernelId(), std::memory_order_release);
            worker->m_pJob = job;
            worker->m_wake.notify_one();
            return job;
        }
        ++pool.m_nWorkers;
    }
    // No idle worker fits: a new one, which inherits the submitter's priority.
    TPoolWorker* worker = new (std::nothrow) TPoolWorker;
    bool made = false;
    if (worker != nullptr) {
        worker->m_pPool = &pool;
        worker->m_stackBytes = stack;
        worker->m_pJob = job;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) == 0) {
            pthread_attr_setstacksize(&attributes, stack);
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            pthread_t thread;
            made = pthread_create(&thread, &attributes, &TPoolWorker::Main, worker) == 0;
            pthread_attr_destroy(&attributes);
        }
    }
    if (made)
        return job;
    delete worker;
    delete job;
    std::lock_guard<std::mutex> lock(pool.m_mutex);
    --pool.m_nWorkers;
    pool.m_allLeft.notify_all();
    return nullptr;
}

size_t TWorkerPool::WorkerCount() const
{
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    return m_pState->m_nWorkers;
}

size_t TWorkerPool::IdleCount() const
{
    std::lock_guard<std::mutex> lock(m_pState->m_mutex);
    return m_pState->m_idle.size();
}

TWorkerPool& TWorkerPool::Searches()
{
    // Never destroyed: workers may still be leaving while the process ends.
    static TWorkerPool* const pool = new TWorkerPool(std::max<size_t>(64, size_t{4} * GetLogicalProcessorCount()));
    return *pool;
}

bool IsPoolJobEnded(const TPoolJob* job)
{
    return job->m_bEnded.load(std::memory_order_acquire);
}

bool WaitForPoolJob(const TPoolJob* job, uint32_t timeoutMs)
{
    if (IsPoolJobEnded(job))
        return true;
    return WaitForState(timeoutMs, [job] { return IsPoolJobEnded(job); });
}

int WaitForAnyPoolJob(TPoolJob* const* jobs, size_t count, uint32_t timeoutMs)
{
    int found = -1;
    WaitForState(timeoutMs, [&] {
        for (size_t i = 0; i < count; ++i)
            if (IsPoolJobEnded(jobs[i])) {
                found = static_cast<int>(i);
                return true;
            }
        return false;
    });
    return found;
}

bool WaitForAllPoolJobs(TPoolJob* const* jobs, size_t count, uint32_t timeoutMs)
{
    return WaitForState(timeoutMs, [&] {
        for (size_t i = 0; i < count; ++i)
            if (!IsPoolJobEnded(jobs[i]))
                return false;
        return true;
    });
}

void ReleasePoolJob(TPoolJob* job)
{
    if (job == nullptr)
        return;
    WaitForPoolJob(job, WAIT_FOREVER);
    delete job;
}

uint32_t PoolJobThreadId(const TPoolJob* job)
{
    job->m_dwKernelId.wait(0, std::memory_order_acquire);
    return job->m_dwKernelId.load(std::memory_order_acquire);
}

bool SetPoolJobPriority(TPoolJob* job, int level)
{
    // The id first: the worker publishes it outside the pool's mutex.
    const uint32_t threadId = PoolJobThreadId(job);
    std::lock_guard<std::mutex> lock(job->m_pPool->m_mutex);
    // A worker that has left the job may already run another one, or be gone: the job counts as ended.
    if (!job->m_bRunning)
        return true;
    return SetKernelThreadPriority(threadId, level);
}
