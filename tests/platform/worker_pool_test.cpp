#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/worker_pool.h"

namespace {

// A gate a job waits at until the test opens it.
struct TGate {
    std::atomic<int> m_nOpen{0};
    void Pass() { m_nOpen.wait(0); }
    void Open()
    {
        m_nOpen.store(1);
        m_nOpen.notify_all();
    }
};

struct TGatedJob {
    TGate m_gate;
    std::atomic<int> m_nRuns{0};
    std::atomic<uint32_t> m_dwThread{0};
};

uint32_t RunGatedJob(void* argument)
{
    TGatedJob& job = *static_cast<TGatedJob*>(argument);
    job.m_dwThread.store(static_cast<uint32_t>(gettid()));
    job.m_gate.Pass();
    job.m_nRuns.fetch_add(1);
    return 0;
}

int OwnNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return nice == -1 && errno != 0 ? 0 : nice;
}

} // namespace

TEST(WorkerPool, WaitsSeeEachEndAndIdleWorkersAreReused)
{
    TWorkerPool pool(8);
    TGatedJob a, b;
    TPoolJob* jobs[2] = {pool.Submit(&RunGatedJob, &a, 0), pool.Submit(&RunGatedJob, &b, 0)};
    ASSERT_NE(jobs[0], nullptr);
    ASSERT_NE(jobs[1], nullptr);
    // Right after the submit, as the searches do, while the new worker may still be starting.
    EXPECT_TRUE(SetPoolJobPriority(jobs[0], THREAD_PRIORITY_IDLE_LEVEL));
    EXPECT_NE(PoolJobThreadId(jobs[1]), 0u);
    EXPECT_EQ(pool.WorkerCount(), 2u);
    EXPECT_FALSE(IsPoolJobEnded(jobs[0]));
    EXPECT_FALSE(WaitForPoolJob(jobs[0], 0));
    EXPECT_EQ(WaitForAnyPoolJob(jobs, 2, 0), -1);
    EXPECT_FALSE(WaitForAllPoolJobs(jobs, 2, 0));

    b.m_gate.Open();
    EXPECT_EQ(WaitForAnyPoolJob(jobs, 2, WAIT_FOREVER), 1);
    EXPECT_FALSE(IsPoolJobEnded(jobs[0]));
    a.m_gate.Open();
    EXPECT_TRUE(WaitForAllPoolJobs(jobs, 2, WAIT_FOREVER));
    EXPECT_EQ(a.m_nRuns.load() + b.m_nRuns.load(), 2);
    const uint32_t first = a.m_dwThread.load();
    ReleasePoolJob(jobs[0]);
    ReleasePoolJob(jobs[1]);
    ReleasePoolJob(nullptr);

    // A worker is back in the idle list before its job's end is announced: the next jobs take them.
    EXPECT_EQ(pool.IdleCount(), 2u);
    TGatedJob c;
    c.m_gate.Open();
    TPoolJob* again = pool.Submit(&RunGatedJob, &c, 0);
    ASSERT_NE(again, nullptr);
    ReleasePoolJob(again);
    EXPECT_EQ(pool.WorkerCount(), 2u);
    EXPECT_TRUE(c.m_dwThread.load() == first || c.m_dwThread.load() == b.m_dwThread.load());
}

TEST(WorkerPool, IdleWorkersBeyondTheLimitLeave)
{
    TWorkerPool pool(1);
    std::vector<TGatedJob> gated(3);
    std::vector<TPoolJob*> jobs;
    for (TGatedJob& job : gated)
        jobs.push_back(pool.Submit(&RunGatedJob, &job, 0));
    EXPECT_EQ(pool.WorkerCount(), 3u);
    for (TGatedJob& job : gated)
        job.m_gate.Open();
    for (TPoolJob* job : jobs)
        ReleasePoolJob(job);
    EXPECT_EQ(pool.IdleCount(), 1u);
    // The two leaving workers may still be on their way out; the destructor waits for them.
}

namespace {

// A job that fans out into `width` sub-jobs on the same pool and waits for them, down to `depth`.
struct TFanJob {
    TWorkerPool* m_pPool;
    int m_nDepth;
    int m_nWidth;
    std::atomic<int>* m_pLeaves;
};

uint32_t RunFanJob(void* argument)
{
    const TFanJob& job = *static_cast<TFanJob*>(argument);
    if (job.m_nDepth == 0) {
        job.m_pLeaves->fetch_add(1);
        return 0;
    }
    std::vector<TFanJob> children(static_cast<size_t>(job.m_nWidth),
                                  TFanJob{job.m_pPool, job.m_nDepth - 1, job.m_nWidth, job.m_pLeaves});
    std::vector<TPoolJob*> handles;
    for (TFanJob& child : children)
        handles.push_back(job.m_pPool->Submit(&RunFanJob, &child, 1 << 20));
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == nullptr)
            RunFanJob(&children[i]); // no thread for it: run it here
    WaitForAllPoolJobs(handles.data(), handles.size(), WAIT_FOREVER);
    for (TPoolJob* handle : handles)
        ReleasePoolJob(handle);
    return 0;
}

} // namespace

