#pragma once
// The labelled allocation entry points. Engine code allocates only through these (or through
// stl_allocator and dynamic_array, which call them), so that every byte has a label.
#include <cstddef>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/ThreadTempStack.h"

enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // The request may fail: return null instead of reporting exhaustion.
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};

// The manager's general paths, behind the inline fast paths of malloc_internal and
// free_alloc_internal.
void* AllocateThroughManager(size_t size, size_t align, MemLabelRef label, int options, const char* file,
                             int line);
void FreeThroughManager(void* p, MemLabelRef label);

// Temporary memory is a pointer bump on the calling thread's own stack, done here so that it costs
// no call; every other label, and a temporary request that does not fit, takes the general path.
// Hidden: a shared library that carries its own copy of the engine must reach its own manager, not
// whichever copy of these the dynamic linker would otherwise bind first.
#define ZELTA_ENTRY_POINT inline __attribute__((visibility("hidden")))

ZELTA_ENTRY_POINT void* malloc_internal(size_t size, size_t align, MemLabelRef label, int options,
                                        const char* file, int line)
{
    if (label.identifier == kMemTempAllocId && align <= kDefaultMemoryAlignment)
    {
        void* p = t_ThreadTempStack.Allocate(size == 0 ? 1 : size, kDefaultMemoryAlignment);
        if (p != nullptr)
            return p;
    }
    return AllocateThroughManager(size, align, label, options, file, line);
}

ZELTA_ENTRY_POINT void free_alloc_internal(void* p, MemLabelRef label)
{
    if (label.identifier == kMemTempAllocId && t_ThreadTempStack.Deallocate(p))
        return;
    FreeThroughManager(p, label);
}

void* calloc_internal(size_t count, size_t size, size_t align, MemLabelRef label, int options,
                      const char* file, int line);
void* realloc_internal(void* p, size_t size, size_t align, MemLabelRef label, int options, const char* file,
                       int line);

#define ZELTA_MALLOC(label, size)                                                                            \
    malloc_internal(size, kDefaultMemoryAlignment, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZELTA_MALLOC_ALIGNED(label, size, align)                                                             \
    malloc_internal(size, align, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZELTA_MALLOC_NULL(label, size)                                                                       \
    malloc_internal(size, kDefaultMemoryAlignment, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,  \
                    __LINE__)
#define ZELTA_CALLOC(label, count, size)                                                                     \
    calloc_internal(count, size, kDefaultMemoryAlignment, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZELTA_REALLOC(label, p, size)                                                                        \
    realloc_internal(p, size, kDefaultMemoryAlignment, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZELTA_REALLOC_ALIGNED(label, p, size, align)                                                         \
    realloc_internal(p, size, align, label, kAllocateOptionNone, __FILE__, __LINE__)
#define ZELTA_FREE(label, p) free_alloc_internal(p, label)

// Labelled placement forms of operator new. The matching operator delete is only called by the
// language when a constructor throws, which engine code does not do; it frees all the same.
void* operator new(size_t size, MemLabelRef label, size_t align, const char* file, int line);
void* operator new[](size_t size, MemLabelRef label, size_t align, const char* file, int line);
void operator delete(void* p, MemLabelRef label, size_t align, const char* file, int line) noexcept;
void operator delete[](void* p, MemLabelRef label, size_t align, const char* file, int line) noexcept;

// The object form: the new block becomes an allocation root and the calling thread's current root,
// so that what the constructor allocates belongs to it. The caller pops it (pop_allocation_root)
// once the constructor has run; ZELTA_NEW_AS_ROOT's users do that right after the expression.
void* operator new(size_t size, MemLabelRef label, size_t align, const char* areaName, const char* objectName,
                   const char* file, int line);
void operator delete(void* p, MemLabelRef label, size_t align, const char* areaName, const char* objectName,
                     const char* file, int line) noexcept;

#define ZELTA_NEW_AS_ROOT(type, label, areaName, objectName)                                                 \
    new (label, alignof(type) < kDefaultMemoryAlignment ? kDefaultMemoryAlignment : alignof(type), areaName, \
         objectName, __FILE__, __LINE__) type

#define ZELTA_NEW(type, label)                                                                               \
    new (label, alignof(type) < kDefaultMemoryAlignment ? kDefaultMemoryAlignment : alignof(type), __FILE__, \
         __LINE__) type
#define ZELTA_NEW_ALIGNED(type, label, align) new (label, align, __FILE__, __LINE__) type

template <class T>
inline void delete_internal(T* p, MemLabelRef label)
{
    if (p == nullptr)
        return;
    p->~T();
    free_alloc_internal(const_cast<std::remove_cv_t<T>*>(p), label);
}

#define ZELTA_DELETE(p, label)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        delete_internal(p, label);                                                                           \
        p = nullptr;                                                                                         \
    } while (0)
