/*
 * Turns scheduling calls into job groups for the worker pool, or runs the jobs on the spot when
 * there is no pool. The public variants differ only in what they pass to Schedule or
 * ScheduleDifferent; priority and job set are ignored, and a default JobFence stands for no
 * dependency. Waiting goes through SyncFenceNoClear to the pool, so without a pool it returns at
 * once.
 */
#include "Runtime/Jobs/Jobs.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobWorkerPool.h"

namespace
{
JobWorkerPool* GetPool()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerPool() : nullptr;
}

void Schedule(JobFence& fence, JobFunc function, JobForEachFunc forEach, void* data, unsigned count,
              JobFunc completion, const JobFence& dependency, void* ownedBlock = nullptr)
{
    // Waits before the fence is overwritten, or its earlier work could no longer be waited for
    // through it. When dependency is the same object, this wait has already covered it.
    CompleteFenceInternal(fence);
    JobWorkerPool* pool = GetPool();
    if (pool == nullptr)
    {
        // The group can live on the stack because it has run in full when RunJobGroupInline
        // returns. The dependency is not looked at: without a pool, earlier jobs also ran inside
        // their scheduling call.
        JobGroup group;
        group.m_Function = function;
        group.m_ForEach = forEach;
        group.m_Data = data;
        group.m_Count = count;
        group.m_Completion = completion;
        RunJobGroupInline(group);
        if (ownedBlock != nullptr)
            ZELTA_FREE(kMemJobScheduler, ownedBlock);
        return;
    }
    JobGroup* group = pool->CreateGroup(function, forEach, data, count, completion, dependency, ownedBlock);
    // Taken before Submit, since a worker may finish the group as soon as it is queued.
    fence = pool->GetFence(group);
    pool->Submit(group);
}

void RunDifferentJob(void* data, unsigned index)
{
    const DifferentJob& job = static_cast<const DifferentJob*>(data)[index];
    job.function(job.data);
}

void ScheduleDifferent(JobFence& fence, const DifferentJob* jobs, unsigned count, const JobFence& dependency)
{
    // With nothing to run, the fence ends clear and does not stand for the dependency.
    if (count == 0 || jobs == nullptr)
    {
        CompleteFenceInternal(fence);
        return;
    }
    if (GetPool() == nullptr)
    {
        CompleteFenceInternal(fence);
        for (unsigned i = 0; i < count; ++i)
            jobs[i].function(jobs[i].data);
        return;
    }
    // The group owns this copy and frees it when done, as workers may read it after the caller's
    // array is gone. With count 3, indices 0 to 2 each run one entry through RunDifferentJob.
    void* table = ZELTA_MALLOC(kMemJobScheduler, sizeof(DifferentJob) * count);
    std::memcpy(table, jobs, sizeof(DifferentJob) * count);
    Schedule(fence, nullptr, RunDifferentJob, table, count, nullptr, dependency, table);
}
} // namespace

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* data, JobPriority)
{
    // With no per-index function and a count of 0, function is the group's only work.
    Schedule(fence, function, nullptr, data, 0, nullptr, JobFence());
}

void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* data, const JobFence& dependency,
                                JobPriority)
{
    Schedule(fence, function, nullptr, data, 0, nullptr, dependency);
}

void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                JobFunc completion, JobPriority)
{
    Schedule(fence, nullptr, function, data, count, completion, JobFence());
}

void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                       JobFunc completion, const JobFence& dependency, JobPriority)
{
    Schedule(fence, nullptr, function, data, count, completion, dependency);
}

void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                      JobFunc completion, JobSetId, JobPriority)
{
    Schedule(fence, nullptr, function, data, count, completion, JobFence());
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const DifferentJob* jobs, unsigned count, JobPriority)
{
    ScheduleDifferent(fence, jobs, count, JobFence());
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const DifferentJob* jobs, unsigned count,
                                            const JobFence& dependency, JobPriority)
{
    ScheduleDifferent(fence, jobs, count, dependency);
}

JobSetId BeginJobSet()
{
    return JobSetId();
}

void EndJobSet(JobSetId) {}

void CompleteFenceInternal(JobFence& fence)
{
    // The wait comes first: a cleared fence no longer names anything to wait for.
    SyncFenceNoClear(fence);
    ClearFenceWithoutSync(fence);
}

void SyncFence(JobFence& fence)
{
    if (!fence.IsCleared())
        CompleteFenceInternal(fence);
}

void SyncFenceNoClear(const JobFence& fence)
{
    if (fence.IsCleared())
        return;
    if (JobWorkerPool* pool = GetPool())
        pool->Wait(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    JobWorkerPool* pool = GetPool();
    return pool == nullptr || pool->IsDone(fence);
}
