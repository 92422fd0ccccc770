// Internal calls of ZeltaEngine.VudoRuvoviroz and ZeltaEngine.Coroutine: coroutines and Invoke.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Serialization/SerializedValueBindings.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Mono/VudoRuvovirozInvoke.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// Turns the managed self into its native behaviour for the entry points below. A null self, a
// wrapper whose native object is gone and an object of another type all end as a null pointer here
// and raise the same managed exception.
VudoRuvoviroz& Self(MonoObject* self)
{
    Object* object = ScriptingObjectToObject(self);
    VudoRuvoviroz* behaviour = object != nullptr && object->IsDerivedFrom<VudoRuvoviroz>()
                                   ? static_cast<VudoRuvoviroz*>(object)
                                   : nullptr;
    // The dereference below is valid only because raising leaves this function and does not come
    // back.
    if (behaviour == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *behaviour;
}

// Starts a coroutine from an enumerator the script has already made. The result is null when the
// game object is inactive, when the enumerator is refused, or when the coroutine finishes during
// its first run, because a wrapper is made only for one that is still running.
MonoObject* VudoRuvoviroz_CUSTOM_StartCoroutine_Auto_Internal(MonoObject* self, MonoObject* routine)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("StartCoroutine_Auto_Internal");
    // Tested before self is resolved, so a null routine is the error reported even if self is bad
    // too.
    if (routine == nullptr)
        Scripting::RaiseNullException("routine is null");
    return Self(self).StartCoroutineManaged2(routine);
}

// Starts a coroutine by method name, with value as its one argument. An inactive object or an
// unknown name is logged and gives null; neither raises an exception.
MonoObject* VudoRuvoviroz_CUSTOM_StartCoroutine(MonoObject* self, MonoString* name, MonoObject* value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("StartCoroutine");
    VudoRuvoviroz& behaviour = Self(self);
    return behaviour.StartCoroutineManaged(ScriptingStringToZeltaStr(name).c_str(), value);
}

void VudoRuvoviroz_CUSTOM_StopCoroutine(MonoObject* self, MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("StopCoroutine");
    VudoRuvoviroz& behaviour = Self(self);
    behaviour.StopCoroutine(ScriptingStringToZeltaStr(name).c_str());
}

// Stops by identity: routine must be the same enumerator object that was started, not another one
// made by the same method.
void VudoRuvoviroz_CUSTOM_StopCoroutineViaEnumerator_Auto(MonoObject* self, MonoObject* routine)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("StopCoroutineViaEnumerator_Auto");
    Self(self).StopCoroutineFromEnumeratorManaged(routine);
}

// Here routine is the managed coroutine wrapper, not an enumerator. A null one is ignored, but
// only after self has been checked.
void VudoRuvoviroz_CUSTOM_StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("StopCoroutine_Auto");
    VudoRuvoviroz& behaviour = Self(self);
    if (routine == nullptr)
        return;
    void* pointer = nullptr;
    // The native pointer is read out of the wrapper's m_Ptr field. If the class has no such field,
    // pointer stays null and StopCoroutineManaged does nothing. Otherwise StopCoroutineManaged
    // reads through it, so m_Ptr must be null or point to a live Coroutine.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(routine), "m_Ptr"))
        mono_field_get_value(routine, field, &pointer);
    behaviour.StopCoroutineManaged(static_cast<Coroutine*>(pointer));
}

// Calls queued by Invoke stay queued: the cancelling goes by the Coroutine::ContinueCoroutine
// callback, while Invoke queues a different one.
void VudoRuvoviroz_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("StopAllCoroutines");
    Self(self).StopAllCoroutines();
}

void VudoRuvoviroz_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* name, float time, float repeatRate)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("InvokeRepeating");
    VudoRuvoviroz& behaviour = Self(self);
    // Refused before anything is queued. A rate of 0.5 passes, 0.00001 and negative rates raise,
    // and 0 passes and makes the same request as Invoke.
    if (!IsValidInvokeRepeatRate(repeatRate))
        Scripting::RaiseManagedException("ZeltaEngine", "ZeltaException",
                                         "Invoke repeat rate has to be larger than 0.00001F)");
    InvokeDelayed(behaviour, ScriptingStringToZeltaStr(name).c_str(), time, repeatRate);
}

