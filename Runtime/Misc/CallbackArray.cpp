/*
 * Logs registrations that a full callback list had to drop.
 */
#include "Runtime/Misc/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

void ReportCallbackRegistrationFailed()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}
