#pragma once
// Allocation roots tie a block to the object that owns it, for the memory profiler. Here they are
// thin: a root is identified by its own block's address, stored in the header word of the blocks it
// owns, and each thread keeps a stack of current roots under which new blocks are recorded.
#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

class BaseAllocator;

// Makes p's root (or p itself, with force, when it has none) the calling thread's current root.
// False when nothing was pushed; pop only after a successful push.
bool push_allocation_root(void* p, BaseAllocator* allocator, bool forcePush);
void pop_allocation_root();
AllocationRootReference* get_current_allocation_root_reference_internal();
// Makes p a root of its own: its header names itself, and the returned label carries the root so
// that blocks allocated with it belong to p.
MemLabelId assign_allocation_root(void* p, size_t size, MemLabelRef label, const char* areaName,
                                  const char* objectName);
void set_root_reference(void* p, size_t size, MemLabelRef label, AllocationRootReference* root);
void transfer_ownership(void* p, MemLabelRef label, AllocationRootReference* root);
// The root recorded for p, or null when its allocator keeps none.
AllocationRootReference* get_root_reference(const void* p, MemLabelRef label);
