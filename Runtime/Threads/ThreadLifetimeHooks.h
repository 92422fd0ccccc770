#pragma once
// What runs at the start and at the end of every engine thread's body. Threads sit below the memory
// manager, so they cannot set up a thread's memory themselves: the memory manager installs these
// when it is created. A thread started before anything is installed runs without them.
#include <cstdint>

// temporaryMemorySize is the thread's requested temporary stack size (Thread::SetTemporaryMemorySize).
typedef void (*ThreadStartHook)(uint32_t temporaryMemorySize);
typedef void (*ThreadExitHook)();

struct ThreadLifetimeHooks
{
    ThreadStartHook start = nullptr;
    ThreadExitHook exit = nullptr;
};

// Replaces both hooks (null for none) and returns the ones installed before.
ThreadLifetimeHooks SetThreadLifetimeHooks(ThreadLifetimeHooks hooks);
ThreadLifetimeHooks GetThreadLifetimeHooks();
