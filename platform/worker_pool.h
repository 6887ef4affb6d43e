// A pool of persistent worker threads for the searches' jobs: the level fan-outs, the scheduler's slots and the
// root's first-move workers hand their thread procedures to it instead of creating a thread for each.
//
// Every submitted job starts at once, as on a thread of its own: an idle worker takes it, or, when none is idle
// (or none has the stack or the priority the job needs), a fresh worker is created for it and stays in the pool
// afterwards. Nothing ever queues behind a busy worker, so a job that fans out and waits for its sub-jobs, or a
// scheduler slot paused for a long time, can never starve another job: the pool has no deadlock of its own, and
// the searches keep exactly the concurrency they had with a thread per job. A worker that ends its job goes back
// to the idle list (at most the idle limit stay; a worker beyond it ends).
//
// A worker taking a job first adopts the nice value of the submitting thread, as a fresh thread would inherit it;
// a worker whose priority was lowered is only reused by submitters at that priority or lower, since an
// unprivileged thread cannot raise it again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/threads.h"

// A job handed to the pool; owned by the submitter until ReleasePoolJob.
struct TPoolJob;
struct TPoolState;

class TWorkerPool {
public:
    // idleLimit: how many idle workers are kept for reuse.
    explicit TWorkerPool(size_t idleLimit);
    // Waits until every job has ended and every worker has left.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // Runs proc(argument) on a worker with at least stackBytes of stack. Null when no worker is idle and the
    // system refuses a new thread (or memory for the job's record runs out).
    TPoolJob* Submit(TWorkerThreadProc proc, void* argument, size_t stackBytes);

    // Workers alive (busy or idle), and idle ones.
    size_t WorkerCount() const;
    size_t IdleCount() const;

    // The process-wide pool of the searches: keeps up to four idle workers per logical processor (at least 64).
    static TWorkerPool& Searches();

private:
    TPoolState* m_pState;
};

// The job's procedure has returned.
bool IsPoolJobEnded(const TPoolJob* job);
// Waits until the job has ended or the time-out (ms, WAIT_FOREVER) has passed; true when it has ended.
bool WaitForPoolJob(const TPoolJob* job, uint32_t timeoutMs);
// Waits until one of the jobs has ended: its index (the lowest ended one), or -1 on time-out.
int WaitForAnyPoolJob(TPoolJob* const* jobs, size_t count, uint32_t timeoutMs);
// Waits until every job has ended; false on time-out.
bool WaitForAllPoolJobs(TPoolJob* const* jobs, size_t count, uint32_t timeoutMs);
// Waits for the job's end and frees its record; nothing for null.
void ReleasePoolJob(TPoolJob* job);
// The kernel id of the thread that runs (or ran) the job; waits until a new worker has started.
uint32_t PoolJobThreadId(const TPoolJob* job);
// Sets the priority level of the worker running the job, as SetKernelThreadPriority does for a thread (a raise
// the system refuses is reported once and answered false). Meant for a job that has not ended.
bool SetPoolJobPriority(TPoolJob* job, int level);
