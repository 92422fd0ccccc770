/*
 * Tests the job system without worker threads, the arithmetic that splits work into ranges, and
 * the background queue's main-thread jobs. The shared cases run here with zero workers. The
 * splitting tests are tables of inputs and expected ranges: a job count is chosen from the element
 * and thread counts, ranges are cut from it, and the kept elements of the ranges are then packed
 * together. Jobs are captureless lambdas passed as function pointers, so their data comes through
 * the argument or a static.
 */
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Tests/Runtime/Jobs/JobSystemCases.h"

INSTANTIATE_TEST_SUITE_P(Inline, JobSystemCases, ::testing::Values(0));

TEST(JobSystem, InlineSystemHasNoThreadsAndRunsJobsBeforeReturning)
{
    // Relies on earlier tests having destroyed their job system.
    EXPECT_FALSE(JobQueueCreated());
    CreateJobSystem();
    EXPECT_TRUE(JobQueueCreated());
    EXPECT_EQ(GetJobQueueThreadCount(), 0);
    // A thousand indices could be split, but without threads one job is enough.
    EXPECT_EQ(CalculateJobCountWithMinIndicesPerJob(1000, 1), 1);

    std::vector<int> order;
    DifferentJob jobs[3];
    // The lambda below cannot capture the local vector and still become a function pointer, so it
    // reaches it through this static.
    static std::vector<int>* s_Order;
    s_Order = &order;
    int values[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
        jobs[i] = DifferentJob{[](void* data) { s_Order->push_back(*static_cast<int*>(data)); }, &values[i]};
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 3);
    // No sync was needed: the jobs ran during scheduling, in table order.
    EXPECT_TRUE(fence.IsCleared());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    int calls = 0;
    GetJobQueue()->ScheduleMainThreadJob([](void* data) { ++*static_cast<int*>(data); }, &calls);
    EXPECT_EQ(calls, 1);
    // The job above ran at once, so neither queue has anything left to run.
    EXPECT_EQ(GetJobQueue()->ExecuteOneJobQueueJob(), 0);
    EXPECT_EQ(GetJobQueue()->ExecuteOneJobInMainThread(), 0);
    JobSetId set = BeginJobSet();
    EndJobSet(set);
    DestroyJobSystem();
    EXPECT_FALSE(JobQueueCreated());
}

