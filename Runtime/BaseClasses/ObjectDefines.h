#pragma once
// Declaration helpers every object class uses, and the hide flags.
#include "Runtime/BaseClasses/RTTI.h"

// Hide flags: 7 bits kept in the object header and handed to scripts unchanged, except the two
// the engine itself acts on.
enum HideFlags
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSaveInEditor = 4,
    kNotEditable = 8,
    kDontSaveInBuild = 16,
    // Keeps the object alive through the unused-asset collection.
    kDontUnloadUnusedAsset = 32,
    // Destruction of the object is refused.
    kDontAllowDestruction = 64,
    kHideFlagsMask = 0x7F,
};

// In the class body: the static record accessor and the virtual one.
#define ZELTA_DECLARE_OBJECT(ClassName)                                                                      \
public:                                                                                                      \
    static const RTTI* GetTypeStatic();                                                                      \
    const RTTI* GetTypeInfoVirtualInternal() const override                                                  \
    {                                                                                                        \
        return GetTypeStatic();                                                                              \
    }                                                                                                        \
                                                                                                             \
private:

// In the class's .cpp: RecordName is the class's row in the class table.
#define ZELTA_DEFINE_OBJECT(ClassName, RecordName)                                                           \
    const RTTI* ClassName::GetTypeStatic()                                                                   \
    {                                                                                                        \
        return &ZeltaTypes::RecordName;                                                                      \
    }
