#pragma once
// Collects jobs and starts them together. A batch size of -1 keeps every recorded job until KickJobs
// (or the destructor); any other batch size starts each job as it is recorded.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Jobs/JobTypes.h"

class JobBatchDispatcher
{
public:
    explicit JobBatchDispatcher(JobPriority priority = kNormalJobPriority, int batchSize = -1);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* data,
                                    const JobFence& dependency);
    void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* data, unsigned count,
                                    JobFunc completion, const JobFence& dependency);
    // Runs (or, with workers, submits) every recorded job in order and empties the list.
    void KickJobs();

    size_t GetRecordedJobCount() const { return m_Jobs.size(); }

private:
    // With workers only `group` is used; inline, the job is kept as its parts.
    struct SingleThreadedJobInfo
    {
        JobFunc completion;
        void* data;
        unsigned count;
        JobForEachFunc forEach;
        JobFunc function;
        JobGroup* group;
    };

    void Record(JobFence& fence, const SingleThreadedJobInfo& info, const JobFence& dependency);

    JobPriority m_Priority;
    int m_BatchSize;
    std::vector<SingleThreadedJobInfo, stl_allocator<SingleThreadedJobInfo, kMemTempAllocId>> m_Jobs;
};

// Makes `fence` stand for all `count` fences: nothing for 0, the fence itself when all are equal,
// otherwise a job recorded on `dispatcher` that depends on the first and completes the others.
void ScheduleMultiDependencyJob(JobFence& fence, JobBatchDispatcher& dispatcher, const JobFence* fences,
                                unsigned count);
