// The job behaviour against real worker threads, so that ThreadSanitizer sees callers that skip a fence.
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Tests/Runtime/Jobs/JobSystemCases.h"

// One worker leaves little room for jobs to overlap, while three let dependent jobs really run
// side by side.
INSTANTIATE_TEST_SUITE_P(Workers, JobSystemCases, ::testing::Values(1, 3));

namespace
{
constexpr unsigned kStressWidth = 64;

// Shared by the main thread and the workers without locks or atomics, so the order of access rests
// on the fences alone. The produced values are replaced in each round, while the consumed ones add
// up.
struct Stage
{
    std::vector<int> produced = std::vector<int>(kStressWidth, 0);
    std::vector<int> consumed = std::vector<int>(kStressWidth, 0);
    int round = 0;
    int completionTotal = 0;
};

void Produce(void* data, unsigned index)
{
    Stage* stage = static_cast<Stage*>(data);
    // The index stays below 64, so the thousands give the round: a value left from the round
    // before is off by exactly 1000.
    stage->produced[index] = stage->round * 1000 + static_cast<int>(index);
}

void Consume(void* data, unsigned index)
{
    Stage* stage = static_cast<Stage*>(data);
    stage->consumed[index] += stage->produced[index];
}

void SumConsumed(void* data)
{
    Stage* stage = static_cast<Stage*>(data);
    int total = 0;
    for (int v : stage->consumed)
        total += v;
    // Reads slots written by many jobs, so it must run after the last consumer.
    stage->completionTotal = total;
}
} // namespace

class JobWorkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As in the shared fixture, the count comes before creation and goes back to 0 afterwards.
        SetJobSystemWorkerCount(3);
        CreateJobSystem();
    }
    void TearDown() override
    {
        DestroyJobSystem();
        SetJobSystemWorkerCount(0);
    }
};

TEST_F(JobWorkers, ReportsItsThreadsAndSplitsWorkForThem)
{
    EXPECT_EQ(GetJobQueueThreadCount(), 3);
    // The thread count now comes from the running system: three workers allow 8 jobs. A minimum of
    // 0 gives the same split as 1.
    EXPECT_EQ(CalculateJobCountWithMinIndicesPerJob(1000, 1), 8);
    EXPECT_EQ(CalculateJobCountWithMinIndicesPerJob(1000, 0), 8);
}

// Without the dependency the consumers would read `produced` while producers write it, and the main
// thread would read `consumed` while consumers write it; ThreadSanitizer reports either.
TEST_F(JobWorkers, ChainedForEachStressNeedsOnlyItsFences)
{
    Stage stage;
    int expectedTotal = 0;
    for (int round = 1; round <= 200; ++round)
    {
        // A plain write, allowed because both fences of the previous round were synced and no job
        // is reading it.
        stage.round = round;
        JobFence produced, consumed;
        ScheduleJobForEachInternal(produced, Produce, &stage, kStressWidth, nullptr);
        ScheduleJobForEachDependsInternal(consumed, Consume, &stage, kStressWidth, SumConsumed, produced);
        SyncFence(consumed);
        SyncFence(produced);
        // A round adds 64000 * round + 2016. After 200 rounds the total is 1,286,803,200, which
        // fits in an int; more than 258 rounds would overflow it.
        for (unsigned i = 0; i < kStressWidth; ++i)
            expectedTotal += round * 1000 + static_cast<int>(i);
        // Stopping here is possible because both fences are already synced, so no job still uses
        // the local stage.
        ASSERT_EQ(stage.completionTotal, expectedTotal) << "round " << round;
    }
}

TEST_F(JobWorkers, WaitingThreadsRunQueuedJobsSoNestedWaitsFinish)
{
    // Many more jobs that each wait on another job than there are workers.
    struct Nested
    {
        int value = 0;
    };
    static Nested s_Results[32];
    for (Nested& n : s_Results)
        n.value = 0;
    // There are 32 outer jobs for three workers. If a wait merely blocked, three outer jobs could
    // hold all the workers while their inner jobs stayed queued.
    JobFence fences[32];
    for (int i = 0; i < 32; ++i)
    {
        ScheduleJobInternal(
            fences[i],
            [](void* data)
            {
                Nested* n = static_cast<Nested*>(data);
                JobFence inner;
                ScheduleJobInternal(
                    inner, [](void* d) { static_cast<Nested*>(d)->value += 1; }, n);
                // The wait also orders the two plain additions to the same value: 1 from the inner
                // job, then 10, giving 11.
                SyncFence(inner);
                n->value += 10;
            },
            &s_Results[i]);
    }
    for (JobFence& fence : fences)
        SyncFence(fence);
    for (const Nested& n : s_Results)
        EXPECT_EQ(n.value, 11);
}

TEST_F(JobWorkers, MainThreadJobFromAWorkerWaitsForTheMainThread)
{
    struct Shared
    {
        std::atomic<bool> ranOnMain{false};
        std::atomic<int> runs{0};
    };
    static Shared s_Shared;
    // Cleared because the static outlives the test and may hold the count of an earlier run.
    s_Shared.runs = 0;
    JobFence fence;
    ScheduleJobInternal(
        fence,
        [](void*)
        {
            GetJobQueue()->ScheduleMainThreadJob(
                [](void*)
                {
                    // Written before the counter, so a reader that sees the count of 1 also sees
                    // where the job ran.
                    s_Shared.ranOnMain = CurrentThread::IsMainThread();
                    s_Shared.runs++;
                },
                nullptr);
        },
        nullptr);
    SyncFence(fence);
    // Run at once when the main thread itself ran the job while waiting; otherwise queued by the job
    // before its fence completed, and never run on the worker.
    if (s_Shared.runs.load() == 0)
    {
        EXPECT_EQ(GetJobQueue()->ExecuteOneJobInMainThread(), 1);
    }
    EXPECT_EQ(s_Shared.runs.load(), 1);
    EXPECT_TRUE(s_Shared.ranOnMain);
    // The job must have been taken off the queue, whichever way it was run.
    EXPECT_EQ(GetJobQueue()->ExecuteOneJobInMainThread(), 0);
}

TEST_F(JobWorkers, SyncingARecordedJobBeforeTheKickRunsIt)
{
    struct Shared
    {
        int value = 0;
    } shared;
    JobFence fence;
    JobBatchDispatcher dispatcher;
    dispatcher.ScheduleJobDependsInternal(
        fence, [](void* d) { static_cast<Shared*>(d)->value = 7; }, &shared, JobFence());
    // The dispatcher is still holding the job, so the fence is set but cannot be done.
    EXPECT_FALSE(IsFenceDone(fence));
    // No kick has happened yet, so the wait itself has to get the recorded job run, or it would
    // not end.
    SyncFence(fence);
    EXPECT_EQ(shared.value, 7);
    // The kick comes after its recorded job has finished, an order the dispatcher has to accept.
    dispatcher.KickJobs();
}
