#include "Runtime/BaseClasses/TypeRecords.h"

// Constant-initialised to the unregistered record, so that they are valid before any static
// constructor runs.
namespace ZeltaTypes
{
#define ZELTA_CLASS(identifier, name, base, flags) constinit RTTI name;
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
#define ZELTA_NON_CLASS_TYPE(identifier, symbol, name) constinit RTTI NonClass##symbol;
#include "Runtime/BaseClasses/NonClassTypeTable.h"
#undef ZELTA_NON_CLASS_TYPE
} // namespace ZeltaTypes
