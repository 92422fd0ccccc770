#pragma once
// The worker-thread variant of the job system: real threads take work from one ready queue, fences
// complete when their group's last index and completion have run, and a thread that waits on a fence
// works on queued jobs meanwhile (so jobs may wait on other jobs without starving the pool).
#include <deque>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Threads/ConditionVariable.h"
#include "Runtime/Threads/Mutex.h"

class Thread;

class JobWorkerPool
{
public:
    JobWorkerPool(int workerCount, const char* threadName);
    // Finishes every submitted job, then stops and joins the workers.
    ~JobWorkerPool();
    JobWorkerPool(const JobWorkerPool&) = delete;
    JobWorkerPool& operator=(const JobWorkerPool&) = delete;

    int GetWorkerCount() const { return static_cast<int>(m_Workers.size()); }

    // A group that runs nothing until Submit. `ownedBlock` is freed (kMemJobScheduler) when it is done.
    JobGroup* CreateGroup(JobFunc function, JobForEachFunc forEach, void* data, unsigned count,
                          JobFunc completion, const JobFence& dependency, void* ownedBlock = nullptr);
    JobFence GetFence(const JobGroup* group) const;
    // Queues the group, or parks it behind its dependency until that is done.
    void Submit(JobGroup* group);

    bool IsDone(const JobFence& fence) const;
    // Returns once the fence's work is done, running queued jobs while it waits. A group that was
    // recorded but never submitted is submitted here, since nobody else would ever run it.
    void Wait(const JobFence& fence);
    // Runs one queued piece of work on the calling thread; false when the queue was empty.
    bool ExecuteOne();

    // Main-thread jobs scheduled from other threads wait here for ExecuteOneMainThreadJob.
    void QueueMainThreadJob(JobFunc function, void* data);
    bool ExecuteOneMainThreadJob();

private:
    struct MainThreadJob
    {
        JobFunc function;
        void* data;
    };

    static void* WorkerMain(void* pool);
    void WorkerLoop();
    void SubmitLocked(JobGroup* group);
    void EnqueueLocked(JobGroup* group);
    void Execute(JobGroup* group);
    // With the lock held: runs the first ready group, releasing the lock meanwhile; false when none is.
    bool RunReadyLocked();
    void Finish(JobGroup* group);

    // Held once at a time (never nested), as the condition variable's waits require.
    Mutex m_Lock;
    // Broadcast whenever work is queued or a group is done; waiters re-check their condition.
    ConditionVariable m_Changed;
    bool m_Quit = false;
    int m_Outstanding = 0;
    std::deque<JobGroup*, stl_allocator<JobGroup*, kMemJobSchedulerId>> m_Ready;
    std::vector<JobGroup*, stl_allocator<JobGroup*, kMemJobSchedulerId>> m_AllGroups;
    JobGroup* m_FreeGroups = nullptr;
    std::deque<MainThreadJob, stl_allocator<MainThreadJob, kMemJobSchedulerId>> m_MainThreadJobs;
    std::vector<Thread*, stl_allocator<Thread*, kMemThreadId>> m_Workers;
};
