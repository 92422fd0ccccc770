#pragma once
// Static module registration. Each optional module (UI, transport, animation, particles, physics,
// audio ...) has one registration function, RegisterModule_<Name>, which registers its classes and
// adds at most one callback to each list below. A module that is not linked into the build has no
// such function and registers nothing: the calls are weak references.
#include "Runtime/Misc/CallbackArray.h"

class ModuleManager
{
public:
    static ModuleManager& Get();

    // Runs once: registers the statically linked modules, then runs the init callbacks.
    void Load();
    bool IsLoaded() const { return m_IsLoaded; }

    // Run by the engine's start-up after Load (InitializeEngineNoGraphics).
    CallbackArray<>& GetInitializeModuleCallbacks() { return m_InitializeCallbacks; }
    // Run when the managed internal calls are registered.
    CallbackArray<>& GetScriptBindingCallbacks() { return m_ScriptBindingCallbacks; }
    // Run at engine clean-up.
    CallbackArray<>& GetCleanupModuleCallbacks() { return m_CleanupCallbacks; }
    // Run by Load with the manager, after the modules registered.
    CallbackArray<ModuleManager&>& GetInitCallbacks() { return m_InitCallbacks; }

private:
    CallbackArray<> m_InitializeCallbacks;
    CallbackArray<> m_ScriptBindingCallbacks;
    CallbackArray<> m_CleanupCallbacks;
    CallbackArray<ModuleManager&> m_InitCallbacks;
    bool m_IsLoaded = false;
};

// Calls the registration function of every module linked into the build, in the engine's order.
// Returns how many were linked.
int RegisterStaticallyLinkedModules();
// The modules' names in registration order, for diagnostics and tests.
const char* const* GetStaticModuleNames(int& count);
