/*
 * Expands one module list into weak declarations, a table of names with functions and a table of
 * names alone, which keeps both tables in the same order. Load walks the function table first, so
 * callbacks added during registration are in the list when it is invoked.
 */
#include "Runtime/Misc/ModuleManager.h"

#include <iterator>

// Defined by each module that is part of the build; unresolved (null) otherwise.
#define ZELTA_MODULE(Name) void RegisterModule_##Name() __attribute__((weak));
#include "Runtime/Misc/ModuleList.h"
#undef ZELTA_MODULE

namespace
{
using RegisterFunction = void (*)();

struct StaticModule
{
    const char* name;
    RegisterFunction function;
};

const StaticModule kStaticModules[] = {
#define ZELTA_MODULE(Name) {#Name, &RegisterModule_##Name},
#include "Runtime/Misc/ModuleList.h"
#undef ZELTA_MODULE
};

const char* const kStaticModuleNames[] = {
#define ZELTA_MODULE(Name) #Name,
#include "Runtime/Misc/ModuleList.h"
#undef ZELTA_MODULE
};
} // namespace

ModuleManager& ModuleManager::Get()
{
    static ModuleManager s_Manager;
    return s_Manager;
}

void ModuleManager::Load()
{
    if (m_IsLoaded)
        return;
    RegisterStaticallyLinkedModules();
    m_InitCallbacks.Invoke(*this);
    // Set last, so IsLoaded() still answers false to registration functions and init callbacks.
    m_IsLoaded = true;
}

int RegisterStaticallyLinkedModules()
{
    int linked = 0;
    for (const StaticModule& module : kStaticModules)
    {
        // A weak function that nothing defines has a null address, and calling it would crash.
        if (module.function != nullptr)
        {
            module.function();
            ++linked;
        }
    }
    return linked;
}

const char* const* GetStaticModuleNames(int& count)
{
    count = int(std::size(kStaticModuleNames));
    return kStaticModuleNames;
}
