#pragma once
// Between managed wrappers and the engine objects they stand for. A wrapper holds its object's
// instance identifier; every internal call resolves it again, so a wrapper whose object was
// destroyed finds nothing instead of reaching freed memory.
#include <cstdint>

#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The instance identifier a wrapper holds (0 for null or a class without the field).
int32_t GetManagedInstanceID(MonoObject* wrapper);
// The live engine object of a wrapper, or null.
Object* ScriptingObjectToObject(MonoObject* wrapper);
// Binds a fresh wrapper to `object` (before its constructor runs).
void BindScriptingObject(MonoObject* wrapper, Object& object);

// Must be called after the core assembly loads (and again after a reload).
void RebuildScriptingObjectAccess();

ZeltaStr ScriptingStringToZeltaStr(MonoString* string);
MonoString* ZeltaStrToScriptingString(const char* text);

namespace Scripting
{
// Makes `wrapper` the managed face of `object`: binds it and holds it with a strong collector
// handle, freed when the object forgets its wrapper (at destruction). A previous wrapper is let go.
void ConnectScriptingObject(Object& object, MonoObject* wrapper);
// The wrapper of `object`, created (without a constructor) of the managed class of its native type
// on first use; null for a null object or a type without a managed class.
MonoObject* ObjectToScriptingObject(Object* object);
} // namespace Scripting