TEST(WorkerPool, NestedFanOutsWaitingOnSubJobsNeverStall)
{
    // Every inner job blocks on its sub-jobs, far more of them than the idle limit; all must still run. Run
    // twice, so that the second round reuses workers left by the first.
    TWorkerPool pool(4);
    for (int round = 0; round < 2; ++round) {
        std::atomic<int> leaves{0};
        TFanJob root{&pool, 3, 4, &leaves};
        TPoolJob* job = pool.Submit(&RunFanJob, &root, 1 << 20);
        ASSERT_NE(job, nullptr);
        ReleasePoolJob(job);
        EXPECT_EQ(leaves.load(), 64);
    }
}

namespace {

struct TStackProbe {
    size_t m_stackBytes = 0;
};

uint32_t ProbeStack(void* argument)
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &static_cast<TStackProbe*>(argument)->m_stackBytes);
        pthread_attr_destroy(&attributes);
    }
    return 0;
}

} // namespace

TEST(WorkerPool, JobsGetAtLeastTheStackTheyAskFor)
{
    TWorkerPool pool(8);
    for (size_t bytes : {size_t{1} << 20, size_t{16} << 20, size_t{1} << 20}) {
        TStackProbe probe;
        ReleasePoolJob(pool.Submit(&ProbeStack, &probe, bytes));
        EXPECT_GE(probe.m_stackBytes, bytes);
    }
    // The small worker could not take the large job; the large one took the last small job.
    EXPECT_EQ(pool.WorkerCount(), 2u);
}

namespace {

struct TNiceProbe {
    TGate m_gate;
    std::atomic<int> m_nAtStart{-100};
    std::atomic<int> m_nAfterPass{-100};
};

uint32_t ProbeNice(void* argument)
{
    TNiceProbe& probe = *static_cast<TNiceProbe*>(argument);
    probe.m_nAtStart.store(OwnNice());
    probe.m_nAtStart.notify_all();
    probe.m_gate.Pass();
    probe.m_nAfterPass.store(OwnNice());
    return 0;
}

} // namespace

TEST(WorkerPool, AJobStartsAtTheSubmittersPriorityWhateverItsWorkerRanBefore)
{
    TWorkerPool pool(8);
    const int own = OwnNice();
    if (own > 10)
        GTEST_SKIP() << "the test process already runs at a low priority";
    TNiceProbe lowered;
    TPoolJob* job = pool.Submit(&ProbeNice, &lowered, 0);
    ASSERT_NE(job, nullptr);
    lowered.m_nAtStart.wait(-100);
    EXPECT_TRUE(SetPoolJobPriority(job, THREAD_PRIORITY_LOWEST_LEVEL));
    lowered.m_gate.Open();
    ReleasePoolJob(job);
    EXPECT_EQ(lowered.m_nAtStart.load(), own);
    EXPECT_EQ(lowered.m_nAfterPass.load(), NiceValueOfPriority(THREAD_PRIORITY_LOWEST_LEVEL));

    // The lowered worker is idle now; a job from this thread must still start at this thread's priority.
    TNiceProbe next;
    next.m_gate.Open();
    ReleasePoolJob(pool.Submit(&ProbeNice, &next, 0));
    EXPECT_EQ(next.m_nAtStart.load(), own);
    // A priority set after the job ended touches no worker.
    TNiceProbe ended;
    ended.m_gate.Open();
    job = pool.Submit(&ProbeNice, &ended, 0);
    WaitForPoolJob(job, WAIT_FOREVER);
    EXPECT_TRUE(SetPoolJobPriority(job, THREAD_PRIORITY_IDLE_LEVEL));
    ReleasePoolJob(job);
    TNiceProbe last;
    last.m_gate.Open();
    const size_t workers = pool.WorkerCount();
    ReleasePoolJob(pool.Submit(&ProbeNice, &last, 0));
    EXPECT_EQ(last.m_nAtStart.load(), own);
    EXPECT_EQ(pool.WorkerCount(), workers);
}
