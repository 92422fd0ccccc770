#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Runtime/BaseClasses/TypeRecords.h"

// Constructed in this order, so the registered list follows the table.
#define ZELTA_MESSAGE(name, options, parameterType, scriptParameterName)                                     \
    MessageIdentifier k##name(#name, options, parameterType, scriptParameterName);
#include "Runtime/BaseClasses/MessageList.h"
#undef ZELTA_MESSAGE
