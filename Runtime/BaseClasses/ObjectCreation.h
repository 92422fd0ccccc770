#pragma once
// The templates that construct objects: included by the code that creates objects of a known class.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"

template <class T>
Object* ProduceObjectInstance(MemLabelId label, ObjectCreationMode mode)
{
    return ZELTA_NEW(T, label)(label, mode);
}

template <class T>
T* CreateObjectFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    T* object = ZELTA_NEW(T, label)(label, kObjectCreateDefault);
    if (!Object::AllocateAndAssignInstanceID(object))
    {
        delete_internal(object, label);
        return nullptr;
    }
    object->Reset();
    object->AwakeFromLoad(mode);
    return object;
}
