#pragma once
// Lets background work hand callbacks to the main thread: ScheduleMainThreadJob may be called from any
// thread, and the player loop runs the collected jobs with ExecuteMainThreadJobs.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Mutex.h"

class BackgroundJobQueue
{
public:
    BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // Runs function(data) at once.
    void ScheduleJob(JobFunc function, void* data);
    void ScheduleMainThreadJob(JobFunc function, void* data);
    // Runs the jobs queued so far, in order. Jobs they queue wait for the next call.
    void ExecuteMainThreadJobs();

private:
    struct Job
    {
        JobFunc function;
        void* data;
    };
    typedef std::vector<Job, stl_allocator<Job, kMemJobSchedulerId>> JobList;

    bool m_Initialized = false;
    Mutex m_Mutex;
    JobList m_MainThreadJobs;
};

// The one instance, created at first use.
BackgroundJobQueue& GetBackgroundJobQueue();
