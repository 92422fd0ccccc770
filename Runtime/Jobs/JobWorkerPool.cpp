/*
 * Runs job groups on worker threads and on the threads that wait for them. CreateGroup takes a
 * record from the free list, Submit queues it once its dependency is done, and Execute works on
 * it; the last taker calls Finish, which raises the generation, recycles the record and queues the
 * dependents. Fences compare generations, so records are deleted only with the pool. m_Lock guards
 * the queues, the free list, the dependent links and the outstanding count, and m_Changed wakes
 * sleeping threads when any of this moves on.
 */
#include "Runtime/Jobs/JobWorkerPool.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

JobWorkerPool::JobWorkerPool(int workerCount, const char* threadName)
{
    for (int i = 0; i < workerCount; ++i)
    {
        Thread* worker = ZELTA_NEW(Thread, kMemThread)();
        worker->SetName(threadName);
        if (!worker->Run(WorkerMain, this))
        {
            // Waiting threads run queued work themselves, so fewer workers only cost speed.
            ZELTA_DELETE(worker, kMemThread);
            break;
        }
        m_Workers.push_back(worker);
    }
}

JobWorkerPool::~JobWorkerPool()
{
    m_Lock.Lock();
    // m_Outstanding also counts groups held back by a dependency, so an empty ready queue does not
    // yet mean that the work is over. This thread helps to run what is left.
    while (m_Outstanding > 0)
    {
        if (!RunReadyLocked())
            m_Changed.Wait(m_Lock);
    }
    // Set under the lock, so that a worker cannot find it false and then miss the wake-up before
    // it sleeps.
    m_Quit = true;
    m_Changed.NotifyAll();
    m_Lock.Unlock();

    for (Thread* worker : m_Workers)
    {
        worker->WaitForExit(true);
        ZELTA_DELETE(worker, kMemThread);
    }
    // Leftover main-thread jobs run here, on the destroying thread, after the workers have exited.
    while (ExecuteOneMainThreadJob())
    {
    }
    for (JobGroup* group : m_AllGroups)
    {
        // Finish clears this pointer, so it is set only for groups that were created but never
        // finished.
        if (group->m_OwnedBlock != nullptr)
            ZELTA_FREE(kMemJobScheduler, group->m_OwnedBlock);
        ZELTA_DELETE(group, kMemJobScheduler);
    }
}

JobGroup* JobWorkerPool::CreateGroup(JobFunc function, JobForEachFunc forEach, void* data, unsigned count,
                                     JobFunc completion, const JobFence& dependency, void* ownedBlock)
{
    JobGroup* group;
    {
        Mutex::AutoLock lock(m_Lock);
        group = m_FreeGroups;
        if (group != nullptr)
            m_FreeGroups = group->m_NextFree;
        else
        {
            group = ZELTA_NEW(JobGroup, kMemJobScheduler)();
            m_AllGroups.push_back(group);
        }
    }
    // The record is off the free list, so it can be filled without the lock. The generation is
    // left alone: Finish has already moved it on, which keeps fences of earlier uses complete.
    group->m_Function = function;
    group->m_ForEach = forEach;
    group->m_Data = data;
    group->m_Count = count;
    group->m_Completion = completion;
    group->m_Dependency = dependency;
    group->m_OwnedBlock = ownedBlock;
    group->m_NextIndex.store(0, std::memory_order_relaxed);
    // A for-each job is offered to every worker and to the scheduler; each taker claims indices.
    int slots = 1;
    if (forEach != nullptr && count > 1)
    {
        const unsigned takers = static_cast<unsigned>(m_Workers.size()) + 1;
        // With 3 workers, 10 indices give 4 slots and 2 indices give 2. A count of 0 keeps the
        // single slot, so the completion still runs.
        slots = static_cast<int>(count < takers ? count : takers);
    }
    group->m_SlotsLeft.store(slots, std::memory_order_relaxed);
    group->m_Submitted = false;
    group->m_FirstDependent = nullptr;
    group->m_NextDependent = nullptr;
    group->m_NextFree = nullptr;
    return group;
}

JobFence JobWorkerPool::GetFence(const JobGroup* group) const
{
    JobFence fence;
    fence.m_Group = reinterpret_cast<uintptr_t>(group);
    fence.m_Generation = group->m_Generation.load(std::memory_order_acquire);
    return fence;
}

bool JobWorkerPool::IsDone(const JobFence& fence) const
{
    if (fence.IsCleared())
        return true;
    const JobGroup* group = reinterpret_cast<const JobGroup*>(fence.m_Group);
    // The acquire load pairs with the increment in Finish, so a caller that sees the new
    // generation also sees what the job wrote.
    return group->m_Generation.load(std::memory_order_acquire) != fence.m_Generation;
}

void JobWorkerPool::Submit(JobGroup* group)
{
    Mutex::AutoLock lock(m_Lock);
    SubmitLocked(group);
}

void JobWorkerPool::SubmitLocked(JobGroup* group)
{
    // A group can arrive from Submit, from Wait and as the dependency of another group; the flag
    // keeps a pending one from being counted and queued twice.
    if (group->m_Submitted)
        return;
    group->m_Submitted = true;
    ++m_Outstanding;
    // Finish raises the generation under the same lock, so the dependency cannot complete between
    // this check and the linking below.
    if (!IsDone(group->m_Dependency))
    {
        JobGroup* dependency = reinterpret_cast<JobGroup*>(group->m_Dependency.m_Group);
        // A dependency that was only recorded would otherwise never start, and this group would be
        // held back forever.
        SubmitLocked(dependency);
        group->m_NextDependent = dependency->m_FirstDependent;
        dependency->m_FirstDependent = group;
        return;
    }
    EnqueueLocked(group);
}

