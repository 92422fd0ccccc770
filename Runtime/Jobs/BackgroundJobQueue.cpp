/*
 * Runs plain jobs at once on the calling thread, and parks main-thread jobs in a mutex-guarded
 * list until ExecuteMainThreadJobs drains it.
 */
#include "Runtime/Jobs/BackgroundJobQueue.h"

BackgroundJobQueue::BackgroundJobQueue() : m_Initialized(true) {}

void BackgroundJobQueue::ScheduleJob(JobFunc function, void* data)
{
    if (m_Initialized)
        function(data);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc function, void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    m_MainThreadJobs.push_back(Job{function, data});
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    JobList jobs;
    {
        Mutex::AutoLock lock(m_Mutex);
        // The swap leaves the member list empty, so jobs queued while this batch runs land in the
        // next one.
        jobs.swap(m_MainThreadJobs);
    }
    // Outside the lock, so that a job may queue the next one without deadlock.
    for (const Job& job : jobs)
        job.function(job.data);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    static BackgroundJobQueue s_Queue;
    return s_Queue;
}
