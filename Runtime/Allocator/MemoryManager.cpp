// BOOTSTRAP: plain C heap allocation so that the other core services link and test while the real
// memory manager is written. Its owner replaces this file.
#include "Runtime/Allocator/MemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const char* const kLabelNames[] = {
#define DO_LABEL(name, identifier) #name,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DO_LABEL
};
} // namespace

const char* GetMemcatName(MemLabelIdentifier identifier)
{
    if (identifier < 0 || identifier >= kMemLabelCount)
        return "Custom";
    return kLabelNames[identifier];
}

void MemoryManager::ThreadInitialize(size_t)
{
}
void MemoryManager::ThreadCleanup()
{
}
void MemoryManager::FrameMaintenance(bool)
{
}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}

void* malloc_internal(size_t size, size_t align, MemLabelRef, int, const char*, int)
{
    if (align < kDefaultMemoryAlignment)
        align = kDefaultMemoryAlignment;
    void* p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}

void* calloc_internal(size_t count, size_t size, size_t align, MemLabelRef label, int options, const char* file,
                      int line)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* p = malloc_internal(count * size, align, label, options, file, line);
    if (p != nullptr)
        std::memset(p, 0, count * size);
    return p;
}

void* realloc_internal(void* p, size_t size, size_t, MemLabelRef, int, const char*, int)
{
    return std::realloc(p, size);
}

void free_alloc_internal(void* p, MemLabelRef)
{
    std::free(p);
}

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
