/*
 * Runs the same fence and dependency tests with the worker count each test file chooses. The
 * fixture creates the job system for one test and destroys it afterwards. The helper jobs write
 * plain, unsynchronised data, so the results are right only if fences and dependencies order the
 * work. Tests schedule work on these records, sync the fences, and then read the records from the
 * test's own thread. The records are locals, so their jobs must have finished before the test
 * returns.
 */
#pragma once
// Job behaviour that callers rely on (fences, completion after all indices, dependencies), written once
// and instantiated for the inline job system (JobTests.cpp) and for worker threads
// (JobThreadedTests.cpp, which also runs under ThreadSanitizer). The parameter is the worker count.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Thread.h"

class JobSystemCases : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The count must be set before the system is created, which reads it. TearDown puts it
        // back to 0 so that later tests get the inline system.
        SetJobSystemWorkerCount(GetParam());
        CreateJobSystem();
    }
    void TearDown() override
    {
        DestroyJobSystem();
        SetJobSystemWorkerCount(0);
    }
    // True when there are no workers, so a scheduled job has run before the call returns.
    bool Inline() const { return GetJobQueueThreadCount() == 0; }
};

namespace JobCaseData
{
// Each index writes only its own slot; the completion reads them all, so with workers a completion
// that ran early would both miss slots and race.
struct ForEachRecord
{
    std::vector<int> visits;
    int completions = 0;
    // Starts at -1 so that a completion that did not run differs from one that saw zero visits, as
    // with a count of 0.
    int visitsSeenByCompletion = -1;
};

inline void VisitIndex(void* data, unsigned index)
{
    // A plain increment is enough because no two indices share a slot; an index run twice would
    // leave 2 there.
    static_cast<ForEachRecord*>(data)->visits[index] += 1;
}

inline void CountVisits(void* data)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    int total = 0;
    for (int v : record->visits)
        total += v;
    record->visitsSeenByCompletion = total;
    record->completions += 1;
}

struct Chain
{
    int first = 0;
    int second = 0;
    // Atomic because tests read it while a job may still be running. The two plain fields are left
    // for the fences to order.
    std::atomic<int> runs{0};
};

inline void SlowWriteFirst(void* data)
{
    // The delay gives a job that ignores its dependency time to run first and be noticed.
    Thread::Sleep(0.005);
    static_cast<Chain*>(data)->first = 1;
    static_cast<Chain*>(data)->runs++;
}

inline void WriteSecondFromFirst(void* data)
{
    Chain* chain = static_cast<Chain*>(data);
    // Gives 2 only after SlowWriteFirst has finished; run too early, it gives 1.
    chain->second = chain->first + 1;
    chain->runs++;
}
} // namespace JobCaseData

TEST_P(JobSystemCases, ForEachVisitsEveryIndexThenCallsCompletion)
{
    using namespace JobCaseData;
    // With a count of 0 no index is visited, but the completion must still run once.
    for (unsigned count : {0u, 1u, 7u, 200u})
    {
        ForEachRecord record;
        record.visits.assign(count, 0);
        JobFence fence;
        ScheduleJobForEachInternal(fence, VisitIndex, &record, count, CountVisits);
        SyncFence(fence);
        EXPECT_TRUE(fence.IsCleared());
        EXPECT_EQ(record.completions, 1) << count;
        EXPECT_EQ(record.visitsSeenByCompletion, static_cast<int>(count)) << count;
        for (int v : record.visits)
            EXPECT_EQ(v, 1);
    }
}

TEST_P(JobSystemCases, DependentJobSeesItsDependencyDone)
{
    using namespace JobCaseData;
    Chain chain;
    JobFence first, second;
    ScheduleJobInternal(first, SlowWriteFirst, &chain);
    ScheduleJobDependsInternal(second, WriteSecondFromFirst, &chain, first);
    // Only the second fence is waited for, so the first job must have finished through the
    // dependency alone.
    SyncFence(second);
    EXPECT_EQ(chain.second, 2);
    SyncFence(first);
    EXPECT_TRUE(IsFenceDone(first));

    ForEachRecord record;
    record.visits.assign(5, 0);
    Chain other;
    JobFence job, forEach;
    ScheduleJobInternal(job, SlowWriteFirst, &other);
    ScheduleJobForEachDependsInternal(forEach, VisitIndex, &record, 5, CountVisits, job);
    // Waiting for the for-each also covers the job it depends on; the later sync clears that job's
    // own fence.
    SyncFence(forEach);
    EXPECT_EQ(record.visitsSeenByCompletion, 5);
    SyncFence(job);
    EXPECT_EQ(other.first, 1);
}

TEST_P(JobSystemCases, SchedulingOnAnUnclearedFenceCompletesItFirst)
{
    using namespace JobCaseData;
    Chain chain;
    JobFence fence;
    ScheduleJobInternal(fence, SlowWriteFirst, &chain);
    // The same fence, not cleared: the first job must be done before the second is scheduled.
    ScheduleJobInternal(fence, WriteSecondFromFirst, &chain);
    // Not an exact count: with workers, the second job may have finished by now as well.
    EXPECT_GE(chain.runs.load(), 1);
    SyncFence(fence);
    EXPECT_EQ(chain.second, 2);
    EXPECT_EQ(chain.runs.load(), 2);
}

