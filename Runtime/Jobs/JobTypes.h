#pragma once
// The vocabulary of the job interface: job functions, priorities and fences.
#include <cstdint>

typedef void (*JobFunc)(void* data);
typedef void (*JobForEachFunc)(void* data, unsigned index);

enum JobPriority
{
    kNormalJobPriority = 0,
    kHighJobPriority = 1,
};

// Handle of scheduled work. A fence whose first word is 0 is complete ("cleared"). With worker
// threads the words name the work's group and the generation it was scheduled in; a later
// generation means the work is done, so a fence stays valid however often it is copied.
struct JobFence
{
    uintptr_t m_Group = 0;
    uintptr_t m_Generation = 0;

    bool IsCleared() const { return m_Group == 0; }
    bool operator==(const JobFence& other) const = default;
};

inline void ClearFenceWithoutSync(JobFence& fence)
{
    fence = JobFence();
}

// The identifier JobQueue::ScheduleGroup returns: a fence.
typedef JobFence JobGroupID;

// One entry of ScheduleDifferentJobsConcurrent.
struct DifferentJob
{
    JobFunc function;
    void* data;
};

// Job sets group for-each jobs for platforms that track them; here they carry no state.
struct JobSetId
{
    int m_Value = 0;
};

// A group of jobs recorded by JobQueue::CreateJobsForEach and handed back to JobQueue::ScheduleGroup.
struct JobGroup;
