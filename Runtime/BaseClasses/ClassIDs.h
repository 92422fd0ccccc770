#pragma once
// The persistent class identifiers as constants: kClassGameObject, kClassTransform, ...
#include <cstdint>

enum PersistentClassID : int32_t
{
#define ZELTA_CLASS(identifier, name, base, flags) kClass##name = identifier,
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
#define ZELTA_NON_CLASS_TYPE(identifier, symbol, name) kNonClass##symbol = identifier,
#include "Runtime/BaseClasses/NonClassTypeTable.h"
#undef ZELTA_NON_CLASS_TYPE
};

// The flags column of the class table.
enum ClassTableFlags
{
    kTypeNoFlags = 0,
    kTypeIsAbstract = 1,
    kTypeIsSealed = 2,
};
