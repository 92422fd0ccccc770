/*
 * Resolves the engine assembly's classes and methods by name into one shared table. The entries
 * come from an included list that is expanded twice: in the header into fields, and here into
 * lookups that log and count the required ones not found. Both expansions use the same macro names
 * with different bodies, so a new list entry gets its field and its lookup together. The table is
 * empty until filled and is emptied again by the clear function.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
CoreScriptingClasses s_Core;
constexpr const char* kEngineAssemblyLabel = "ZeltaEngine.dll";

// A missing Require entry is logged and counted; a missing Optional one just stays null, so its
// users must test it.
enum Requirement
{
    Require,
    Optional,
};
} // namespace

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    return s_Core;
}

// Walks a nested name from the outside in. For "A/B/C" it looks up A in the namespace, then B
// among A's nested types, then C among B's. Any part not found ends the walk with null.
MonoClass* FindClassInImage(MonoImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return mono_class_from_name(image, nameSpace, name);
    ZeltaStr outer(name, size_t(slash - name));
    MonoClass* klass = mono_class_from_name(image, nameSpace, outer.c_str());
    // Each further part names a class nested in the previous one.
    const char* part = slash + 1;
    while (klass != nullptr)
    {
        const char* next = std::strchr(part, '/');
        const ZeltaStr inner = next == nullptr ? ZeltaStr(part) : ZeltaStr(part, size_t(next - part));
        // Mono keeps its position in this pointer; it must be null to start an enumeration, hence
        // a fresh one at each level.
        void* iterator = nullptr;
        MonoClass* found = nullptr;
        while (MonoClass* nested = mono_class_get_nested_types(klass, &iterator))
        {
            if (inner == mono_class_get_name(nested))
            {
                found = nested;
                break;
            }
        }
        klass = found;
        // No further slash means that klass is already the innermost class, or null if the last
        // part was not found.
        if (next == nullptr)
            break;
        part = next + 1;
    }
    return klass;
}

// A null class gives a null method, which lets the method macro below pass a class lookup straight
// in without testing it.
ScriptingMethodMono FindMethodInClass(MonoClass* klass, const char* name, int parameterCount)
{
    ScriptingMethodMono result;
    if (klass != nullptr)
        result.method = mono_class_get_method_from_name(klass, name, parameterCount);
    return result;
}

int FillCoreScriptingClasses(MonoImage* engineImage)
{
    s_Core = CoreScriptingClasses();
    int missing = 0;
#define CORE_TYPE(member, requirement, nameSpace, name)                                                      \
    s_Core.member = FindClassInImage(engineImage, nameSpace, name);                                          \
    if (s_Core.member == nullptr && requirement == Require)                                                  \
    {                                                                                                        \
        ErrorString(Format("Unable to find type [%s]%s.%s", kEngineAssemblyLabel, nameSpace, name));         \
        ++missing;                                                                                           \
    }
// A class that is not found is reported here as a missing method, once for each required method
// listed under it.
#define CORE_METHOD(member, requirement, nameSpace, className, method, parameters)                           \
    s_Core.member =                                                                                          \
        FindMethodInClass(FindClassInImage(engineImage, nameSpace, className), method, parameters);          \
    if (s_Core.member.IsNull() && requirement == Require)                                                    \
    {                                                                                                        \
        ErrorString(Format("Unable to find method %s in [%s]%s.%s", method, kEngineAssemblyLabel, nameSpace, \
                           className));                                                                      \
        ++missing;                                                                                           \
    }
#include "Runtime/Scripting/CoreScriptingClassList.h"
#undef CORE_TYPE
#undef CORE_METHOD
    return missing;
}

void ClearCoreScriptingClasses()
{
    s_Core = CoreScriptingClasses();
}
