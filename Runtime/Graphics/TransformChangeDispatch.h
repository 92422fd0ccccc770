#pragma once
// The registry through which native systems learn which transforms changed. Each registered system
// owns one bit in every slot's systemChanged and systemInterested words; stores with changed slots
// wait in a queue until the systems gather them.
#include <cstddef>
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/TransformAccess.h"

struct TransformHierarchy;

struct TransformChangeSystemHandle
{
    static constexpr int32_t kInvalidIndex = -1;
    int32_t index = kInvalidIndex;
    bool IsValid() const { return index != kInvalidIndex; }
};

using TransformAccessList = dynamic_array<TransformAccessReadOnly>;

class TransformChangeDispatch
{
public:
    enum InterestType : uint32_t
    {
        kInterestTranslation = 1,
        kInterestRotation = 2,
        kInterestScale = 4,
        kInterestHierarchyMove = 8, // moved into another store or slot
        kInterestChildren = 16,     // something below was added, removed or reordered
        kInterestBounds = 32,       // marks only the one transform, never its descendants
    };
    static constexpr int kInterestTypeCount = 6;
    static constexpr int kMaxSystems = 32;
    // Entries handed to a per-batch callback at a time.
    static constexpr int kBatchSize = 128;

    typedef void (*PerBatchCallback)(void* userData, const TransformAccessReadOnly* entries, int count);
    typedef void (*CombineCallback)(void* userData);

    static void InitializeClass();
    static void CleanupClass();

    TransformChangeSystemHandle RegisterSystem(uint32_t interest);
    void UnregisterSystem(TransformChangeSystemHandle& handle);
    uint32_t GetChangeMaskForInterest(uint32_t interest) const;
    uint32_t GetRegisteredSystemsMask() const { return m_RegisteredSystems; }

    void InitTransformHierarchyTRSChangedMasks(TransformHierarchy& h) const;
    void QueueTransformChangeIfHasChanged(TransformHierarchy& h);
    void RemoveTransformHierarchy(TransformHierarchy& h);
    size_t GetQueueSize() const { return m_Queue.size(); }

    void SetSystemInterested(TransformAccess access, TransformChangeSystemHandle handle, bool interested);
    bool GetSubSystemInterested(TransformAccessReadOnly access, TransformChangeSystemHandle handle) const;

    // Both report and clear the system's changed bits.
    size_t GetAndClearChangedTransforms(TransformChangeSystemHandle handle, TransformAccessList& out);
    bool CheckAndClearChanged(TransformChangeSystemHandle handle);
    void GetAndClearChangedAsBatchedJobs_Internal(TransformChangeSystemHandle handle,
                                                  PerBatchCallback perBatch, void* userData,
                                                  CombineCallback combine);

    uint32_t GetHasChangedSystemMask() const { return m_HasChangedSystemMask; }
    void SetHasChangedSystem(TransformChangeSystemHandle handle);

private:
    // Gathers one contiguous range of the queue; kept stores are compacted to the range's front.
    // Returns how many stay queued.
    size_t GatherRange(size_t begin, size_t end, uint32_t systemBit, PerBatchCallback perBatch,
                       void* userData);

    dynamic_array<TransformHierarchy*> m_Queue{kMemTransform};
    uint32_t m_InterestMasks[kInterestTypeCount] = {};
    uint32_t m_RegisteredSystems = 0;
    uint32_t m_HasChangedSystemMask = 0;
};

extern TransformChangeDispatch* gTransformChangeDispatch;
