/*
 * Lets standard containers draw memory through malloc_internal and return it through
 * free_alloc_internal under one compile-time label; the allocator holds no state.
 */
#pragma once
// Standard containers allocate through the memory manager with a label fixed in their type.
#include <cstddef>

#include "Runtime/Allocator/MemoryMacros.h"

template <class T, MemLabelIdentifier LabelId = kMemSTLId, size_t Align = kDefaultMemoryAlignment>
class stl_allocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    // Needed because allocator_traits cannot rebind a template with non-type parameters by itself.
    template <class U>
    struct rebind
    {
        using other = stl_allocator<U, LabelId, Align>;
    };

    stl_allocator() noexcept = default;
    template <class U>
    stl_allocator(const stl_allocator<U, LabelId, Align>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        const MemLabelId label = {LabelId, nullptr};
        // The stricter alignment wins: a type aligned to 32 with Align 16 gets 32.
        const size_t align = alignof(T) > Align ? alignof(T) : Align;
        return static_cast<T*>(
            malloc_internal(count * sizeof(T), align, label, kAllocateOptionNone, __FILE__, __LINE__));
    }

    void deallocate(T* p, size_t) noexcept
    {
        const MemLabelId label = {LabelId, nullptr};
        free_alloc_internal(p, label);
    }

    template <class U>
    bool operator==(const stl_allocator<U, LabelId, Align>&) const noexcept
    {
        // Without state, any instance can free what another with the same label and alignment
        // allocated.
        return true;
    }
};
