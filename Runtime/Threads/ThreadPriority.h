#pragma once
// The four priorities of engine threads. The values are stored and compared as they are; 3 is unused.
#include <cstdint>

enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};
