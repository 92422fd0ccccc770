/*
 * Translates between engine objects and their managed wrappers, and between engine and managed
 * strings. Field offsets looked up once from the core assembly let the code read and write a
 * wrapper's raw memory directly, so the rebuild must run before wrappers are bound or resolved.
 * Going to managed code, an object's cached wrapper is reused or a new one is created and
 * connected; coming back, the stored identifier is looked up among live objects.
 */
#include "Runtime/Scripting/ScriptingObjectAccess.h"

#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Byte offsets of ZeltaEngine.Object's fields inside a managed object; 0 while unknown (a real
// offset is never 0: the object header comes first).
uint32_t s_InstanceIDOffset = 0;
uint32_t s_CachedPtrOffset = 0;

void ReleaseScriptingHandle(uint32_t handle)
{
    // Objects can outlive the runtime, and a handle must not be passed to it once it is down.
    if (IsMonoInitialized())
        mono_gchandle_free(handle);
}
} // namespace

void RebuildScriptingObjectAccess()
{
    // Installed before the early return below, so handles can be released even when the core class
    // is absent.
    Object::SetScriptingHandleReleaser(&ReleaseScriptingHandle);
    // Reset first, so a failed lookup leaves the offset unknown instead of keeping one from the
    // previous assembly.
    s_InstanceIDOffset = s_CachedPtrOffset = 0;
    MonoClass* object = GetCoreScriptingClasses().object;
    if (object == nullptr)
        return;
    if (MonoClassField* field = mono_class_get_field_from_name(object, "m_InstanceID"))
        s_InstanceIDOffset = mono_field_get_offset(field);
    if (MonoClassField* field = mono_class_get_field_from_name(object, "m_CachedPtr"))
        s_CachedPtrOffset = mono_field_get_offset(field);
}

int32_t GetManagedInstanceID(MonoObject* wrapper)
{
    // The class test comes before the raw read: in an unrelated object the bytes at this offset
    // would be something else.
    if (wrapper == nullptr || s_InstanceIDOffset == 0 ||
        !mono_class_is_subclass_of(mono_object_get_class(wrapper), GetCoreScriptingClasses().object, 0))
        return 0;
    int32_t id = 0;
    std::memcpy(&id, reinterpret_cast<const char*>(wrapper) + s_InstanceIDOffset, sizeof(id));
    return id;
}

Object* ScriptingObjectToObject(MonoObject* wrapper)
{
    const int32_t id = GetManagedInstanceID(wrapper);
    if (id == 0)
        return nullptr;
    // The mutex covers the lookup only; it does not keep the returned object alive afterwards.
    Mutex::AutoLock lock(gCreateObjectMutex);
    return Object::IDToPointer(id);
}

void BindScriptingObject(MonoObject* wrapper, Object& object)
{
    if (wrapper == nullptr || s_InstanceIDOffset == 0)
        return;
    const int32_t id = object.GetInstanceID();
    std::memcpy(reinterpret_cast<char*>(wrapper) + s_InstanceIDOffset, &id, sizeof(id));
    // Plain data, not a reference: no write barrier is needed for either field.
    Object* pointer = &object;
    std::memcpy(reinterpret_cast<char*>(wrapper) + s_CachedPtrOffset, &pointer, sizeof(pointer));
}

ZeltaStr ScriptingStringToZeltaStr(MonoString* string)
{
    if (string == nullptr)
        return ZeltaStr();
    char* utf8 = mono_string_to_utf8(string);
    ZeltaStr result(utf8 != nullptr ? utf8 : "");
    // The UTF-8 buffer belongs to the caller and is freed with the runtime's own function once the
    // result is built.
    mono_free(utf8);
    return result;
}

MonoString* ZeltaStrToScriptingString(const char* text)
{
    return mono_string_new(mono_domain_get(), text != nullptr ? text : "");
}

namespace Scripting
{
void ConnectScriptingObject(Object& object, MonoObject* wrapper)
{
    // The old wrapper is let go before a new one is stored; with a null wrapper this is all that
    // happens.
    if (object.GetCachedScriptingObject() != nullptr)
        object.SetCachedScriptingObject(nullptr);
    if (wrapper == nullptr)
        return;
    BindScriptingObject(wrapper, object);
    object.SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    object.SetScriptingHandle(mono_gchandle_new(wrapper, false));
}

MonoObject* ObjectToScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Returning the cached wrapper gives managed code the same object each time, so reference
    // comparison works.
    if (ScriptingObjectPtr cached = object->GetCachedScriptingObject())
        return reinterpret_cast<MonoObject*>(cached);
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->TypeToScriptingClass(object->GetType()) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoObject* wrapper = manager->CreateInstance(klass);
    // If no instance could be created, this connects nothing and null is returned.
    ConnectScriptingObject(*object, wrapper);
    return wrapper;
}
} // namespace Scripting