void JobWorkerPool::EnqueueLocked(JobGroup* group)
{
    const int slots = group->m_SlotsLeft.load(std::memory_order_relaxed);
    // Each Execute call gives up one slot, so there must be one entry per slot; with fewer,
    // m_SlotsLeft would never reach 0 and the group would not finish.
    for (int i = 0; i < slots; ++i)
        m_Ready.push_back(group);
    m_Changed.NotifyAll();
}

void JobWorkerPool::Execute(JobGroup* group)
{
    if (group->m_Function != nullptr)
        group->m_Function(group->m_Data);
    if (group->m_ForEach != nullptr)
    {
        for (;;)
        {
            // Every taker stops by claiming one index past the end, so 10 indices shared by 4
            // takers leave the counter at 14.
            const unsigned index = group->m_NextIndex.fetch_add(1, std::memory_order_relaxed);
            if (index >= group->m_Count)
                break;
            group->m_ForEach(group->m_Data, index);
        }
    }
    // The last taker to finish sees every other taker's indices done (the decrements form one
    // release sequence), so the completion runs after all indices.
    if (group->m_SlotsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (group->m_Completion != nullptr)
            group->m_Completion(group->m_Data);
        Finish(group);
    }
}

void JobWorkerPool::Finish(JobGroup* group)
{
    // Released before the record goes back to the free list, where CreateGroup could reuse it and
    // store a new block.
    void* ownedBlock = group->m_OwnedBlock;
    group->m_OwnedBlock = nullptr;
    if (ownedBlock != nullptr)
        ZELTA_FREE(kMemJobScheduler, ownedBlock);

    Mutex::AutoLock lock(m_Lock);
    JobGroup* dependent = group->m_FirstDependent;
    group->m_FirstDependent = nullptr;
    // From here on, fences of this use count as done. Because m_Lock is held, a thread in Wait
    // cannot miss the change between its check and its sleep.
    group->m_Generation.fetch_add(1, std::memory_order_acq_rel);
    group->m_NextFree = m_FreeGroups;
    m_FreeGroups = group;
    --m_Outstanding;
    while (dependent != nullptr)
    {
        JobGroup* next = dependent->m_NextDependent;
        dependent->m_NextDependent = nullptr;
        EnqueueLocked(dependent);
        dependent = next;
    }
    // Needed even when no dependent was queued, since threads in Wait and in the destructor sleep
    // on the same condition.
    m_Changed.NotifyAll();
}

void JobWorkerPool::Wait(const JobFence& fence)
{
    if (IsDone(fence))
        return;
    JobGroup* group = reinterpret_cast<JobGroup*>(fence.m_Group);
    m_Lock.Lock();
    while (group->m_Generation.load(std::memory_order_acquire) == fence.m_Generation)
    {
        // The group may only have been recorded so far, for instance by a dispatcher that has not
        // been kicked; waiting has to start it.
        if (!group->m_Submitted)
            SubmitLocked(group);
        // Runs whatever is ready, not just this group, so a job can wait for another job even when
        // every worker is busy.
        if (!RunReadyLocked())
            m_Changed.Wait(m_Lock);
    }
    m_Lock.Unlock();
}

bool JobWorkerPool::ExecuteOne()
{
    JobGroup* work;
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_Ready.empty())
            return false;
        work = m_Ready.front();
        m_Ready.pop_front();
    }
    // One entry is one slot, so for a for-each group other takers may still be working when this
    // returns.
    Execute(work);
    return true;
}

void JobWorkerPool::QueueMainThreadJob(JobFunc function, void* data)
{
    Mutex::AutoLock lock(m_Lock);
    m_MainThreadJobs.push_back(MainThreadJob{function, data});
}

bool JobWorkerPool::ExecuteOneMainThreadJob()
{
    MainThreadJob job;
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_MainThreadJobs.empty())
            return false;
        job = m_MainThreadJobs.front();
        m_MainThreadJobs.pop_front();
    }
    job.function(job.data);
    return true;
}

// Called and left with m_Lock held, but the lock is released while the job runs. After a true
// result callers must check their condition again.
bool JobWorkerPool::RunReadyLocked()
{
    if (m_Ready.empty())
        return false;
    JobGroup* work = m_Ready.front();
    m_Ready.pop_front();
    // Jobs may schedule and wait on other jobs, so the lock is not held while one runs.
    m_Lock.Unlock();
    Execute(work);
    m_Lock.Lock();
    return true;
}

void* JobWorkerPool::WorkerMain(void* pool)
{
    static_cast<JobWorkerPool*>(pool)->WorkerLoop();
    return nullptr;
}

void JobWorkerPool::WorkerLoop()
{
    m_Lock.Lock();
    for (;;)
    {
        if (RunReadyLocked())
            continue;
        // Looked at only when nothing is ready, so a worker empties the queue before it exits.
        if (m_Quit)
            break;
        m_Changed.Wait(m_Lock);
    }
    m_Lock.Unlock();
}
