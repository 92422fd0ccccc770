#pragma once
// The POSIX pieces of Thread: the handle and what is recorded with it, the scheduling-priority
// mapping and the sleep request. The two computations are pure so that they can be checked without
// privileges to change real scheduling.
#include <pthread.h>
#include <time.h>

#include "Runtime/Threads/ThreadPriority.h"

struct PlatformThread
{
    pthread_t m_Handle = 0;
    // The scheduling priority the thread had when it was created; kNormalPriority maps back to it.
    int m_NormalPriority = 0;
    int m_Processor = -1;
};

// The scheduling priority for `priority` under a policy whose range is [minimum, maximum].
int ComputePlatformThreadPriority(ThreadPriority priority, int normalPriority, int minimum, int maximum);

// Applies `priority` to a created thread when it maps to a value other than its current one.
// Returns true when the thread's scheduling priority was changed.
bool ApplyPlatformThreadPriority(const PlatformThread& thread, ThreadPriority priority);

// The scheduling priority the thread has now (0 when it cannot be read).
int GetPlatformThreadSchedulingPriority(pthread_t handle);

// The nanosleep request for Thread::Sleep. Returns false when there is nothing valid to sleep for (a
// negative or not-a-number time); the request is always normalised to 0 <= tv_nsec < 1000000000.
bool ComputeSleepRequest(double seconds, timespec& request);
