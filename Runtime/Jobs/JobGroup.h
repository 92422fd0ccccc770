#pragma once
// One unit of scheduled work: a single job, or a for-each job over `count` indices with an optional
// completion. With worker threads the records are pooled and never freed while the pool lives, so a
// fence naming one can always be checked against its generation.
#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"

struct JobGroup
{
    JobFunc m_Function = nullptr;
    JobForEachFunc m_ForEach = nullptr;
    void* m_Data = nullptr;
    unsigned m_Count = 0;
    JobFunc m_Completion = nullptr;
    JobFence m_Dependency;
    // A copy the group owns (the job table of ScheduleDifferentJobsConcurrent), freed when it is done.
    void* m_OwnedBlock = nullptr;

    // Worker-pool bookkeeping.
    std::atomic<unsigned> m_NextIndex{0};
    std::atomic<int> m_SlotsLeft{0};
    std::atomic<uintptr_t> m_Generation{1};
    bool m_Submitted = false;
    JobGroup* m_FirstDependent = nullptr;
    JobGroup* m_NextDependent = nullptr;
    JobGroup* m_NextFree = nullptr;
};

// Runs the group's work on the calling thread: the job, or every index in order, then the completion.
inline void RunJobGroupInline(const JobGroup& group)
{
    if (group.m_Function != nullptr)
        group.m_Function(group.m_Data);
    if (group.m_ForEach != nullptr)
    {
        for (unsigned i = 0; i < group.m_Count; ++i)
            group.m_ForEach(group.m_Data, i);
    }
    if (group.m_Completion != nullptr)
        group.m_Completion(group.m_Data);
}
