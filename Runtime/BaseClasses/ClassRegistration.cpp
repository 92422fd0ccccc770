#include "Runtime/BaseClasses/ClassRegistration.h"

void RegisterBuiltinTypes(TypeManager& manager)
{
#define ZELTA_NON_CLASS_TYPE(identifier, symbol, name)                                                       \
    manager.RegisterNonClassType(identifier, &ZeltaTypes::NonClass##symbol, name, "");
#include "Runtime/BaseClasses/NonClassTypeTable.h"
#undef ZELTA_NON_CLASS_TYPE
}
