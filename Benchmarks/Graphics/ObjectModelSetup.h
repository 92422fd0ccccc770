#pragma once
// The object model as the player's start-up brings it up, once per benchmark program.
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Registration/RegisterAllClasses.h"

inline void EnsureObjectModelForBenchmarks()
{
    static const bool s_Ready = []
    {
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeManager::Get(), &ZeltaTypes::Object);
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        return true;
    }();
    (void)s_Ready;
}
