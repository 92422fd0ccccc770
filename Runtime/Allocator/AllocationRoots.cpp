/*
 * Records which root owns a block and keeps a per-thread stack of current roots. FindHeader
 * locates the header word an allocator keeps for a block; set_root_reference writes that word and
 * get_root_reference reads it. push_allocation_root reads the same word to choose what goes on the
 * stack, and each successful push needs one pop on the same thread.
 */
#include "Runtime/Allocator/AllocationRoots.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr int kMaxRootDepth = 64;
// Plain thread-local data: no constructor, so no allocation when a thread first touches it.
thread_local AllocationRootReference* t_RootStack[kMaxRootDepth];
thread_local int t_RootDepth = 0;

// The label's allocator is tried first; the search by pointer runs only when that one is missing
// or does not contain p. Null means that no allocator was found or that the one found keeps no
// header.
AllocationRootReference** FindHeader(const void* p, MemLabelRef label)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* allocator = manager.GetAllocator(label);
    if (allocator == nullptr || !allocator->Contains(p))
        allocator = manager.GetAllocatorContainingPtr(p);
    return allocator != nullptr ? allocator->GetProfilerHeader(p) : nullptr;
}
} // namespace

bool push_allocation_root(void* p, BaseAllocator* allocator, bool forcePush)
{
    if (p == nullptr)
        return false;
    if (allocator == nullptr)
        allocator = GetMemoryManager().GetAllocatorContainingPtr(p);
    AllocationRootReference** header = allocator != nullptr ? allocator->GetProfilerHeader(p) : nullptr;
    AllocationRootReference* root = header != nullptr ? *header : nullptr;
    if (root == nullptr)
    {
        if (!forcePush)
            return false;
        // A forced push uses p's address as the root on the stack only; p's header is left as it
        // was.
        root = reinterpret_cast<AllocationRootReference*>(p);
    }
    // Deeper nesting than the stack holds is counted, so pops stay balanced.
    if (t_RootDepth < kMaxRootDepth)
        t_RootStack[t_RootDepth] = root;
    ++t_RootDepth;
    return true;
}

void pop_allocation_root()
{
    if (t_RootDepth > 0)
        --t_RootDepth;
}

AllocationRootReference* get_current_allocation_root_reference_internal()
{
    const int depth = t_RootDepth;
    if (depth == 0)
        return nullptr;
    // Past the limit the deepest stored root stays current: at depth 66 this reads slot 63.
    return t_RootStack[(depth <= kMaxRootDepth ? depth : kMaxRootDepth) - 1];
}

MemLabelId assign_allocation_root(void* p, size_t size, MemLabelRef label, const char*, const char*)
{
    AllocationRootReference* root = reinterpret_cast<AllocationRootReference*>(p);
    set_root_reference(p, size, label, root);
    return {label.identifier, root};
}

void set_root_reference(void* p, size_t, MemLabelRef label, AllocationRootReference* root)
{
    if (p == nullptr)
        return;
    AllocationRootReference** header = FindHeader(p, label);
    if (header != nullptr)
        *header = root;
}

void transfer_ownership(void* p, MemLabelRef label, AllocationRootReference* root)
{
    set_root_reference(p, 0, label, root);
}

AllocationRootReference* get_root_reference(const void* p, MemLabelRef label)
{
    if (p == nullptr)
        return nullptr;
    AllocationRootReference** header = FindHeader(p, label);
    return header != nullptr ? *header : nullptr;
}
