#pragma once
// The class library's classes and methods the engine uses everywhere, refilled after every load.
#include "Runtime/Scripting/ScriptingTypes.h"

struct CommonScriptingClasses
{
    MonoImage* engineImage = nullptr; // the image of ZeltaEngine.Object
    MonoClass* enumClass = nullptr;
    MonoClass* iEnumerator = nullptr;
    MonoClass* systemObject = nullptr;
    MonoClass* intPtr = nullptr;
    MonoClass* uInt16 = nullptr;
    MonoClass* uInt32 = nullptr;
    MonoClass* uInt64 = nullptr;
    MonoClass* int16 = nullptr;
    MonoClass* int32 = nullptr;
    MonoClass* int64 = nullptr;
    MonoClass* boolean = nullptr;
    MonoClass* multicastDelegate = nullptr;
    MonoClass* hashtable = nullptr;
    MonoClass* arrayList = nullptr;
    MonoClass* dateTime = nullptr;
    MonoClass* iDictionary = nullptr;
    MonoClass* iList = nullptr;
    MonoClass* sByte = nullptr;
    MonoClass* byte = nullptr;
    MonoClass* charClass = nullptr;
    MonoClass* string = nullptr;
    MonoClass* single = nullptr;
    MonoClass* floatSingleArray = nullptr;
    MonoClass* doubleClass = nullptr;
    ScriptingMethodMono iEnumeratorMoveNext;
    ScriptingMethodMono iEnumeratorGetCurrent;
    ScriptingMethodMono iDisposableDispose;
};

using ModuleScriptingClassesCallback = void (*)();

const CommonScriptingClasses& GetCommonScriptingClasses();
// Runs the registered module callbacks first, so modules refresh their own tables, then fills the
// table from the class library and `engineImage`.
void FillCommonScriptingClasses(CommonScriptingClasses& table, MonoImage* engineImage);
void ClearCommonScriptingClasses(CommonScriptingClasses& table);
CommonScriptingClasses& GetWritableCommonScriptingClasses();
void RegisterModuleScriptingClassesCallback(ModuleScriptingClassesCallback callback);
