#pragma once
// BOOTSTRAP: the interface that threads, logging and jobs build against while the real memory
// manager is written. Its owner replaces this file and MemoryManager.cpp, keeping these members.
#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

class MemoryManager
{
public:
    // Called by every engine thread when it starts and when it ends.
    void ThreadInitialize(size_t temporaryStackSize);
    void ThreadCleanup();
    // Once a frame; with cleanup at shut-down.
    void FrameMaintenance(bool cleanup);
};

MemoryManager& GetMemoryManager();
