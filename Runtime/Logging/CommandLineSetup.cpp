/*
 * Stores the host's command line, then sets the stack-trace type from it.
 */
#include "Runtime/Logging/CommandLineSetup.h"

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Logging/StackTraceLogType.h"
#include "Runtime/Utilities/Argv.h"

void SetupArgv(int argc, const char* const* argv)
{
    // Comes first, because ApplyStackTraceLogTypeOption reads the option back from the stored
    // arguments.
    StoreArgv(argc, argv);
    ApplyStackTraceLogTypeOption();
}

void ApplyStackTraceLogTypeOption()
{
    if (!HasARGV("stackTraceLogType"))
        return;
    const ZeltaStr value = GetFirstValueForARGV("stackTraceLogType");
    if (value == "None")
        SetStackTraceLogType(kStackTraceLogNone);
    else if (value == "ScriptOnly")
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    else if (value == "Full")
        SetStackTraceLogType(kStackTraceLogFull);
}
