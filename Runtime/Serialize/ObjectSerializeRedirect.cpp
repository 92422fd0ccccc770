// The redirects of Object itself (which transfers nothing in the player).
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"

#if !(__has_include("Runtime/Serialize/GenerateTypeTreeTransfer.h") &&                                       \
      __has_include("Runtime/Serialize/SafeBinaryRead.h"))
#include "Runtime/Utilities/StringFormat.h"

// Compiled under the exact opposite of the condition in the header that selects the real
// redirects, so it exists just when the fallback macros call it.
void ReportTypeTreeTransferUnavailable(const char* className)
{
    ErrorString(Format("Type trees are not available in this build (class %s)", className));
}
#endif

// Defines the overrides for the base class itself.
IMPLEMENT_OBJECT_SERIALIZE(Object)
