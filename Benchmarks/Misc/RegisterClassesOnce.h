#pragma once
// The player's classes registered once for the benchmarks that make managers. Another benchmark of
// the same program may have registered them already, and registering twice is refused.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"

inline void RegisterClassesOnceForBenchmarks()
{
    static const bool s_Registered = []
    {
        if (TypeManager::Get().ClassIDToTypeInfo(kClassTimeManager) == nullptr)
        {
            RegisterAllClasses();
            TypeManager::Get().InitializeAllTypes();
        }
        return true;
    }();
    (void)s_Registered;
}
