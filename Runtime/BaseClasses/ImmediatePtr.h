#pragma once
// A direct object pointer that is written and read like a PPtr: links inside a game object
// (components, the owner, transform parents and children) that must not cost a lookup.
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"

template <class T>
class ImmediatePtr
{
public:
    ImmediatePtr() = default;
    ImmediatePtr(T* object) : m_Object(object) {}

    T* Get() const { return m_Object; }
    operator T*() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    int32_t GetInstanceID() const { return GetObjectInstanceID(m_Object); }
    PPtr<T> ToPPtr() const { return PPtr<T>(GetInstanceID()); }

private:
    T* m_Object = nullptr;
};
