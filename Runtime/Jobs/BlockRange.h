#pragma once
// Splitting an index range among jobs, and putting back together the elements that range jobs kept.
#include <cstddef>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"

struct BlockRange
{
    size_t startIndex;
    size_t rangeSize;
    size_t rangesTotal;
};

inline constexpr int kMaxJobsPerSplit = 16;

// How many jobs to cut `count` indices into: 1 without workers; otherwise ceil(count / minIndicesPerJob),
// at most 16 and at most 2 * (threadCount + 1), and at least 1 (a minimum of 0 counts as 1).
int CalculateJobCountWithMinIndicesPerJob(size_t count, size_t minIndicesPerJob, int threadCount);
int CalculateJobCountWithMinIndicesPerJob(size_t count, size_t minIndicesPerJob);

// Fills `ranges` (room for jobCount entries) and returns how many ranges were made: ceil(count / size)
// with size = ceil(count / jobCount). A count of 0 makes no ranges; a job count below 1 counts as 1.
int ConfigureBlockRanges(BlockRange* ranges, size_t count, int jobCount);
// ConfigureBlockRanges with the job count of CalculateJobCountWithMinIndicesPerJob; `ranges` has room
// for kMaxJobsPerSplit entries.
int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, size_t count, size_t minIndicesPerJob);

// Several groups of work cut into jobs of about the same number of elements; a job may take the end
// of one group and the start of the next.
class BlockRangeBalancedWorkload
{
public:
    struct Piece
    {
        int group;
        size_t startIndex;
        size_t count;
        int job;
    };

    // `targetSize` elements per job (0 counts as 1).
    explicit BlockRangeBalancedWorkload(size_t targetSize);

    void AddGroupToWorkload(int group, size_t count);

    int GetJobCount() const { return m_JobCount; }
    size_t GetPieceCount() const { return m_Pieces.size(); }
    const Piece& GetPiece(size_t index) const { return m_Pieces[index]; }
    size_t GetTargetSize() const { return m_TargetSize; }

private:
    size_t m_TargetSize;
    size_t m_FilledInCurrentJob = 0;
    int m_JobCount = 0;
    std::vector<Piece, stl_allocator<Piece, kMemJobSchedulerId>> m_Pieces;
};

namespace BlockRangeInternal
{
// Takes the index of the last kept element of the last non-empty range after `currentRange`, searching
// down from `lastRange` (updated to where it stopped). Returns false when no later range keeps any.
bool PopLastNodeIndex(const BlockRange* ranges, size_t* keptCounts, int currentRange, int& lastRange,
                      size_t& nodeIndex);
// The combined size: start plus kept count of the last range that kept anything (0 when none did).
size_t GetSizeFromLastBlockRange(const BlockRange* ranges, const size_t* keptCounts, int rangeCount);
} // namespace BlockRangeInternal

// After range jobs that compacted the elements they kept to the start of their range (keptCounts[i]
// of range i), moves elements from the end into the gaps so the kept ones are contiguous from index
// 0, and returns their number. The order of the elements is not preserved; keptCounts is consumed.
template <class T>
size_t CombineBlockRangesUnordered(T* elements, const BlockRange* ranges, size_t* keptCounts, int rangeCount)
{
    int lastRange = rangeCount - 1;
    for (int i = 0; i < rangeCount - 1; ++i)
    {
        if (keptCounts[i] > ranges[i].rangeSize)
            keptCounts[i] = ranges[i].rangeSize;
        while (keptCounts[i] < ranges[i].rangeSize)
        {
            size_t source;
            if (!BlockRangeInternal::PopLastNodeIndex(ranges, keptCounts, i, lastRange, source))
                return BlockRangeInternal::GetSizeFromLastBlockRange(ranges, keptCounts, rangeCount);
            elements[ranges[i].startIndex + keptCounts[i]] = elements[source];
            ++keptCounts[i];
        }
    }
    return BlockRangeInternal::GetSizeFromLastBlockRange(ranges, keptCounts, rangeCount);
}