TEST_P(JobSystemCases, BatchDispatcherRunsAtKickOrAtOnce)
{
    using namespace JobCaseData;
    // -1 collects jobs until the kick. With 1 and 4 they are passed on at once, so nothing stays
    // recorded, even though two jobs do not fill a batch of 4.
    for (int batchSize : {-1, 1, 4})
    {
        ForEachRecord record;
        record.visits.assign(3, 0);
        Chain chain;
        JobFence fences[2];
        {
            JobBatchDispatcher dispatcher(kNormalJobPriority, batchSize);
            dispatcher.ScheduleJobForEachInternal(fences[0], VisitIndex, &record, 3, CountVisits, JobFence());
            dispatcher.ScheduleJobDependsInternal(fences[1], SlowWriteFirst, &chain, fences[0]);
            if (batchSize == -1)
            {
                EXPECT_EQ(dispatcher.GetRecordedJobCount(), 2u);
                // Twice as long as the job's own sleep, so a job started too early would have
                // finished and been counted.
                Thread::Sleep(0.01);
                EXPECT_EQ(chain.runs.load(), 0) << "a collecting dispatcher ran a job before the kick";
                dispatcher.KickJobs();
                EXPECT_EQ(dispatcher.GetRecordedJobCount(), 0u);
            }
            else
            {
                EXPECT_EQ(dispatcher.GetRecordedJobCount(), 0u);
                // With workers the job may or may not have finished here, so the count is certain
                // only for the inline system.
                if (Inline())
                {
                    EXPECT_EQ(chain.runs.load(), 1);
                }
            }
        }
        SyncFence(fences[1]);
        SyncFence(fences[0]);
        EXPECT_EQ(record.visitsSeenByCompletion, 3) << batchSize;
        EXPECT_EQ(chain.runs.load(), 1) << batchSize;
    }

    // The destructor kicks what was never kicked.
    Chain chain;
    JobFence fence;
    {
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJobDependsInternal(fence, SlowWriteFirst, &chain, JobFence());
    }
    SyncFence(fence);
    EXPECT_EQ(chain.runs.load(), 1);
}

TEST_P(JobSystemCases, MultiDependencyFenceStandsForAllItsFences)
{
    using namespace JobCaseData;
    Chain chains[3];
    JobFence fences[3];
    for (int i = 0; i < 3; ++i)
        ScheduleJobInternal(fences[i], SlowWriteFirst, &chains[i]);

    JobFence untouched;
    JobBatchDispatcher dispatcher;
    // With no fences to wait for, the result stays cleared and no job is made.
    ScheduleMultiDependencyJob(untouched, dispatcher, fences, 0);
    EXPECT_TRUE(untouched.IsCleared());

    JobFence same[2] = {fences[0], fences[0]};
    JobFence single;
    // Equal fences need no combining job: the result is simply that fence, and the dispatcher
    // records nothing.
    ScheduleMultiDependencyJob(single, dispatcher, same, 2);
    EXPECT_EQ(single, fences[0]);
    EXPECT_EQ(dispatcher.GetRecordedJobCount(), 0u);

    JobFence all;
    ScheduleMultiDependencyJob(all, dispatcher, fences, 3);
    // The combining job may still sit in the dispatcher, so it is kicked before the wait.
    dispatcher.KickJobs();
    SyncFence(all);
    for (const Chain& chain : chains)
        EXPECT_EQ(chain.first, 1);
    // The combined fence shows that the jobs are done but does not clear the separate fences.
    for (JobFence& fence : fences)
        SyncFence(fence);
}

TEST_P(JobSystemCases, DifferentJobsAndGroupsRunEveryEntry)
{
    using namespace JobCaseData;
    Chain chains[4];
    DifferentJob jobs[4];
    for (int i = 0; i < 4; ++i)
        jobs[i] = DifferentJob{SlowWriteFirst, &chains[i]};
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 4);
    // The table was copied: overwriting it now must not change what runs.
    for (DifferentJob& job : jobs)
        job = DifferentJob{nullptr, nullptr};
    SyncFence(fence);
    for (const Chain& chain : chains)
        EXPECT_EQ(chain.runs.load(), 1);

    ForEachRecord record;
    record.visits.assign(6, 0);
    JobQueue& queue = *GetJobQueue();
    // The queue's own interface works in two steps: the group is built first, and scheduling it
    // gives the id to wait on.
    JobGroup* group = queue.CreateJobsForEach(VisitIndex, &record, 6, CountVisits);
    JobGroupID id = queue.ScheduleGroup(group, kNormalJobPriority);
    SyncFence(id);
    EXPECT_EQ(record.visitsSeenByCompletion, 6);
    EXPECT_EQ(record.completions, 1);
}
