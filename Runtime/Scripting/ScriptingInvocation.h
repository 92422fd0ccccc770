#pragma once
// A prepared managed call: the one way native code calls managed code. A managed exception never
// crosses into native code: Invoke catches it, logs it with its managed stack trace (unless the
// caller asked to log it itself) and returns null.
#include <cstdint>

#include "Runtime/Scripting/ScriptingArguments.h"

class ScriptingInvocation : public ScriptingArguments
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodMono method) : m_Method(method) {}
    ScriptingInvocation(MonoObject* target, ScriptingMethodMono method) : m_Method(method), m_Object(target)
    {
    }
    // A static or instance method of `klass` (or its bases) by name, with any parameter count.
    ScriptingInvocation(MonoClass* klass, const char* methodName);
    // A method looked up by assembly name, namespace, class and method name.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                        const char* methodName);

    ScriptingMethodMono method() const { return m_Method; }
    void SetMethod(ScriptingMethodMono method) { m_Method = method; }
    void SetObject(MonoObject* target) { m_Object = target; }
    MonoObject* GetObject() const { return m_Object; }
    void SetFallbackObject(MonoObject* target) { m_FallbackObject = target; }

    int32_t logInstanceID = 0;
    bool logException = true;

    // Calls the method. `exception` (may be null) receives a thrown exception. The result is null
    // for methods returning void and after an exception.
    MonoObject* Invoke(MonoObject** exception = nullptr);
    // Typed results (0/false/null after an exception or on a result of another type).
    bool InvokeBool(MonoObject** exception = nullptr);
    int32_t InvokeInt(MonoObject** exception = nullptr);
    MonoString* InvokeString(MonoObject** exception = nullptr);
    // Calls only when Check() passes.
    MonoObject* InvokeChecked(MonoObject** exception = nullptr);
    // The argument list fits the method; logs why not.
    bool Check() const;
    // Cuts the arguments to the method's parameter count.
    void AdjustArgumentsToMatchMethod();

private:
    ScriptingMethodMono m_Method;
    MonoObject* m_Object = nullptr;
    MonoObject* m_FallbackObject = nullptr;
};

// The parameter count of a method (-1 for the null method).
int GetMethodParameterCount(MonoMethod* method);
