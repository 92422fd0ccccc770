#pragma once
// The handle through which transform data is read and written: a store and a slot in it, passed by
// value. The read-only form is what jobs and gathered change lists hand out.
#include <cstdint>

struct TransformHierarchy;

struct TransformAccessReadOnly
{
    const TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;

    bool operator==(const TransformAccessReadOnly& other) const
    {
        return hierarchy == other.hierarchy && index == other.index;
    }
};

struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;

    operator TransformAccessReadOnly() const { return TransformAccessReadOnly{hierarchy, index}; }
    bool operator==(const TransformAccess& other) const
    {
        return hierarchy == other.hierarchy && index == other.index;
    }
    static TransformAccess Null() { return TransformAccess{}; }
};
