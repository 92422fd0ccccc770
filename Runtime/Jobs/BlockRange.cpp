/*
 * Cuts index ranges into job-sized pieces and does the index arithmetic for closing the gaps those
 * jobs leave. A job count is chosen first and ConfigureBlockRanges turns it into contiguous
 * ranges; after the jobs ran, CombineBlockRangesUnordered uses the two BlockRangeInternal helpers
 * to pull kept elements from the back. BlockRangeBalancedWorkload instead fills jobs to a fixed
 * size across group borders.
 */
#include "Runtime/Jobs/BlockRange.h"

#include "Runtime/Jobs/JobQueue.h"

int CalculateJobCountWithMinIndicesPerJob(size_t count, size_t minIndicesPerJob, int threadCount)
{
    if (threadCount <= 0)
        return 1;
    if (minIndicesPerJob == 0)
        minIndicesPerJob = 1;
    // Rounds up, so a job can get fewer than the minimum: 100 indices with a minimum of 30 make 4
    // jobs of 25.
    size_t jobs = (count + minIndicesPerJob - 1) / minIndicesPerJob;
    if (jobs > static_cast<size_t>(kMaxJobsPerSplit))
        jobs = kMaxJobsPerSplit;
    // Counts one thread besides the workers: 3 workers allow up to 8 jobs.
    const size_t threadLimit = 2 * (static_cast<size_t>(threadCount) + 1);
    if (jobs > threadLimit)
        jobs = threadLimit;
    // Callers divide by the job count; an empty range still gets one (empty) job.
    return jobs == 0 ? 1 : static_cast<int>(jobs);
}

int CalculateJobCountWithMinIndicesPerJob(size_t count, size_t minIndicesPerJob)
{
    return CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob, GetJobQueueThreadCount());
}

int ConfigureBlockRanges(BlockRange* ranges, size_t count, int jobCount)
{
    if (count == 0)
        return 0;
    if (jobCount < 1)
        jobCount = 1;
    // Rounding the size up can leave fewer ranges than jobs: 10 indices for 6 jobs give size 2 and
    // 5 ranges.
    const size_t size = (count + jobCount - 1) / jobCount;
    const size_t rangeCount = (count + size - 1) / size;
    for (size_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].startIndex = i * size;
        // The last range takes the remainder: 10 indices for 4 jobs are cut into 3, 3, 3 and 1.
        ranges[i].rangeSize = i + 1 < rangeCount ? size : count - i * size;
        ranges[i].rangesTotal = rangeCount;
    }
    return static_cast<int>(rangeCount);
}

int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, size_t count, size_t minIndicesPerJob)
{
    return ConfigureBlockRanges(ranges, count,
                                CalculateJobCountWithMinIndicesPerJob(count, minIndicesPerJob));
}

BlockRangeBalancedWorkload::BlockRangeBalancedWorkload(size_t targetSize)
    : m_TargetSize(targetSize == 0 ? 1 : targetSize)
{
}

void BlockRangeBalancedWorkload::AddGroupToWorkload(int group, size_t count)
{
    size_t start = 0;
    while (start < count)
    {
        // A job is opened only when there are elements to put in it. With a target of 4, groups of
        // 6 and 3 become pieces of 4 (job 0), 2 and 2 (job 1) and 1 (job 2).
        if (m_JobCount == 0 || m_FilledInCurrentJob == m_TargetSize)
        {
            ++m_JobCount;
            m_FilledInCurrentJob = 0;
        }
        const size_t room = m_TargetSize - m_FilledInCurrentJob;
        const size_t take = count - start < room ? count - start : room;
        m_Pieces.push_back(Piece{group, start, take, m_JobCount - 1});
        m_FilledInCurrentJob += take;
        start += take;
    }
}

bool BlockRangeInternal::PopLastNodeIndex(const BlockRange* ranges, size_t* keptCounts, int currentRange,
                                          int& lastRange, size_t& nodeIndex)
{
    for (; lastRange > currentRange; --lastRange)
    {
        // A reported count above the range's size is taken as the whole range.
        if (keptCounts[lastRange] > ranges[lastRange].rangeSize)
            keptCounts[lastRange] = ranges[lastRange].rangeSize;
        if (keptCounts[lastRange] != 0)
            break;
    }
    if (lastRange <= currentRange)
        return false;
    size_t& kept = keptCounts[lastRange];
    // Lowering the count both names the last kept element and gives it up, so its old slot no
    // longer adds to the combined size.
    --kept;
    nodeIndex = ranges[lastRange].startIndex + kept;
    return true;
}

size_t BlockRangeInternal::GetSizeFromLastBlockRange(const BlockRange* ranges, const size_t* keptCounts,
                                                     int rangeCount)
{
    for (int i = rangeCount - 1; i >= 0; --i)
    {
        if (keptCounts[i] != 0)
        {
            const size_t kept = keptCounts[i] < ranges[i].rangeSize ? keptCounts[i] : ranges[i].rangeSize;
            return ranges[i].startIndex + kept;
        }
    }
    return 0;
}
