/*
 * Finds a managed method by walking a class and then its parents, and remembers the answer per
 * class and name. The cached lookup tries a process-wide map first and falls back to the walk with
 * the instance-only filter. One mutex guards the map for lookups, insertions and clearing, but is
 * not held during the walk.
 */
#include "Runtime/Scripting/ScriptingMethodLookup.h"

#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
struct MethodKey
{
    MonoClass* klass;
    std::string name;
    bool operator==(const MethodKey& other) const { return klass == other.klass && name == other.name; }
};
struct MethodKeyHash
{
    size_t operator()(const MethodKey& key) const
    {
        // Equal keys hash equally, as the map requires; keys that merely collide are told apart by
        // operator==.
        return std::hash<const void*>()(key.klass) ^ (std::hash<std::string>()(key.name) * 31u);
    }
};
struct MethodCache
{
    Mutex mutex;
    std::unordered_map<MethodKey, ScriptingMethodMono, MethodKeyHash> methods;
};
MethodCache& GetMethodCache()
{
    static NeverDestroyed<MethodCache> s_Cache;
    return s_Cache.Get();
}

// The filter bits add up, so each one set can only reject more: instance-only together with
// static-only lets nothing through.
bool Passes(MonoMethod* method, int filter)
{
    uint32_t implementationFlags = 0;
    const bool isStatic =
        (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_STATIC) != 0;
    if ((filter & kSearchInstanceOnly) != 0 && isStatic)
        return false;
    if ((filter & kSearchStaticOnly) != 0 && !isStatic)
        return false;
    if ((filter & kSearchWithoutParameters) != 0 && GetMethodParameterCount(method) != 0)
        return false;
    return true;
}

bool IsGenericDefinition(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    // A generic definition cannot be called until its arguments are given: its signature fails.
    return signature == nullptr || std::string(mono_method_get_name(method)).find('<') != std::string::npos;
}
} // namespace

namespace Scripting
{
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter)
{
    // The most derived class comes first, so an override is found before the method it overrides.
    // A candidate the filter rejects does not end the search; a null class yields the null method.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (std::strcmp(mono_method_get_name(method), name) == 0 && !IsGenericDefinition(method) &&
                Passes(method, filter))
                return ScriptingMethodMono{method};
        }
        if ((filter & kSearchThisClassOnly) != 0)
            break;
    }
    return ScriptingMethodMono::Null;
}

ScriptingMethodMono FindMethodCached(MonoClass* klass, const char* name)
{
    // Rejected before the key is built, since a std::string cannot be made from a null pointer.
    if (klass == nullptr || name == nullptr)
        return ScriptingMethodMono::Null;
    MethodCache& cache = GetMethodCache();
    MethodKey key{klass, name};
    {
        Mutex::AutoLock lock(cache.mutex);
        auto found = cache.methods.find(key);
        // The stored value may be the null method: a remembered miss is returned without walking
        // the classes again.
        if (found != cache.methods.end())
            return found->second;
    }
    const ScriptingMethodMono method = GetMethodWithSearchOptions(klass, name, kSearchInstanceOnly);
    Mutex::AutoLock lock(cache.mutex);
    // Another thread may have stored the same key while the lock was free; emplace then keeps the
    // existing entry.
    cache.methods.emplace(std::move(key), method);
    return method;
}

void ClearMethodCache()
{
    MethodCache& cache = GetMethodCache();
    Mutex::AutoLock lock(cache.mutex);
    cache.methods.clear();
}
} // namespace Scripting