TEST(BlockRange, JobCountFromMinimumIndicesPerJob)
{
    struct Case
    {
        size_t count, minIndices;
        int threads, expected;
    };
    const Case cases[] = {
        {100, 10, 0, 1},   {100, 10, 3, 8}, {100, 10, 15, 10},
        {1000, 1, 15, 16}, {5, 10, 3, 1},   {0, 10, 3, 1}, // nothing to split still makes one job
        {10, 0, 3, 8},                                     // a minimum of 0 would divide by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateJobCountWithMinIndicesPerJob(c.count, c.minIndices, c.threads), c.expected)
            << c.count << "/" << c.minIndices << " threads " << c.threads;
}

TEST(BlockRange, ConfigureSplitsIntoEqualRangesWithTheRemainderLast)
{
    struct Case
    {
        size_t count;
        int jobs;
        std::vector<std::pair<size_t, size_t>> expected;
    };
    const Case cases[] = {
        {10, 1, {{0, 10}}},
        {10, 3, {{0, 4}, {4, 4}, {8, 2}}},
        {10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {3, 8, {{0, 1}, {1, 1}, {2, 1}}},
        {0, 3, {}},         // no elements, no ranges (and no division by zero)
        {10, 0, {{0, 10}}}, // a job count of 0 counts as 1
    };
    for (const Case& c : cases)
    {
        BlockRange ranges[16] = {};
        const int made = ConfigureBlockRanges(ranges, c.count, c.jobs);
        ASSERT_EQ(made, static_cast<int>(c.expected.size())) << c.count << " for " << c.jobs;
        for (int i = 0; i < made; ++i)
        {
            EXPECT_EQ(ranges[i].startIndex, c.expected[i].first);
            EXPECT_EQ(ranges[i].rangeSize, c.expected[i].second);
            // Each range carries the number of ranges made, which can be lower than the requested
            // job count.
            EXPECT_EQ(ranges[i].rangesTotal, static_cast<size_t>(made));
        }
    }
    BlockRange ranges[kMaxJobsPerSplit];
    // A minimum of 0 is accepted here too, and with no job system running the ten elements stay in
    // one range.
    EXPECT_EQ(ConfigureBlockRangesWithMinIndicesPerJob(ranges, 10, 0), 1);
}

TEST(BlockRange, BalancedWorkloadFillsJobsGroupByGroup)
{
    // Each job takes up to 4 elements. The groups of 3, 6, 0 and 1 add up to 10, which fills jobs
    // of 4, 4 and 2.
    BlockRangeBalancedWorkload workload(4);
    workload.AddGroupToWorkload(0, 3);
    workload.AddGroupToWorkload(1, 6);
    workload.AddGroupToWorkload(2, 0);
    workload.AddGroupToWorkload(3, 1);
    ASSERT_EQ(workload.GetJobCount(), 3);
    struct Expected
    {
        int group;
        size_t start, count;
        int job;
    };
    // Group 1 is cut into three: one element tops up job 0, four fill job 1, and the last starts
    // job 2, which also takes group 3. The empty group 2 makes no piece.
    const Expected expected[] = {{0, 0, 3, 0}, {1, 0, 1, 0}, {1, 1, 4, 1}, {1, 5, 1, 2}, {3, 0, 1, 2}};
    ASSERT_EQ(workload.GetPieceCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const BlockRangeBalancedWorkload::Piece& piece = workload.GetPiece(i);
        EXPECT_EQ(piece.group, expected[i].group) << i;
        EXPECT_EQ(piece.startIndex, expected[i].start) << i;
        EXPECT_EQ(piece.count, expected[i].count) << i;
        EXPECT_EQ(piece.job, expected[i].job) << i;
    }
}

TEST(BlockRange, UnorderedCombinationKeepsExactlyTheKeptElements)
{
    struct Case
    {
        std::vector<size_t> kept;
    };
    // Ranges of 10 elements for 3 jobs: (0,4), (4,4), (8,2).
    const Case cases[] = {
        {{2, 4, 1}}, {{0, 0, 0}}, {{4, 0, 0}}, {{0, 3, 2}},
        {{4, 4, 2}}, {{1, 0, 2}}, {{9, 0, 1}}}; // a count above its range is taken as the whole range
    for (const Case& c : cases)
    {
        BlockRange ranges[3];
        ASSERT_EQ(ConfigureBlockRanges(ranges, 10, 3), 3);
        // -1 marks dropped elements, so one left in the packed part shows up in the comparison.
        std::vector<int> elements(10, -1);
        std::vector<int> keptValues;
        size_t kept[3];
        for (int r = 0; r < 3; ++r)
        {
            // The test data must stay inside its range, so the count is limited here.
            kept[r] = std::min(c.kept[r], ranges[r].rangeSize);
            for (size_t k = 0; k < kept[r]; ++k)
            {
                // Values differ between ranges and positions, so a lost or doubled element changes
                // the result.
                const int value = 100 * r + static_cast<int>(k);
                elements[ranges[r].startIndex + k] = value;
                keptValues.push_back(value);
            }
            // The unlimited count is passed on, so the function has to limit it itself: {9, 0, 1}
            // keeps 4 + 0 + 1 = 5 elements.
            kept[r] = c.kept[r];
        }
        const size_t size = CombineBlockRangesUnordered(elements.data(), ranges, kept, 3);
        ASSERT_EQ(size, keptValues.size());
        std::vector<int> combined(elements.begin(), elements.begin() + size);
        // Packing may move elements from later ranges into gaps, so both sides are sorted before
        // comparing.
        std::sort(combined.begin(), combined.end());
        std::sort(keptValues.begin(), keptValues.end());
        EXPECT_EQ(combined, keptValues);
    }
}

TEST(BackgroundJobQueue, MainThreadJobQueuedByAMainThreadJobRunsNextTime)
{
    struct Record
    {
        int first = 0;
        int second = 0;
    };
    static Record s_Record;
    // The static keeps its values when the test is repeated in one process, so it is reset.
    s_Record = Record();
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    queue.ScheduleMainThreadJob(
        [](void*)
        {
            ++s_Record.first;
            GetBackgroundJobQueue().ScheduleMainThreadJob([](void*) { ++s_Record.second; }, nullptr);
        },
        nullptr);
    EXPECT_EQ(s_Record.first, 0);
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(s_Record.first, 1);
    // A pass runs just the jobs queued before it began. Otherwise a job that queues itself again
    // would keep the pass from ending.
    EXPECT_EQ(s_Record.second, 0);
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(s_Record.second, 1);
    // A third pass shows that finished jobs were removed.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(s_Record.first, 1);
    EXPECT_EQ(s_Record.second, 1);

    int direct = 0;
    queue.ScheduleJob([](void* data) { ++*static_cast<int*>(data); }, &direct);
    // The job has already run when ScheduleJob returns, so no wait is needed.
    EXPECT_EQ(direct, 1);
}
