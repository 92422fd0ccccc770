/*
 * Maps engine priorities onto a scheduling policy's range, applies them to a live thread, and
 * turns seconds into a nanosleep request. Applying reads the thread's current policy first,
 * because the range depends on it, and writes only when the value differs.
 */
#include "Runtime/Threads/Posix/PlatformThread.h"

#include <sched.h>

#include <cmath>
#include <cstdint>

int ComputePlatformThreadPriority(ThreadPriority priority, int normalPriority, int minimum, int maximum)
{
    switch (priority)
    {
    case kHighPriority:
        return maximum;
    case kBelowNormalPriority:
        // Halfway between minimum and normal, rounded down: with minimum 1 and normal 50 this
        // gives 1 + 49 / 2 = 25. When normal equals minimum it gives the minimum itself.
        return minimum + (normalPriority - minimum) / 2;
    case kLowPriority:
        return minimum;
    case kNormalPriority:
    default:
        return normalPriority;
    }
}

bool ApplyPlatformThreadPriority(const PlatformThread& thread, ThreadPriority priority)
{
    if (thread.m_Handle == 0)
        return false;
    int policy = 0;
    sched_param parameters = {};
    if (pthread_getschedparam(thread.m_Handle, &policy, &parameters) != 0)
        return false;
    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    const int target = ComputePlatformThreadPriority(priority, thread.m_NormalPriority, minimum, maximum);
    if (target == parameters.sched_priority)
        return false;
    parameters.sched_priority = target;
    return pthread_setschedparam(thread.m_Handle, policy, &parameters) == 0;
}

int GetPlatformThreadSchedulingPriority(pthread_t handle)
{
    int policy = 0;
    sched_param parameters = {};
    if (pthread_getschedparam(handle, &policy, &parameters) != 0)
        return 0;
    return parameters.sched_priority;
}

bool ComputeSleepRequest(double seconds, timespec& request)
{
    // Also rejects not-a-number.
    if (!(seconds >= 0.0))
        return false;

    // The whole seconds come from the single-precision value, the fraction from the double; far from
    // zero the float may round past the double, which leaves a fraction below 0 or at 1 second or more.
    const float single = static_cast<float>(seconds);
    constexpr float kLongestSleep = 1.0e12f;
    // Written as a negated comparison so that infinity is capped here too, before the conversion
    // to an integer below.
    if (!(single < kLongestSleep))
    {
        request.tv_sec = static_cast<time_t>(kLongestSleep);
        request.tv_nsec = 0;
        return true;
    }
    const double whole = std::floor(single);
    int64_t wholeSeconds = static_cast<int64_t>(whole);
    // The fraction is cut to whole microseconds. For 16777217.5 the float rounds to 16777218, so
    // the fraction is -0.5 and this gives -500000000; the borrow below turns that into 16777217
    // seconds and 500000000 nanoseconds.
    int64_t nanoseconds = static_cast<int64_t>(std::trunc((seconds - whole) * 1000000.0)) * 1000;

    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    int64_t carry = nanoseconds / kNanosecondsPerSecond;
    nanoseconds -= carry * kNanosecondsPerSecond;
    if (nanoseconds < 0)
    {
        nanoseconds += kNanosecondsPerSecond;
        carry -= 1;
    }
    wholeSeconds += carry;
    if (wholeSeconds < 0)
        return false;
    request.tv_sec = static_cast<time_t>(wholeSeconds);
    request.tv_nsec = static_cast<long>(nanoseconds);
    return true;
}
