#pragma once
// The entry point through which a script-backed object transfers its managed instance's serialized
// fields, with any of the engine's transfer functions: the class's cached queue for the transfer is
// found (or a temporary one built) and run on the instance. Without an instance a temporary default
// instance stands in, so streams are consumed and type trees described all the same.
#include "Runtime/Scripting/ScriptingTypes.h"

struct MonoScriptCache;

// `cache` may be null (a temporary queue is built for the call).
template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache);

// The same for callers that hold the engine's opaque handles.
template <class TransferFunction>
void TransferScriptInstance(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            const MonoScriptCache* cache = nullptr)
{
    TransferScriptingObject(transfer, ToMonoObject(instance), klass, cache);
}
