#pragma once
// The typed getters of the managers kept in the context table: a slot holding some other class
// reads as empty, and a manager no file provided is created with its defaults on first use.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectCreation.h"

template <class T>
T* GetManagerOfTypeFromContext(int index)
{
    Object* manager = GetManagerFromContext(index);
    return manager != nullptr && manager->IsDerivedFrom<T>() ? static_cast<T*>(manager) : nullptr;
}

template <class T>
T& GetOrCreateManagerInContext(int index)
{
    T* manager = GetManagerOfTypeFromContext<T>(index);
    if (manager == nullptr)
    {
        manager = CreateObjectFromCode<T>(kAwakeDefault);
        SetManagerPtrInContext(index, manager);
    }
    return *manager;
}
