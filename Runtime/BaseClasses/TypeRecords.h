#pragma once
// The static type record of every class of the class table and of every non-class type:
// ZeltaTypes::GameObject, ZeltaTypes::NonClassFloat, ... Include this only where records of
// classes whose headers are not at hand are needed (tables of rules, tests); classes with code
// reach their own record through GetTypeStatic().
#include "Runtime/BaseClasses/RTTI.h"

namespace ZeltaTypes
{
#define ZELTA_CLASS(identifier, name, base, flags) extern RTTI name;
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
#define ZELTA_NON_CLASS_TYPE(identifier, symbol, name) extern RTTI NonClass##symbol;
#include "Runtime/BaseClasses/NonClassTypeTable.h"
#undef ZELTA_NON_CLASS_TYPE
} // namespace ZeltaTypes
