#pragma once
// The node pool behind the remapper's two maps: a scene holds tens of thousands of mappings, and
// drawing each node from the general heap costs more than the map operation itself. Elements are
// handed out from 16 KiB blocks through a free list; blocks are returned only when the pool dies.
// Not thread-safe: the persistent manager's mutex guards every remapper call.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"

class RemapperPool
{
public:
    static constexpr size_t kBlockSize = 16 * 1024;
    // A map node is 48 bytes with 32-bit pointers and 56 with 64-bit ones; 64 keeps every element
    // on a 16-byte boundary.
    static constexpr size_t kElementSize = 64;

    RemapperPool(const char* name, MemLabelId label);
    ~RemapperPool();
    RemapperPool(const RemapperPool&) = delete;
    RemapperPool& operator=(const RemapperPool&) = delete;

    void* Allocate();
    void Deallocate(void* element);

    const char* GetName() const { return m_Name; }
    size_t GetBlockCount() const { return m_BlockCount; }
    size_t GetAllocatedCount() const { return m_Allocated; }

private:
    struct FreeElement
    {
        FreeElement* next;
    };
    struct Block
    {
        Block* next;
    };

    void AddBlock();

    const char* m_Name;
    MemLabelId m_Label;
    Block* m_Blocks = nullptr;
    FreeElement* m_Free = nullptr;
    size_t m_BlockCount = 0;
    size_t m_Allocated = 0;
};

// A standard allocator that takes single elements from a RemapperPool and anything else (or
// anything too large) from the labelled heap.
template <class T>
class RemapperPoolAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    explicit RemapperPoolAllocator(RemapperPool* pool) noexcept : m_Pool(pool) {}
    template <class U>
    RemapperPoolAllocator(const RemapperPoolAllocator<U>& other) noexcept : m_Pool(other.m_Pool)
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1 && sizeof(T) <= RemapperPool::kElementSize && alignof(T) <= 16)
            return static_cast<T*>(m_Pool->Allocate());
        return static_cast<T*>(ZELTA_MALLOC_ALIGNED(kMemPersistentManager, count * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t count) noexcept
    {
        if (count == 1 && sizeof(T) <= RemapperPool::kElementSize && alignof(T) <= 16)
            m_Pool->Deallocate(p);
        else
            ZELTA_FREE(kMemPersistentManager, p);
    }

    template <class U>
    bool operator==(const RemapperPoolAllocator<U>& other) const noexcept
    {
        return m_Pool == other.m_Pool;
    }
    template <class U>
    bool operator!=(const RemapperPoolAllocator<U>& other) const noexcept
    {
        return m_Pool != other.m_Pool;
    }

    RemapperPool* m_Pool;
};
