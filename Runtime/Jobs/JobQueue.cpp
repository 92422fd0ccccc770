/*
 * Holds the global job queue and routes work either to a worker pool or to the calling thread. The
 * choice is made when a JobQueue is built: a positive thread count creates a pool, otherwise
 * m_Pool stays null and ScheduleGroup runs groups inline. CreateJobSystem passes -1 to pick up the
 * configured worker count, so that count has to be set beforehand.
 */
#include "Runtime/Jobs/JobQueue.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobWorkerPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Atomic because jobs on worker threads can look up the queue while another thread creates or
// destroys it.
std::atomic<JobQueue*> gJobQueue{nullptr};
std::atomic<int> gConfiguredWorkerCount{0};
} // namespace

JobQueue::JobQueue(const char* name, const char* threadName, int threadCount) : m_Name(name)
{
    if (threadCount < 0)
        threadCount = gConfiguredWorkerCount.load();
    if (threadCount > 0)
        m_Pool = ZELTA_NEW(JobWorkerPool, kMemThread)(threadCount, threadName);
}

JobQueue::~JobQueue()
{
    ZELTA_DELETE(m_Pool, kMemThread);
}

int JobQueue::GetThreadCount() const
{
    return m_Pool != nullptr ? m_Pool->GetWorkerCount() : 0;
}

JobGroup* JobQueue::CreateJobsForEach(JobForEachFunc function, void* data, unsigned count, JobFunc completion,
                                      const JobFence& dependency)
{
    if (m_Pool != nullptr)
        return m_Pool->CreateGroup(nullptr, function, data, count, completion, dependency);
    // Without a pool the group is a separate allocation that ScheduleGroup deletes after running
    // it, so it must be handed over exactly once.
    JobGroup* group = ZELTA_NEW(JobGroup, kMemJobScheduler)();
    group->m_ForEach = function;
    group->m_Data = data;
    group->m_Count = count;
    group->m_Completion = completion;
    return group;
}

JobGroupID JobQueue::ScheduleGroup(JobGroup* group, JobPriority)
{
    if (group == nullptr)
        return JobGroupID();
    if (m_Pool != nullptr)
    {
        // The fence is taken before Submit. A worker could finish the group immediately and raise
        // its generation, and a fence read after that would name the record's next use instead of
        // this work.
        const JobFence fence = m_Pool->GetFence(group);
        m_Pool->Submit(group);
        return fence;
    }
    RunJobGroupInline(*group);
    ZELTA_DELETE(group, kMemJobScheduler);
    // The work is already done, and a cleared fence says so.
    return JobGroupID();
}

void JobQueue::ScheduleMainThreadJob(JobFunc function, void* data)
{
    if (m_Pool != nullptr && !CurrentThread::IsMainThread())
    {
        m_Pool->QueueMainThreadJob(function, data);
        return;
    }
    // Nothing is queued on this path, so the job has finished when the call returns.
    function(data);
}

int JobQueue::ExecuteOneJobQueueJob()
{
    return m_Pool != nullptr && m_Pool->ExecuteOne() ? 1 : 0;
}

int JobQueue::ExecuteOneJobInMainThread()
{
    return m_Pool != nullptr && m_Pool->ExecuteOneMainThreadJob() ? 1 : 0;
}

JobQueue* CreateJobQueue(const char* name, const char* threadName, int threadCount)
{
    return ZELTA_NEW(JobQueue, kMemThread)(name, threadName, threadCount);
}

void DestroyJobQueue(JobQueue* queue)
{
    ZELTA_DELETE(queue, kMemThread);
}

void SetJobSystemWorkerCount(int workerCount)
{
    if (gJobQueue.load() != nullptr)
        WarningString("SetJobSystemWorkerCount takes effect at the next CreateJobSystem");
    // Negative counts become 0, since a JobQueue reads this value exactly when its own argument is
    // negative and needs a usable count.
    gConfiguredWorkerCount.store(workerCount < 0 ? 0 : workerCount);
}

int GetJobSystemWorkerCount()
{
    return gConfiguredWorkerCount.load();
}

void CreateJobSystem()
{
    if (gJobQueue.load() != nullptr)
    {
        ErrorString("CreateJobSystem called while a job system exists");
        return;
    }
    gJobQueue.store(CreateJobQueue("Job", "Worker Thread", -1));
}

void DestroyJobSystem()
{
    // Jobs still running may schedule more work through the queue, so it stays reachable until the
    // pool has drained.
    JobQueue* queue = gJobQueue.load();
    if (queue == nullptr)
        return;
    DestroyJobQueue(queue);
    gJobQueue.store(nullptr);
}

bool JobQueueCreated()
{
    return gJobQueue.load() != nullptr;
}

int GetJobQueueThreadCount()
{
    JobQueue* queue = gJobQueue.load();
    return queue != nullptr ? queue->GetThreadCount() : 0;
}

JobQueue* GetJobQueue()
{
    return gJobQueue.load();
}
