/*
 * Translates between native engine types and managed classes, and keeps the list of scripts known
 * at run time. A rebuild fills two tables from the engine image: one indexed by runtime type
 * index, where a type without its own class borrows that of its nearest base, and one sorted by
 * class pointer for the way back. The lookups only read these tables, so they return null until a
 * rebuild has run. Scripts are held by instance ID in sorted order, and CollectGarbage drops the
 * entries whose object no longer exists.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Where a native type's managed counterpart may live in the core assembly, in search order.
constexpr const char* kCounterpartNamespaces[] = {
    "ZeltaEngine",    "ZeltaEngine.Audio",     "ZeltaEngine.Experimental.Director",
    "ZeltaEngine.AI", "ZeltaEngine.Profiling", "ZeltaEngine.VR",
};

// Returns the match from the earliest namespace in the list, so a name found in several of them
// resolves to the first.
MonoClass* FindCounterpart(MonoImage* image, const RTTI& type)
{
    for (const char* nameSpace : kCounterpartNamespaces)
    {
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, type.className))
            return klass;
    }
    return nullptr;
}

// std::less gives a consistent order even for unrelated pointers, which the plain < operator does
// not promise. Sorting and searching must both use this order.
bool ByClass(const ScriptingManager::ClassTypePair& a, const ScriptingManager::ClassTypePair& b)
{
    return std::less<MonoClass*>()(a.first, b.first);
}
} // namespace

// Dereferences the pointer without a test, so the manager must already be in the context.
ScriptingManager& GetScriptingManager()
{
    return *GetScriptingManagerPtr();
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

void ScriptingManager::ClearNativeTypeToScriptingClass()
{
    m_NativeTypeToScriptingClass.clear();
    m_ScriptingClassToNativeType.clear();
}

// Has to be run again when the engine image or the set of runtime types changes, because both
// tables hold raw class pointers and positions from this moment.
void ScriptingManager::RebuildNativeTypeToScriptingClass(MonoImage* engineImage)
{
    ClearNativeTypeToScriptingClass();
    MonoClass* objectClass =
        engineImage != nullptr ? mono_class_from_name(engineImage, "ZeltaEngine", "Object") : nullptr;
    const RTTI::RuntimeTypeArray& types = TypeManager::Get().GetRuntimeTypes();
    // Sized before the early return, so that without an Object class every known type still has an
    // entry, which is null.
    m_NativeTypeToScriptingClass.assign(types.count, nullptr);
    if (objectClass == nullptr)
        return;
    for (uint32_t i = 0; i < types.count; ++i)
    {
        const RTTI* type = types.types[i];
        if (type == nullptr || !type->IsDerivedFrom(TypeOf<Object>()))
            continue;
        MonoClass* own = FindCounterpart(engineImage, *type);
        // A managed class may share the native name without deriving from ZeltaEngine.Object; such
        // a class does not count as a counterpart.
        if (own != nullptr && !mono_class_is_subclass_of(own, objectClass, 0))
            own = nullptr;
        // Climbs from the type towards Object until a counterpart turns up. If type B has no
        // managed class but its base A does, B's entry becomes A's class.
        for (const RTTI* walk = type; walk != nullptr; walk = walk->base)
        {
            MonoClass* counterpart = walk == type ? own : FindCounterpart(engineImage, *walk);
            if (counterpart != nullptr && mono_class_is_subclass_of(counterpart, objectClass, 0))
            {
                m_NativeTypeToScriptingClass[i] = counterpart;
                break;
            }
            if (walk == TypeOf<Object>())
                break;
        }
        // Only a type's own class goes into the reverse table. Adding borrowed classes would make
        // A's class lead to B as well as to A.
        if (own != nullptr)
            m_ScriptingClassToNativeType.emplace_back(own, type);
    }
    // Types that live outside the object hierarchy but travel as message arguments.
    const std::pair<MonoClass*, const RTTI*> outOfHierarchy[] = {
        {mono_class_from_name(engineImage, "ZeltaEngine", "Collision"), &ZeltaTypes::NonClassCollision},
        {mono_class_from_name(engineImage, "ZeltaEngine", "Collision2D"), &ZeltaTypes::NonClassCollision2D},
        {mono_get_boolean_class(), &ZeltaTypes::NonClassBool},
        {mono_get_int32_class(), &ZeltaTypes::NonClassInt},
        {mono_get_single_class(), &ZeltaTypes::NonClassFloat},
    };
    // Classes missing from the image come back null and are left out.
    for (const auto& pair : outOfHierarchy)
    {
        if (pair.first != nullptr)
            m_ScriptingClassToNativeType.emplace_back(pair.first, pair.second);
    }
    // The binary search in NativeTypeForScriptingClass depends on this order, and std::unique
    // removes only neighbouring duplicates, so the sort has to come first.
    std::sort(m_ScriptingClassToNativeType.begin(), m_ScriptingClassToNativeType.end(), ByClass);
    m_ScriptingClassToNativeType.erase(
        std::unique(m_ScriptingClassToNativeType.begin(), m_ScriptingClassToNativeType.end(),
                    [](const ClassTypePair& a, const ClassTypePair& b) { return a.first == b.first; }),
        m_ScriptingClassToNativeType.end());
}

MonoClass* ScriptingManager::TypeToScriptingClass(const RTTI* type) const
{
    if (type == nullptr)
        return nullptr;
    // A type whose index lies beyond the table, for instance one added since the last rebuild,
    // gives null.
    const uint32_t index = type->GetRuntimeTypeIndex();
    return index < m_NativeTypeToScriptingClass.size() ? m_NativeTypeToScriptingClass[index] : nullptr;
}

MonoClass* ScriptingManager::ClassIDToScriptingClass(int32_t classID) const
{
    return TypeToScriptingClass(TypeManager::Get().ClassIDToTypeInfo(classID));
}

// Matches the exact class only. A script class derived from an engine class returns null, as
// parents are not searched.
const RTTI* ScriptingManager::NativeTypeForScriptingClass(MonoClass* klass) const
{
    ClassTypeVector::const_iterator found =
        std::lower_bound(m_ScriptingClassToNativeType.begin(), m_ScriptingClassToNativeType.end(),
                         ClassTypePair(klass, nullptr), ByClass);
    // lower_bound gives the first entry not ordered before `klass`, which may belong to another
    // class, hence the comparison.
    if (found == m_ScriptingClassToNativeType.end() || found->first != klass)
        return nullptr;
    return found->second;
}

// Allocates the object without running a constructor;
// Scripting::RuntimeCreateAndInitObjectLogException does both.
MonoObject* ScriptingManager::CreateInstance(MonoClass* klass) const
{
    return klass == nullptr ? nullptr : mono_object_new(mono_domain_get(), klass);
}

// Inserts at the position that keeps the list ordered by instance ID; registering the same script
// again changes nothing.
void ScriptingManager::RegisterRuntimeScript(MonoScript& script)
{
    const PPtr<MonoScript> entry(&script);
    ScriptList::iterator at = std::lower_bound(m_RuntimeScripts.begin(), m_RuntimeScripts.end(), entry,
                                               [](const PPtr<MonoScript>& a, const PPtr<MonoScript>& b)
                                               { return a.GetInstanceID() < b.GetInstanceID(); });
    if (at != m_RuntimeScripts.end() && at->GetInstanceID() == entry.GetInstanceID())
        return;
    m_RuntimeScripts.insert(at, entry);
}

// A linear scan, because the list is ordered by ID and not by name. Entries that do not resolve to
// a script are skipped, and of several scripts with the same class name the one with the lowest ID
// is returned.
MonoScript* ScriptingManager::FindRuntimeScript(const char* className) const
{
    for (const PPtr<MonoScript>& entry : m_RuntimeScripts)
    {
        MonoScript* script = dynamic_pptr_cast<MonoScript>(entry);
        if (script != nullptr && script->GetScriptClassName() == className)
            return script;
    }
    return nullptr;
}

// The null test matters: without it, a null class would match the first script whose own class is
// null.
MonoScript* ScriptingManager::FindRuntimeScript(MonoClass* klass) const
{
    if (klass == nullptr)
        return nullptr;
    for (const PPtr<MonoScript>& entry : m_RuntimeScripts)
    {
        MonoScript* script = dynamic_pptr_cast<MonoScript>(entry);
        if (script != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

void ScriptingManager::CollectGarbage()
{
    // remove_if keeps the remaining entries in order, so the binary search in
    // RegisterRuntimeScript still works afterwards.
    m_RuntimeScripts.erase(std::remove_if(m_RuntimeScripts.begin(), m_RuntimeScripts.end(),
                                          [](const PPtr<MonoScript>& entry)
                                          {
                                              // The ID lookup runs under the object creation
                                              // mutex, which is taken and released for each entry
                                              // rather than held for the whole pass.
                                              Mutex::AutoLock lock(gCreateObjectMutex);
                                              return Object::IDToPointer(entry.GetInstanceID()) == nullptr;
                                          }),
                           m_RuntimeScripts.end());
}