void VudoRuvoviroz_CUSTOM_Invoke(MonoObject* self, MonoString* name, float time)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Invoke");
    VudoRuvoviroz& behaviour = Self(self);
    InvokeDelayed(behaviour, ScriptingStringToZeltaStr(name).c_str(), time, 0.0f);
}

void VudoRuvoviroz_CUSTOM_Internal_CancelInvokeAll(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Internal_CancelInvokeAll");
    CancelInvoke(Self(self));
}

// Only calls whose stored name equals this one are cancelled; the variant above takes no name and
// so covers all of the behaviour's Invoke calls.
void VudoRuvoviroz_CUSTOM_CancelInvoke(MonoObject* self, MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("CancelInvoke");
    VudoRuvoviroz& behaviour = Self(self);
    CancelInvoke(behaviour, ScriptingStringToZeltaStr(name).c_str());
}

bool VudoRuvoviroz_CUSTOM_Internal_IsInvokingAll(MonoObject* self)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Internal_IsInvokingAll");
    return IsInvoking(Self(self));
}

bool VudoRuvoviroz_CUSTOM_IsInvoking(MonoObject* self, MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("IsInvoking");
    VudoRuvoviroz& behaviour = Self(self);
    return IsInvoking(behaviour, ScriptingStringToZeltaStr(name).c_str());
}
MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoObject* type)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("CreateInstanceFromType");
    if (type == nullptr)
        Scripting::RaiseNullException("Type is null");
    // A System.Type object is unwrapped in two steps, reflection object to MonoType to MonoClass.
    // The cast is unchecked, so type must really be a System.Type.
    MonoClass* klass =
        mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)));
    VudoRuvoviroz* instance = CreateScriptableObject(klass);
    return instance != nullptr ? instance->GetInstance() : nullptr;
}
} // namespace

// Hands the two tables to the registration, then exports the coroutine and serialized-value
// bindings.
void ExportBehaviourScriptBindings()
{
    static const char* const kNames[] = {
        "ZeltaEngine.VudoRuvoviroz::StartCoroutine_Auto_Internal",
        "ZeltaEngine.VudoRuvoviroz::StartCoroutine",
        "ZeltaEngine.VudoRuvoviroz::StopCoroutine",
        "ZeltaEngine.VudoRuvoviroz::StopCoroutineViaEnumerator_Auto",
        "ZeltaEngine.VudoRuvoviroz::StopCoroutine_Auto",
        "ZeltaEngine.VudoRuvoviroz::StopAllCoroutines",
        "ZeltaEngine.VudoRuvoviroz::InvokeRepeating",
        "ZeltaEngine.VudoRuvoviroz::Invoke",
        "ZeltaEngine.VudoRuvoviroz::Internal_CancelInvokeAll",
        "ZeltaEngine.VudoRuvoviroz::CancelInvoke",
        "ZeltaEngine.VudoRuvoviroz::Internal_IsInvokingAll",
        "ZeltaEngine.VudoRuvoviroz::IsInvoking",
        "ZeltaEngine.ScriptableObject::CreateInstanceFromType",
        nullptr,
    };
    // Must stay in step with kNames: the same index means the same call (index 4 is
    // StopCoroutine_Auto in both), and each table ends with a null. The casts erase the
    // signatures, so the compiler reports neither a swapped row nor a function that differs from
    // its managed declaration.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_StartCoroutine_Auto_Internal),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_StartCoroutine),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_StopCoroutine),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_StopCoroutineViaEnumerator_Auto),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_StopCoroutine_Auto),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_StopAllCoroutines),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_InvokeRepeating),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_Invoke),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_Internal_CancelInvokeAll),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_CancelInvoke),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_Internal_IsInvokingAll),
        reinterpret_cast<const void*>(&VudoRuvoviroz_CUSTOM_IsInvoking),
        reinterpret_cast<const void*>(&ScriptableObject_CUSTOM_CreateInstanceFromType),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
    ExportCoroutineBindings();
    ExportSerializedValueBindings();
}
