#pragma once
// Brings up the global object model once per test program: every class of the table, then the
// index build and the class initialisation, as the player's start-up does.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"

inline void EnsureObjectModelForTests()
{
    static const bool s_Ready = []
    {
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        TypeManager::Get().CallInitializeTypes();
        return true;
    }();
    (void)s_Ready;
}
