#pragma once
// The core assembly's classes and methods the engine calls by name, filled when the assembly
// loads (CoreScriptingClassList.h is the table).
#include "Runtime/Scripting/ScriptingTypes.h"

struct CoreScriptingClasses
{
#define CORE_TYPE(member, requirement, nameSpace, name) MonoClass* member = nullptr;
#define CORE_METHOD(member, requirement, nameSpace, className, method, parameters) ScriptingMethodMono member;
#include "Runtime/Scripting/CoreScriptingClassList.h"
#undef CORE_TYPE
#undef CORE_METHOD
};

const CoreScriptingClasses& GetCoreScriptingClasses();
// Looks every entry up in `engineImage`; a missing required one logs "Unable to find type ..." or
// "Unable to find method ...". Returns the number of required entries missing.
int FillCoreScriptingClasses(MonoImage* engineImage);
void ClearCoreScriptingClasses();

// A class of an image by namespace and name; a name with "/" is a chain of nested classes.
MonoClass* FindClassInImage(MonoImage* image, const char* nameSpace, const char* name);
// A method of exactly that class by name and parameter count (-1: any count).
ScriptingMethodMono FindMethodInClass(MonoClass* klass, const char* name, int parameterCount);
