#include "Runtime/Threads/ThreadLifetimeHooks.h"

#include <atomic>

namespace
{
// Installed once at start-up and read by every new thread: atomics, so that a thread started on
// another thread while they are installed sees either the old pair or the new one.
std::atomic<ThreadStartHook> gStartHook{nullptr};
std::atomic<ThreadExitHook> gExitHook{nullptr};
} // namespace

ThreadLifetimeHooks SetThreadLifetimeHooks(ThreadLifetimeHooks hooks)
{
    ThreadLifetimeHooks previous;
    previous.start = gStartHook.exchange(hooks.start, std::memory_order_acq_rel);
    previous.exit = gExitHook.exchange(hooks.exit, std::memory_order_acq_rel);
    return previous;
}

ThreadLifetimeHooks GetThreadLifetimeHooks()
{
    ThreadLifetimeHooks hooks;
    hooks.start = gStartHook.load(std::memory_order_acquire);
    hooks.exit = gExitHook.load(std::memory_order_acquire);
    return hooks;
}
