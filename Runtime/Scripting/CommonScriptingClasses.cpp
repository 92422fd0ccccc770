/*
 * Keeps one shared table of class library classes and methods that native code can use without
 * looking them up again. Filling runs the registered module callbacks, resets the table and then
 * looks each entry up in Mono's core library. Readers get the shared table as const; whoever fills
 * or clears it passes a table in by reference, normally the writable one. The pointers belong to
 * the loaded class library, so the table must be filled before use and refilled after a reload.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
CommonScriptingClasses s_Common;

// Created on first use, so a module may register during static initialization, whatever the order
// of the source files.
std::vector<ModuleScriptingClassesCallback>& ModuleCallbacks()
{
    static NeverDestroyed<std::vector<ModuleScriptingClassesCallback>> s_Callbacks;
    return s_Callbacks.Get();
}

MonoClass* Corlib(const char* nameSpace, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), nameSpace, name);
}
} // namespace

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    return s_Common;
}

CommonScriptingClasses& GetWritableCommonScriptingClasses()
{
    return s_Common;
}

void RegisterModuleScriptingClassesCallback(ModuleScriptingClassesCallback callback)
{
    ModuleCallbacks().push_back(callback);
}

void FillCommonScriptingClasses(CommonScriptingClasses& table, MonoImage* engineImage)
{
    // Callbacks run on every fill, before the reset, so one that reads this table sees its earlier
    // contents.
    for (ModuleScriptingClassesCallback callback : ModuleCallbacks())
        callback();
    // Starting from an empty table leaves a failed lookup null instead of keeping a pointer from
    // the previous load.
    table = CommonScriptingClasses();
    table.engineImage = engineImage;
    table.enumClass = mono_get_enum_class();
    table.iEnumerator = Corlib("System.Collections", "IEnumerator");
    table.systemObject = mono_get_object_class();
    table.intPtr = mono_get_intptr_class();
    table.uInt16 = mono_get_uint16_class();
    table.uInt32 = mono_get_uint32_class();
    table.uInt64 = mono_get_uint64_class();
    table.int16 = mono_get_int16_class();
    table.int32 = mono_get_int32_class();
    table.int64 = mono_get_int64_class();
    table.boolean = mono_get_boolean_class();
    table.multicastDelegate = Corlib("System", "MulticastDelegate");
    table.hashtable = Corlib("System.Collections", "Hashtable");
    table.arrayList = Corlib("System.Collections", "ArrayList");
    table.dateTime = Corlib("System", "DateTime");
    table.iDictionary = Corlib("System.Collections", "IDictionary");
    table.iList = Corlib("System.Collections", "IList");
    table.sByte = mono_get_sbyte_class();
    table.byte = mono_get_byte_class();
    table.charClass = mono_get_char_class();
    table.string = mono_get_string_class();
    table.single = mono_get_single_class();
    // Rank 1 makes this the class of float[].
    table.floatSingleArray = mono_array_class_get(mono_get_single_class(), 1);
    table.doubleClass = mono_get_double_class();
    // These two lookups need iEnumerator, so they must stay below its assignment.
    table.iEnumeratorMoveNext.method = mono_class_get_method_from_name(table.iEnumerator, "MoveNext", 0);
    table.iEnumeratorGetCurrent.method = mono_class_get_method_from_name(table.iEnumerator, "get_Current", 0);
    if (MonoClass* disposable = Corlib("System", "IDisposable"))
        table.iDisposableDispose.method = mono_class_get_method_from_name(disposable, "Dispose", 0);
}

void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    table = CommonScriptingClasses();
}
