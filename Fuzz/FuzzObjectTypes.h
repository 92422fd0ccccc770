#pragma once
// The object model every fuzz target that makes objects needs: the player's classes registered and
// initialised once per process, however many inputs the fuzzer feeds in.
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"

inline void EnsureFuzzObjectTypes()
{
    static const bool s_Ready = []
    {
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeManager::Get(), TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        return true;
    }();
    (void)s_Ready;
}
