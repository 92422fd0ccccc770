#pragma once
// The job system object. By default it has no workers and every job runs on the thread that
// schedules it; SetJobSystemWorkerCount before CreateJobSystem selects real worker threads instead,
// behind the same interface.
#include "Runtime/Jobs/JobTypes.h"

class JobWorkerPool;

class JobQueue
{
public:
    // threadCount below 0 takes the configured worker count (SetJobSystemWorkerCount); 0 is inline.
    JobQueue(const char* name, const char* threadName, int threadCount);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    const char* GetName() const { return m_Name; }
    int GetThreadCount() const;
    // Null when jobs run inline.
    JobWorkerPool* GetWorkerPool() const { return m_Pool; }

    // Records a for-each group that runs when it is handed to ScheduleGroup.
    JobGroup* CreateJobsForEach(JobForEachFunc function, void* data, unsigned count, JobFunc completion,
                                const JobFence& dependency = JobFence());
    JobGroupID ScheduleGroup(JobGroup* group, JobPriority priority = kNormalJobPriority);
    // Runs at once on the main thread; from another thread (only possible with workers) it waits for
    // ExecuteOneJobInMainThread.
    void ScheduleMainThreadJob(JobFunc function, void* data);
    // Each runs one waiting job and returns 1, or returns 0 when there is none (always 0 inline).
    int ExecuteOneJobQueueJob();
    int ExecuteOneJobInMainThread();

private:
    const char* m_Name;
    JobWorkerPool* m_Pool = nullptr;
};

JobQueue* CreateJobQueue(const char* name, const char* threadName, int threadCount);
void DestroyJobQueue(JobQueue* queue);

// Worker threads for the next CreateJobSystem (0, the default, runs every job inline).
void SetJobSystemWorkerCount(int workerCount);
int GetJobSystemWorkerCount();

void CreateJobSystem();
void DestroyJobSystem();
bool JobQueueCreated();
// The job system's worker count: 0 when jobs run inline or no job system exists.
int GetJobQueueThreadCount();
// The job system; null before CreateJobSystem.
JobQueue* GetJobQueue();
