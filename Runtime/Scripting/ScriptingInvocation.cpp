/*
 * Finds managed methods and calls them with the arguments collected in the base class. A call
 * picks its target object, passes the pointer array to the runtime and gathers any exception in a
 * slot, from which it is logged or left to the caller. The typed variants run through the same
 * path and then check the class of the result before unboxing it. Invoke itself trusts that target
 * and arguments suit the method; InvokeChecked tests this first.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/StringFormat.h"

int GetMethodParameterCount(MonoMethod* method)
{
    if (method == nullptr)
        return -1;
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature == nullptr ? -1 : int(mono_signature_get_param_count(signature));
}

namespace
{
// The runtime wants somewhere to write the implementation flags, although only the returned flags
// matter here.
bool IsStatic(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    return (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_STATIC) != 0;
}
} // namespace

// Starts at `klass` and moves up through its parents, so the most derived match wins. The -1
// accepts any parameter count. Without a match the method stays null and Invoke does nothing.
ScriptingInvocation::ScriptingInvocation(MonoClass* klass, const char* methodName)
{
    for (MonoClass* current = klass; current != nullptr && m_Method.IsNull();
         current = mono_class_get_parent(current))
        m_Method.method = mono_class_get_method_from_name(current, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace,
                                         const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr
                           ? manager->GetMonoClassWithAssemblyName(className, nameSpace, assemblyName)
                           : nullptr;
    if (klass != nullptr)
        m_Method.method = mono_class_get_method_from_name(klass, methodName, -1);
}

MonoObject* ScriptingInvocation::Invoke(MonoObject** exception)
{
    MonoObject* localException = nullptr;
    // The runtime needs a slot even if the caller passed none, since an exception without one
    // would not be caught. It is cleared before the null-method test, so the caller never reads a
    // stale value.
    MonoObject** slot = exception != nullptr ? exception : &localException;
    *slot = nullptr;
    if (m_Method.IsNull())
        return nullptr;
    // The fallback object is used only when no explicit target was set.
    MonoObject* target = m_Object != nullptr ? m_Object : m_FallbackObject;
    MonoObject* result = mono_runtime_invoke(m_Method.method, target, InArgs(), slot);
    if (*slot != nullptr)
    {
        if (logException)
            Scripting::LogException(*slot, logInstanceID, nullptr);
        return nullptr;
    }
    return result;
}

bool ScriptingInvocation::InvokeBool(MonoObject** exception)
{
    MonoObject* result = Invoke(exception);
    // Value types come back boxed. Testing the class first keeps a method that returns another
    // type from having its bytes read as a bool.
    if (result == nullptr || mono_object_get_class(result) != mono_get_boolean_class())
        return false;
    return *static_cast<uint8_t*>(mono_object_unbox(result)) != 0;
}

int32_t ScriptingInvocation::InvokeInt(MonoObject** exception)
{
    MonoObject* result = Invoke(exception);
    if (result == nullptr || mono_object_get_class(result) != mono_get_int32_class())
        return 0;
    return *static_cast<int32_t*>(mono_object_unbox(result));
}

// A string is a reference type, so the result is the string itself and needs no unboxing.
MonoString* ScriptingInvocation::InvokeString(MonoObject** exception)
{
    MonoObject* result = Invoke(exception);
    if (result == nullptr || mono_object_get_class(result) != mono_get_string_class())
        return nullptr;
    return reinterpret_cast<MonoString*>(result);
}

// The null test comes first because the later ones read the method. The fallback object counts as
// a target, so setting one for a static method fails the check too.
bool ScriptingInvocation::Check() const
{
    if (m_Method.IsNull())
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    const bool isStatic = IsStatic(m_Method.method);
    const MonoObject* target = m_Object != nullptr ? m_Object : m_FallbackObject;
    if (!isStatic && target == nullptr)
    {
        ErrorString(Format("Failed to call instance function %s because the no object was provided",
                           mono_method_get_name(m_Method.method)));
        return false;
    }
    if (isStatic && target != nullptr)
    {
        ErrorString(Format("Failed to call static function %s because an object was provided",
                           mono_method_get_name(m_Method.method)));
        return false;
    }
    if (!CheckArgumentsAgainstMethod(m_Method.method))
    {
        ErrorString(Format("Failed to call function %s: the arguments do not match its parameters",
                           mono_method_get_name(m_Method.method)));
        return false;
    }
    return true;
}

MonoObject* ScriptingInvocation::InvokeChecked(MonoObject** exception)
{
    // Cleared here as well, because a failed check returns before Invoke would do it.
    if (exception != nullptr)
        *exception = nullptr;
    if (!Check())
        return nullptr;
    return Invoke(exception);
}

// With three arguments and a method taking one, only the first remains. A null method reports -1,
// which TruncateTo ignores, leaving the list as it was.
void ScriptingInvocation::AdjustArgumentsToMatchMethod()
{
    TruncateTo(GetMethodParameterCount(m_Method.method));
}
