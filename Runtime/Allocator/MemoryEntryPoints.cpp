// The labelled C-style entry points and the labelled operator new forms.
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/AllocationRoots.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

// Defined out of line because MemoryManager.h itself includes MemoryMacros.h, so the inline
// callers there cannot see the manager's members.
void* AllocateThroughManager(size_t size, size_t align, MemLabelRef label, int options, const char* file,
                             int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

// Goes straight to the manager without the inline temporary-stack path, then clears the block
// itself, so zeroing does not depend on which allocator served the request.
void* calloc_internal(size_t count, size_t size, size_t align, MemLabelRef label, int options,
                      const char* file, int line)
{
    // The size test guards the division. With 64-bit sizes and size 16, a count of 2^60 is
    // rejected because the product would wrap to 0, while 2^60 - 1 still passes.
    if (size != 0 && count > SIZE_MAX / size)
    {
        // count * size would wrap to a small block that the caller then overruns.
        if ((options & kAllocateOptionReturnNullIfOutOfMemory) != 0)
        {
            WarningString("Overflow in memory allocator.");
            return nullptr;
        }
        ErrorString("Overflow in memory allocator.");
        // OutOfMemory does not return, so the multiplication below is reached only when it cannot
        // wrap. SIZE_MAX is reported because the true size does not fit in size_t.
        GetMemoryManager().OutOfMemory(SIZE_MAX, align, label, file, line);
    }
    void* p = GetMemoryManager().Allocate(count * size, align, label, options, file, line);
    // Null can arrive here when the caller passed the option that allows failure.
    if (p != nullptr)
        std::memset(p, 0, count * size);
    return p;
}

void* realloc_internal(void* p, size_t size, size_t align, MemLabelRef label, int options, const char* file,
                       int line)
{
    return GetMemoryManager().Reallocate(p, size, align, label, options, file, line);
}

void FreeThroughManager(void* p, MemLabelRef label)
{
    GetMemoryManager().Deallocate(p, label);
}

// Passes no option that permits a null result: this form is not noexcept, so the language lets the
// new expression construct into the result without checking it.
void* operator new(size_t size, MemLabelRef label, size_t align, const char* file, int line)
{
    return malloc_internal(size, align, label, kAllocateOptionNone, file, line);
}

void* operator new[](size_t size, MemLabelRef label, size_t align, const char* file, int line)
{
    return malloc_internal(size, align, label, kAllocateOptionNone, file, line);
}

void operator delete(void* p, MemLabelRef label, size_t, const char*, int) noexcept
{
    free_alloc_internal(p, label);
}

void operator delete[](void* p, MemLabelRef label, size_t, const char*, int) noexcept
{
    free_alloc_internal(p, label);
}

void* operator new(size_t size, MemLabelRef label, size_t align, const char* areaName, const char* objectName,
                   const char* file, int line)
{
    void* p = malloc_internal(size, align, label, kAllocateOptionNone, file, line);
    const MemLabelId rooted = assign_allocation_root(p, size, label, areaName, objectName);
    // The push happens whether or not a root reference was assigned, and the flag records which it
    // was. Callers can therefore pop exactly once in both cases.
    push_allocation_root(p, nullptr, rooted.rootReference != nullptr);
    return p;
}

void operator delete(void* p, MemLabelRef label, size_t, const char*, const char*, const char*, int) noexcept
{
    // Only reached when the constructor did not complete: its root was pushed by the new above.
    pop_allocation_root();
    free_alloc_internal(p, label);
}
