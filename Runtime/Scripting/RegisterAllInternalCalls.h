#pragma once
// The internal calls through which managed code calls the engine. Each engine area has one function
// "Export" + area + "Bindings" that registers its table: managed names
// ("ZeltaEngine." + class + "::" + member) paired with the native functions named after them
// (class + "_CUSTOM_" + method, class + "_Get_Custom_Prop" + property, ...).

// Runs every area's export function in the fixed order, then the modules' callbacks in the order
// they registered. Called once, right after the runtime starts.
void RegisterAllInternalCalls();

// Forwards to the runtime; `function` is the native entry point.
void scripting_add_internal_call(const char* name, const void* function);

// One area's table: parallel, null-terminated lists of names and functions.
void RegisterInternalCallTable(const char* const* names, const void* const* functions);

// Modules (audio, physics, animation, ...) register their own export function; a module that loads
// after start registers it through this too and it runs at once.
using ModuleBindingsCallback = void (*)();
void RegisterModuleBindingsCallback(ModuleBindingsCallback callback);

// The areas of this build.
void ExportMathBindings();
void ExportEngineObjectBindings();
void ExportBehaviourScriptBindings();
void ExportBehaviourBindings();
void ExportDebugBindings();
void ExportGameObjectBindings();
void ExportTransformBindings();
void ExportTimeBindings();
void ExportInputBindings();
void ExportPlayerPrefsBindings();
void ExportApplicationBindings();
