// Internal calls of ZeltaEngine.Object and ZeltaEngine.Behaviour.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Resolves the wrapper or raises System.NullReferenceException in the managed caller.
template <class T>
T& GetReference(MonoObject* self)
{
    Object* object = ScriptingObjectToObject(self);
    // A null wrapper, a missing native object and an object of another type all end as nullptr
    // here. The type test has to come before the static_cast, which checks nothing itself.
    T* typed = object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
    // The return below dereferences the pointer, so this raise must not come back to this
    // function.
    if (typed == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *typed;
}

MonoString* Object_Get_Custom_PropName(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Object.get_name");
    return ZeltaStrToScriptingString(GetReference<Object>(self).GetName());
}

void Object_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Object.set_name");
    // Resolving the object first means a wrapper without a native object raises before the string
    // is converted.
    Object& object = GetReference<Object>(self);
    object.SetName(ScriptingStringToZeltaStr(value).c_str());
}

bool Object_CUSTOM_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    // The lookup runs under the object creation mutex instead of the thread check its neighbours
    // make. The pointer is only compared with null and never leaves the lock, so the answer holds
    // for the moment of the lookup.
    Mutex::AutoLock lock(gCreateObjectMutex);
    return Object::IDToPointer(instanceID) != nullptr;
}

bool Behaviour_Get_Custom_PropEnabled(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Behaviour.get_enabled");
    return GetReference<Behaviour>(self).GetEnabled();
}

void Behaviour_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Behaviour.set_enabled");
    GetReference<Behaviour>(self).SetEnabled(value);
}
} // namespace

void ExportEngineObjectBindings()
{
    // Names and functions are paired by index, and each array ends with its own nullptr. A new
    // entry goes at the same position in both.
    static const char* const kNames[] = {
        "ZeltaEngine.Object::get_name",
        "ZeltaEngine.Object::set_name",
        "ZeltaEngine.Object::DoesObjectWithInstanceIDExist",
        nullptr,
    };
    // The cast to const void* drops the signature, so the compiler cannot notice a function placed
    // beside the wrong name.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Object_Get_Custom_PropName),
        reinterpret_cast<const void*>(&Object_Set_Custom_PropName),
        reinterpret_cast<const void*>(&Object_CUSTOM_DoesObjectWithInstanceIDExist),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}

void ExportBehaviourBindings()
{
    static const char* const kNames[] = {
        "ZeltaEngine.Behaviour::get_enabled",
        "ZeltaEngine.Behaviour::set_enabled",
        nullptr,
    };
    // Getter and setter must keep the order of the names above; swapped, reading the property
    // would run the setter.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Behaviour_Get_Custom_PropEnabled),
        reinterpret_cast<const void*>(&Behaviour_Set_Custom_PropEnabled),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
