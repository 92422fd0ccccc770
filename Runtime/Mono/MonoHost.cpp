// Start-up and shut-down of the embedded Mono runtime.
#include "Runtime/Mono/MonoHost.h"

#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Serialization/SerializedValueBindings.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadCreation.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringFormat.h"

// The collector's own thread wrappers, exported by the runtime library though absent from its public
// headers. A thread the collector did not see start can leave its thread-local allocation state to
// the next thread that reuses its stack, and that thread then crashes the first time it allocates
// (seen as a native thread attaching after a managed thread had ended).
extern "C" int GC_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                 void* argument);
extern "C" int GC_pthread_join(pthread_t thread, void** result);

namespace
{
// Development builds may take runtime options from the environment and start the debugger agent;
// a shipped player does neither, since both let whoever sets the environment or reaches the port
// run code in the game.
#if defined(ZELTA_DEVELOPMENT_BUILD)
constexpr bool kDevelopmentBuild = true;
#else
constexpr bool kDevelopmentBuild = false;
#endif

bool s_Initialized = false;
bool s_ShutDown = false;
ThreadCreationFunctions s_PreviousThreadCreation;
MonoDomain* s_RootDomain = nullptr;

MonoPathList& PathContainer()
{
    static NeverDestroyed<MonoPathList> s_Paths;
    return s_Paths.Get();
}

ZeltaStr JoinSearchPath(const MonoPathList& paths)
{
    ZeltaStr joined;
    for (const ZeltaStr& path : paths)
    {
        if (!joined.empty())
            joined += ':';
        joined += path;
    }
    if (!joined.empty())
        joined += ':';
    joined += kSystemMonoProfileFolder;
    return joined;
}

ZeltaStr ChooseRuntimeOptions(bool enableDebugger)
{
    if (const char* options = std::getenv("MONO_ARGUMENTS"); options != nullptr && options[0] != '\0')
    {
        if (kDevelopmentBuild)
            return options;
        printf_console("MONO_ARGUMENTS is ignored: runtime options are taken only by development builds\n");
    }
    if (enableDebugger)
    {
        if (kDevelopmentBuild)
            return BuildDebuggerAgentOptions(GetDebuggerAgentPort(0));
        printf_console("The script debugger is available only in development builds\n");
    }
    return ZeltaStr();
}
} // namespace

ZeltaStr BuildDebuggerAgentOptions(unsigned port)
{
    // Loopback only: the agent has no authentication, so anyone who can reach it controls the game.
    // Debian's Mono knows neither "embedding" nor "defer": a listening agent that does not suspend
    // the game is "server=y,suspend=n".
    return Format("--debugger-agent=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:%u", port);
}

unsigned GetDebuggerAgentPort(unsigned playerConnectionGuid)
{
    return 56000u + playerConnectionGuid % 1000u;
}

bool InitializeMonoFromMain(const MonoPathList& monoPaths, const char* monoConfigPath, int argc,
                            const char** argv, bool enableDebugger)
{
    if (s_Initialized || s_ShutDown)
    {
        ErrorString("Mono can be started only once per process");
        return false;
    }
    if (monoPaths.empty())
    {
        ErrorString("Mono needs at least one assembly folder");
        return false;
    }
    for (const ZeltaStr& path : monoPaths)
    {
        // The search path is ":"-separated: a folder with a ":" in its name would silently become two.
        if (path.find(':') != ZeltaStr::npos)
        {
            ErrorString(Format("The Mono path '%s' contains ':' and cannot be searched", path.c_str()));
            return false;
        }
    }
    const char* configPath =
        monoConfigPath != nullptr && monoConfigPath[0] != '\0' ? monoConfigPath : kSystemMonoConfigFolder;

    // Mono's own null checks rather than its signal handler: the engine's crash handling owns SIGSEGV.
    setenv("MONO_DEBUG", "explicit-null-checks", 1);
    // The Boehm collector suspends threads with signals; Mono 6.8 needs to be told so before it starts.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);

    PathContainer() = monoPaths;
    for (size_t i = 0; i < monoPaths.size(); ++i)
        printf_console("Mono path[%d] = '%s'\n", int(i), monoPaths[i].c_str());
    printf_console("Mono config path = '%s'\n", configPath);

    // Debian's Mono keeps its class library under /usr/lib/mono; the data folder's "Managed" comes
    // first on the search path so that a game's own copy of an assembly wins.
    mono_set_dirs(kSystemMonoLibraryRoot, configPath);
    mono_set_assemblies_path(JoinSearchPath(monoPaths).c_str());
    mono_config_parse(nullptr);

    const ZeltaStr options = ChooseRuntimeOptions(enableDebugger);
    if (!options.empty())
    {
        printf_console("Using monoOptions %s\n", options.c_str());
        char* optionArray[] = {const_cast<char*>(options.c_str())};
        mono_jit_parse_options(1, optionArray);
    }
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    // Debian ships only the 4.5 class-library profile, whose runtime version this is.
    s_RootDomain = mono_jit_init_version("Zelta Root Domain", "v4.0.30319");
    if (s_RootDomain == nullptr)
        return false;
    // Every engine thread started from now on may run managed code: the collector starts them all.
    s_PreviousThreadCreation = SetThreadCreationFunctions({GC_pthread_create, GC_pthread_join});

    // The nearest public equivalent of handing the runtime our command line.
    static const char* s_EmptyArgument[] = {""};
    if (argc <= 0 || argv == nullptr)
    {
        argc = 1;
        argv = s_EmptyArgument;
    }
    mono_runtime_set_main_args(argc, const_cast<char**>(argv));

    mono_thread_set_main(mono_thread_current());
    // Debian's Mono exports no call that selects the legacy unhandled-exception policy; managed
    // threads that let an exception escape end the process as the runtime's default says.
    s_Initialized = true;
    RegisterAllInternalCalls();
    return true;
}

void CleanupMono()
{
    if (!s_Initialized)
        return;
    RemoveScriptingLogPreprocessor();
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(s_RootDomain);
    s_RootDomain = nullptr;
    Coroutine::ReleaseAfterRuntimeShutdown();
    ReleaseWrappedValuesAfterRuntimeShutdown();
    SetThreadCreationFunctions(s_PreviousThreadCreation);
    MonoPathList().swap(PathContainer());
    s_Initialized = false;
    s_ShutDown = true;
}

bool IsMonoInitialized()
{
    return s_Initialized;
}

bool IsMonoShutDown()
{
    return s_ShutDown;
}

const MonoPathList& GetMonoPaths()
{
    return PathContainer();
}
