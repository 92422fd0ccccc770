#pragma once
// Finding managed methods by name, once per class and name: messages sent by name (SendMessage)
// look their method up through the per-class cache, never per call.
#include "Runtime/Scripting/ScriptingTypes.h"

enum MethodSearchFilter
{
    kSearchAny = 0,
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchWithoutParameters = 4,
    kSearchThisClassOnly = 8,
};

namespace Scripting
{
// The first method of that exact name in declaration order (generic definitions skipped) that
// passes the filter, searching the base classes unless kSearchThisClassOnly is set.
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter);
// GetMethodWithSearchOptions(klass, name, kSearchInstanceOnly), remembered per (class, name),
// misses included. The key holds the whole name: two names never share an entry.
ScriptingMethodMono FindMethodCached(MonoClass* klass, const char* name);
// Forgets every remembered method (the classes go with a domain reload).
void ClearMethodCache();
} // namespace Scripting
