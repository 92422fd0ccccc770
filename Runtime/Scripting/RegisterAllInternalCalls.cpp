#include "Runtime/Scripting/RegisterAllInternalCalls.h"

#include <vector>

#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
std::vector<ModuleBindingsCallback>& ModuleCallbacks()
{
    static NeverDestroyed<std::vector<ModuleBindingsCallback>> s_Callbacks;
    return s_Callbacks.Get();
}

bool s_Registered = false;

// The engine's areas in their fixed registration order. Areas whose code is not in this build yet
// (layer masks, asset bundles, cameras, graphics, time, input, ...) add their export function at
// their place in this list when they arrive.
using ExportFunction = void (*)();
constexpr ExportFunction kCoreExports[] = {
    ExportMathBindings,        ExportEngineObjectBindings,
    ExportGameObjectBindings,  ExportBehaviourScriptBindings,
    ExportTransformBindings,   ExportTimeBindings,
    ExportBehaviourBindings,   ExportDebugBindings,
    ExportInputBindings,       ExportPlayerPrefsBindings,
    ExportApplicationBindings,
};
} // namespace

void scripting_add_internal_call(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
}

void RegisterInternalCallTable(const char* const* names, const void* const* functions)
{
    for (size_t i = 0; names[i] != nullptr && functions[i] != nullptr; ++i)
        scripting_add_internal_call(names[i], functions[i]);
}

void RegisterAllInternalCalls()
{
    for (ExportFunction exportFunction : kCoreExports)
        exportFunction();
    for (ModuleBindingsCallback callback : ModuleCallbacks())
        callback();
    s_Registered = true;
}

void RegisterModuleBindingsCallback(ModuleBindingsCallback callback)
{
    ModuleCallbacks().push_back(callback);
    if (s_Registered && IsMonoInitialized())
        callback();
}
