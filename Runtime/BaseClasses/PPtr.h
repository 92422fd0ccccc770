#pragma once
// A persistent pointer: holds only an instance identifier. Dereferencing looks it up in the
// identifier map and, for objects of files, asks the persistent manager to load it, so a stale
// pointer becomes a failed lookup instead of a dangling address.
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/BaseClassesFwd.h"

// Identifier to object: the map, then (positive identifiers only) the persistent manager.
Object* InstanceIDToObject(int32_t instanceID);
// The same restricted to objects whose type is `type` or derives from it.
Object* InstanceIDToObjectOfType(int32_t instanceID, const RTTI* type);
bool IsObjectOfType(const Object* object, const RTTI* type);
int32_t GetObjectInstanceID(const Object* object);

template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(GetObjectInstanceID(object)) {}
    // Between related types only the identifier is kept (a PPtr<Transform> made from a
    // PPtr<Component> names the same object).
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> || std::is_base_of_v<U, T>>>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    // Not type-checked: the identifier names a T by construction (use dynamic_pptr_cast otherwise).
    operator T*() const { return static_cast<T*>(InstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return static_cast<T*>(InstanceIDToObject(m_InstanceID)); }
    T& operator*() const { return *static_cast<T*>(InstanceIDToObject(m_InstanceID)); }
    T* ForceLoadPtr() const { return static_cast<T*>(InstanceIDToObject(m_InstanceID)); }
    bool IsValid() const { return InstanceIDToObject(m_InstanceID) != nullptr; }
    bool IsNull() const { return m_InstanceID == 0; }

    template <class U>
    bool operator==(const PPtr<U>& other) const
    {
        static_assert(std::is_base_of_v<T, U> || std::is_base_of_v<U, T>, "comparing unrelated pointers");
        return m_InstanceID == other.GetInstanceID();
    }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

private:
    int32_t m_InstanceID = 0;
};

// The object as a T, or null when it is missing or of another type.
template <class T, class U>
T* dynamic_pptr_cast(const PPtr<U>& pointer)
{
    return static_cast<T*>(InstanceIDToObjectOfType(pointer.GetInstanceID(), T::GetTypeStatic()));
}

template <class T>
T* dynamic_instanceID_cast(int32_t instanceID)
{
    return static_cast<T*>(InstanceIDToObjectOfType(instanceID, T::GetTypeStatic()));
}
