#pragma once
// Calling a script method by the rules of messages sent by name (SendMessage and its kin): at most
// one argument, converted to the method's parameter where the rules allow, delivered reflectively
// where they do not.
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

namespace Scripting
{
enum class MessageCallResult
{
    kCalled,  // the method ran (it may still have thrown: see `exception`)
    kRefused, // the argument count does not fit; the error is logged and nothing ran
};

// `argument` is the boxed value or object (null: no argument). A method without parameters is
// called without the argument. `result` (may be null) receives the return value, which the caller
// starts as a coroutine when the method returns an enumerator; `exception` (may be null) a thrown
// exception, which the caller logs with its behaviour's instance identifier.
MessageCallResult InvokeMethodWithOptionalArgument(MonoObject* target, ScriptingMethodMono method,
                                                   MonoObject* argument, MonoObject** result,
                                                   MonoObject** exception);
} // namespace Scripting
