/*
 * Records jobs together with their fences and later starts them in the order they were recorded.
 * With a worker pool each record becomes a pooled group right away, so its fence can be used
 * before KickJobs submits the group. Without a pool the parts of the job are stored and run on the
 * thread that kicks. ScheduleMultiDependencyJob builds on this by recording a job that syncs the
 * remaining fences.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobWorkerPool.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
JobWorkerPool* GetPool()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerPool() : nullptr;
}

// The data of a multi-dependency job: a header slot holding the count, then the fences it completes.
struct MultiDependencyHeader
{
    unsigned count;
};
// The header fills one whole fence slot, which keeps the fences behind it aligned; the count must
// therefore fit in a slot.
static_assert(sizeof(MultiDependencyHeader) <= sizeof(JobFence));

JobFence* MultiDependencyFences(void* block)
{
    return reinterpret_cast<JobFence*>(static_cast<char*>(block) + sizeof(JobFence));
}

void CompleteMultipleDependencies(void* data)
{
    const unsigned count = static_cast<MultiDependencyHeader*>(data)->count;
    JobFence* fences = MultiDependencyFences(data);
    for (unsigned i = 0; i < count; ++i)
        SyncFence(fences[i]);
    // The block belongs to this job, so it is released here, after the last fence in it has been
    // used.
    ZELTA_FREE(kMemTempJobAlloc, data);
}
} // namespace

JobBatchDispatcher::JobBatchDispatcher(JobPriority priority, int batchSize)
    : m_Priority(priority), m_BatchSize(batchSize)
{
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* data,
                                                    const JobFence& dependency)
{
    Record(fence, SingleThreadedJobInfo{nullptr, data, 0, nullptr, function, nullptr}, dependency);
}

void JobBatchDispatcher::ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* data,
                                                    unsigned count, JobFunc completion,
                                                    const JobFence& dependency)
{
    Record(fence, SingleThreadedJobInfo{completion, data, count, function, nullptr, nullptr}, dependency);
}

void JobBatchDispatcher::Record(JobFence& fence, const SingleThreadedJobInfo& info,
                                const JobFence& dependency)
{
    // Must come before the fence is overwritten below, because the handle to any earlier work is
    // lost then.
    CompleteFenceInternal(fence);
    SingleThreadedJobInfo recorded = info;
    if (JobWorkerPool* pool = GetPool())
    {
        recorded.group = pool->CreateGroup(info.function, info.forEach, info.data, info.count,
                                           info.completion, dependency);
        fence = pool->GetFence(recorded.group);
    }
    m_Jobs.push_back(recorded);
    if (m_BatchSize != -1)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_Jobs.empty())
        return;
    // Swapped out first: a kicked job may record more work on this dispatcher.
    decltype(m_Jobs) jobs;
    jobs.swap(m_Jobs);
    JobWorkerPool* pool = GetPool();
    for (const SingleThreadedJobInfo& job : jobs)
    {
        if (job.group != nullptr)
        {
            // A pool deletes its groups when it is destroyed, so with no pool left the pointer
            // must not be used.
            if (pool != nullptr)
                pool->Submit(job.group);
            continue;
        }
        // A group on the stack is enough, because RunJobGroupInline returns only after the work
        // and its completion have run.
        JobGroup group;
        group.m_Function = job.function;
        group.m_ForEach = job.forEach;
        group.m_Data = job.data;
        group.m_Count = job.count;
        group.m_Completion = job.completion;
        RunJobGroupInline(group);
    }
}

void ScheduleMultiDependencyJob(JobFence& fence, JobBatchDispatcher& dispatcher, const JobFence* fences,
                                unsigned count)
{
    if (count == 0 || fences == nullptr)
        return;
    bool allEqual = true;
    // Equal fences name the same group and generation, so one copy stands for all of them. A count
    // of 1 skips the loop and also takes this path.
    for (unsigned i = 1; i < count && allEqual; ++i)
        allEqual = fences[i] == fences[0];
    if (allEqual)
    {
        fence = fences[0];
        return;
    }
    // One slot for the header and one for each fence after the first, which is passed as the
    // dependency. Three fences take three slots: the count 2, then fences[1] and fences[2]. They
    // are copied because the job may run after the caller's array is gone.
    void* block = ZELTA_MALLOC(kMemTempJobAlloc, sizeof(JobFence) * count);
    static_cast<MultiDependencyHeader*>(block)->count = count - 1;
    JobFence* copies = MultiDependencyFences(block);
    for (unsigned i = 1; i < count; ++i)
        copies[i - 1] = fences[i];
    dispatcher.ScheduleJobDependsInternal(fence, CompleteMultipleDependencies, block, fences[0]);
}
