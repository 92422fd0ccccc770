/*
 * Delivers one call to a managed method with at most one loosely typed argument. The parameter
 * count is settled first: a method without parameters drops the argument, and a count that cannot
 * fit is logged and refused. Then the type codes of parameter and argument decide whether the
 * value goes straight to the runtime or through the class library's reflective invocation.
 */
#include "Runtime/Scripting/ScriptingMessageInvocation.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Only these three kinds convert into each other here; a long sent to an int parameter goes to the
// binder.
bool IsNumeric(int type)
{
    return type == MONO_TYPE_I4 || type == MONO_TYPE_R4 || type == MONO_TYPE_R8;
}

// The boxed number as a double, then as the parameter's type.
void ConvertNumber(MonoObject* argument, int from, int to, void* storage)
{
    const void* value = mono_object_unbox(argument);
    double number = 0;
    if (from == MONO_TYPE_I4)
        number = *static_cast<const int32_t*>(value);
    else if (from == MONO_TYPE_R4)
        number = *static_cast<const float*>(value);
    else
        number = *static_cast<const double*>(value);
    // Going through double keeps every int32 exact, and the cast to int drops the fraction: 2.7
    // arrives as 2.
    if (to == MONO_TYPE_I4)
        *static_cast<int32_t*>(storage) = int32_t(number);
    else if (to == MONO_TYPE_R4)
        *static_cast<float*>(storage) = float(number);
    else
        *static_cast<double*>(storage) = number;
}

void RefuseCount(MonoObject* target, MonoMethod* method, bool withArgument, int count)
{
    const char* name = mono_method_get_name(method);
    const char* className = target != nullptr ? mono_class_get_name(mono_object_get_class(target)) : "";
    // Both texts take the same four values in the same order, so one argument list serves either.
    ErrorString(Format(withArgument ? "Failed to call function %s of class %s\nCalling function %s with 1 "
                                      "parameter but the function requires %d."
                                    : "Failed to call function %s of class %s\nCalling function %s with no "
                                      "parameters but the function requires %d.",
                       name, className, name, count));
}
} // namespace

namespace Scripting
{
MessageCallResult InvokeMethodWithOptionalArgument(MonoObject* target, ScriptingMethodMono method,
                                                   MonoObject* argument, MonoObject** result,
                                                   MonoObject** exception)
{
    MonoObject* localResult = nullptr;
    MonoObject* localException = nullptr;
    MonoObject*& resultSlot = result != nullptr ? *result : localResult;
    MonoObject*& exceptionSlot = exception != nullptr ? *exception : localException;
    // Cleared before the first return, so a refused call leaves null in both slots.
    resultSlot = exceptionSlot = nullptr;
    if (method.IsNull())
        return MessageCallResult::kRefused;

    const int count = GetMethodParameterCount(method.method);
    ScriptingInvocation invocation(target, method);
    invocation.logException = false;
    if (count == 0)
    {
        resultSlot = invocation.Invoke(&exceptionSlot);
        return MessageCallResult::kCalled;
    }
    // Past this point there is exactly one parameter and one argument: a null argument for one
    // parameter is refused, and so is an argument for two.
    if (argument == nullptr || count > 1)
    {
        RefuseCount(target, method.method, argument != nullptr, count);
        return MessageCallResult::kRefused;
    }

    void* iterator = nullptr;
    MonoType* parameter = mono_signature_get_params(mono_method_signature(method.method), &iterator);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    const int wanted = mono_type_get_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int given = mono_type_get_type(mono_class_get_type(argumentClass));
    // Room for a converted number: the runtime reads the parameter through this pointer.
    double converted = 0;
    void* value = nullptr;
    // The type codes from bool to double are contiguous. Equal codes pass the boxed data itself;
    // an int 3 for a float parameter is written as 3.0f into `converted`; an int for a bool
    // matches neither branch, leaves `value` null and goes to the binder.
    if (wanted >= MONO_TYPE_BOOLEAN && wanted <= MONO_TYPE_R8)
    {
        if (given == wanted)
            value = mono_object_unbox(argument);
        else if (IsNumeric(wanted) && IsNumeric(given))
        {
            ConvertNumber(argument, given, wanted, &converted);
            value = &converted;
        }
    }
    else if (wanted == MONO_TYPE_VALUETYPE)
    {
        if (argumentClass == parameterClass)
            value = mono_object_unbox(argument);
    }
    else if (wanted == MONO_TYPE_CLASS)
    {
        // The runtime takes a reference argument as the object pointer itself, where a value type
        // needs a pointer to its unboxed data.
        if (mono_object_isinst(argument, parameterClass) != nullptr)
            value = argument;
    }
    else if (wanted == MONO_TYPE_STRING)
    {
        if (given == MONO_TYPE_STRING)
            value = argument;
    }
    else if (wanted == MONO_TYPE_OBJECT)
        value = argument;

    if (value != nullptr)
    {
        void* arguments[] = {value};
        resultSlot = mono_runtime_invoke(method.method, target, arguments, &exceptionSlot);
        if (exceptionSlot != nullptr)
            resultSlot = nullptr;
        return MessageCallResult::kCalled;
    }
    // No conversion of ours applies: the class library's binder tries its own.
    ScriptingInvocation reflective(GetCoreScriptingClasses().invokeMember);
    reflective.logException = false;
    reflective.AddObject(target);
    reflective.AddString(mono_method_get_name(method.method));
    reflective.AddObject(argument);
    // A binder that finds no fit reports it through the exception slot, so the outcome still
    // counts as called.
    resultSlot = reflective.Invoke(&exceptionSlot);
    return MessageCallResult::kCalled;
}
} // namespace Scripting
