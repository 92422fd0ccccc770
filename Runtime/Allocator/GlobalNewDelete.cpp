// The replaced global operator new and delete: every allocation of the process, engine or not, goes
// through the memory manager under kMemNewDelete. Linked only when ZELTA_REPLACE_GLOBAL_NEW is on;
// the manager is created on first use, so this works from the first allocation of static
// initialisation.
#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryManager.h"

// Read through a weak reference by IsGlobalNewDeleteReplaced.
extern "C" const bool gZeltaGlobalNewDeleteReplaced = true;

namespace
{
inline void* NewBlock(size_t size, size_t align, const char* text, int options)
{
    // A zero-sized new must still return a distinct block.
    if (size == 0)
        size = 4;
    return GetMemoryManager().Allocate(size, align < 16 ? 16 : align, kMemNewDelete, options, text, 0);
}

inline void DeleteBlock(void* p)
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}

constexpr int kMayNotFail = kAllocateOptionNone;
constexpr int kMayFail = kAllocateOptionReturnNullIfOutOfMemory;
constexpr const char* kNew = "Overloaded New";
constexpr const char* kNewArray = "Overloaded New[]";
} // namespace

// Exhaustion of the throwing forms ends in the manager's report and abort: the engine does not use
// exceptions, and returning null would be dereferenced.
void* operator new(size_t size)
{
    return NewBlock(size, 16, kNew, kMayNotFail);
}
void* operator new[](size_t size)
{
    return NewBlock(size, 16, kNewArray, kMayNotFail);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, kNew, kMayFail);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, kNewArray, kMayFail);
}
void* operator new(size_t size, std::align_val_t align)
{
    return NewBlock(size, size_t(align), kNew, kMayNotFail);
}
void* operator new[](size_t size, std::align_val_t align)
{
    return NewBlock(size, size_t(align), kNewArray, kMayNotFail);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, size_t(align), kNew, kMayFail);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewBlock(size, size_t(align), kNewArray, kMayFail);
}

void operator delete(void* p) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, size_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, size_t) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
