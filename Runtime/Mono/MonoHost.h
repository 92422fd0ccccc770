#pragma once
// Starting and stopping the managed runtime. Mono runs one root domain per process: it is started
// once, before any engine object exists, and cannot be started again after CleanupMono.
#include <vector>

#include "Runtime/Core/ZeltaStr.h"

using MonoPathList = std::vector<ZeltaStr>;

// `monoPaths` are the folders assemblies load from; element 0 (the data folder's "Managed") is the
// folder every game assembly is read from. `monoConfigPath` is Mono's configuration folder (the
// system's "/etc" when empty). The debugger agent is started only when `enableDebugger` is set and
// this is a development build, and then it listens on the loopback address only.
bool InitializeMonoFromMain(const MonoPathList& monoPaths, const char* monoConfigPath, int argc,
                            const char** argv, bool enableDebugger);
void CleanupMono();
bool IsMonoInitialized();
// True once CleanupMono ran: the runtime is gone for the rest of the process.
bool IsMonoShutDown();

// The search paths stored at start (empty before).
const MonoPathList& GetMonoPaths();
// The system folders of Debian's Mono: its library root and its 4.5 class-library profile.
inline constexpr const char* kSystemMonoLibraryRoot = "/usr/lib";
inline constexpr const char* kSystemMonoProfileFolder = "/usr/lib/mono/4.5";
inline constexpr const char* kSystemMonoConfigFolder = "/etc";

// The debugger agent's options for a port, bound to loopback.
ZeltaStr BuildDebuggerAgentOptions(unsigned port);
// The debugger's port: 56000 plus the player connection's local identifier modulo 1000.
unsigned GetDebuggerAgentPort(unsigned playerConnectionGuid);
