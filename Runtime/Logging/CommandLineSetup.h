#pragma once
// The host's entry for the command line. It lives above the command-line store because storing the
// options is also when the ones that configure logging take effect.

// Exported for the host: stores the vector (see StoreArgv) and applies "-stackTraceLogType".
extern "C" __attribute__((visibility("default"))) void SetupArgv(int argc, const char* const* argv);

// "None", "ScriptOnly" or "Full" after "-stackTraceLogType" sets that stack-trace type for every log
// type; an absent option or any other value changes nothing.
void ApplyStackTraceLogTypeOption();
