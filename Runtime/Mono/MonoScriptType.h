#pragma once
// What a managed class is to the engine, as the script cache records it.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"

enum MonoScriptType : int32_t
{
    kScriptTypeVudoRuvovirozDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerivedFromVudoRuvovirozOrScriptableObject = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

inline bool IsValidScriptType(MonoScriptType type)
{
    return type == kScriptTypeVudoRuvovirozDerived || type == kScriptTypeScriptableObjectDerived ||
           type == kScriptTypeEditorScriptableObjectDerived;
}

// The message for an invalid type ("" for a valid one); an empty class name reads "Unknown".
ZeltaStr FormatScriptTypeError(MonoScriptType type, const char* className);
