#pragma once
// Memory labels: every allocation names what the memory is for. The label chooses the allocator and
// groups the statistics.
#include <cstddef>
#include <cstdint>

enum MemLabelIdentifier : int32_t
{
#define DO_LABEL(name, identifier) kMem##name##Id = identifier,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DO_LABEL
    kMemLabelCount = 129,         // identifiers 0..128 are the engine's own
    kMemFirstCustomLabelId = 129, // handed out by MemoryManager::AddCustomAllocator
};

// Opaque record of the memory profiler: the object an allocation belongs to.
struct AllocationRootReference;

struct MemLabelId
{
    MemLabelIdentifier identifier;
    AllocationRootReference* rootReference;

    constexpr bool operator==(const MemLabelId& other) const
    {
        return identifier == other.identifier && rootReference == other.rootReference;
    }
};

using MemLabelRef = const MemLabelId&;

#define DO_LABEL(name, identifier) inline constexpr MemLabelId kMem##name = {kMem##name##Id, nullptr};
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DO_LABEL

// The temporary labels are never recorded in the statistics or by the memory profiler.
constexpr bool IsTemporaryLabel(MemLabelIdentifier identifier)
{
    return identifier >= kMemTempAllocId && identifier <= kMemTempOverflowId;
}

// The display name of a label ("TempAlloc", "Default", ...); "Custom" above 128.
const char* GetMemcatName(MemLabelIdentifier identifier);

inline constexpr size_t kDefaultMemoryAlignment = 16;
