// Loading the game's assemblies into the runtime, once per process.
#include <chrono>
#include <cstdio>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
std::vector<MonoManager::DomainReloadedCallback>& DomainReloadedCallbacks()
{
    // The list is built on first use, so a static initializer in another source file can register
    // a callback before this file's own statics would be ready.
    static NeverDestroyed<std::vector<MonoManager::DomainReloadedCallback>> s_Callbacks;
    return s_Callbacks.Get();
}

// The whole file in one piece: assemblies are opened from memory.
bool ReadWholeFile(const ZeltaStr& path, std::vector<char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // An empty file counts as a failure, as does a failed ftell, which returns -1. After a short
    // read `bytes` keeps its full size with incomplete contents, so it may be used only when the
    // result is true.
    ok = ok && size > 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}
} // namespace

void MonoManager::RegisterDomainReloadedCallback(DomainReloadedCallback callback)
{
    // Callbacks run in the order of registration, and one registered twice runs twice. They are
    // called at the end of ReloadAssembly, so one added after that has to wait for another reload.
    // Null must not be passed, as the pointer is called unchecked.
    DomainReloadedCallbacks().push_back(callback);
}

// Fills one slot and returns true when it holds an image. The caller must already have grown
// m_Images to cover `index`.
bool MonoManager::LoadAssembly(int index, bool& initializeClassLibrary)
{
    const size_t slot = size_t(index);
    if (slot <= 1)
    {
        // The second pass of ReloadAssembly asks for slot 0 again. Keeping the loaded image here
        // also leaves the flag unset, so the class library initializer does not run a second time.
        if (m_Images[slot] != nullptr)
            return true;
        initializeClassLibrary = true;
    }
    // Emptied first, so that each failure below leaves null in the slot and not an older image.
    m_Images[slot] = nullptr;
    const ZeltaStr& name = m_AssemblyNames[slot];
    const ZeltaStr path = GetAssemblyPath(index);
    if (!IsSafeAssemblyName(name.c_str()))
    {
        // A name from the data must not reach outside the assembly folder.
        ErrorString(
            Format("The assembly name '%s' is not a plain file name; it is not loaded", name.c_str()));
        return false;
    }
    std::vector<char> bytes;
    MonoImage* image = nullptr;
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // The argument 1 asks Mono to copy the data, which is needed because `bytes` is freed when
    // this function returns while the image lives on.
    if (ReadWholeFile(path, bytes))
        image = mono_image_open_from_data_with_name(bytes.data(), uint32_t(bytes.size()), 1, &status, 0,
                                                    path.c_str());
    if (image == nullptr)
        printf_console("Failed loading assembly %s\n", path.c_str());
    else
    {
        std::vector<char> symbols;
        // Symbols are optional: "Game.dll" is paired with "Game.dll.mdb", and when that cannot be
        // read the assembly loads without them.
        if (ReadWholeFile(path + ".mdb", symbols))
            mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()),
                                              int(symbols.size()));
        printf_console("Loading %s into Zelta Child Domain\n", path.c_str());
        MonoAssembly* assembly = mono_assembly_load_from_full(image, path.c_str(), &status, 0);
        // The runtime took its own reference when it loaded the assembly.
        mono_image_close(image);
        if (assembly == nullptr)
            printf_console("Failed loading assembly '%s'\n", path.c_str());
        else
            m_Images[slot] = mono_assembly_get_image(assembly);
    }
    if (m_Images[slot] == nullptr)
    {
        ErrorString(Format("Loading script assembly \"%s\" failed!", path.c_str()));
        return false;
    }
    return true;
}

// Goes through the slots up to the shorter of the name list and the mask. A failed slot does not
// stop the others; it only makes the result true.
bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    bool failed = false;
    bool initializeClassLibrary = false;
    for (size_t i = 0; i < m_AssemblyNames.size() && i < mask.size(); ++i)
    {
        // LoadAssembly indexes m_Images directly, so the slot has to exist before the call.
        if (m_Images.size() < i + 1)
            m_Images.resize(i + 1, nullptr);
        // The editor's slot is never loaded by the player.
        if (i == 1 || !mask[i])
        {
            m_Images[i] = nullptr;
            continue;
        }
        if (!LoadAssembly(int(i), initializeClassLibrary))
            failed = true;
    }
    // The flag is set before the load is tried, so slot 0 is tested too. In ReloadAssembly this
    // happens in the first pass, so the engine's managed side is initialized before any game
    // assembly is loaded.
    if (initializeClassLibrary && GetAssembly(0) != nullptr)
    {
        MonoClass* initializer =
            mono_class_from_name(GetAssembly(0), kEngineNameSpace, "ClassLibraryInitializer");
        ScriptingInvocation invocation(initializer, "Init");
        invocation.Invoke();
    }
    return failed;
}

void MonoManager::UnloadAllAssemblies()
{
    // The runtime cannot unload from the root domain: the slots are forgotten, the images stay.
    for (size_t i = m_Images.size(); i-- > 0;)
        m_Images[i] = nullptr;
}

MonoManager::ReloadStatus MonoManager::ReloadAssembly()
{
    printf_console("Begin MonoManager ReloadAssembly\n");
    const auto start = std::chrono::steady_clock::now();
    // One loaded image is enough to show that this is a repeated call. The error is reported once,
    // and the reload then carries on.
    for (MonoImage* image : m_Images)
    {
        if (image != nullptr)
        {
            ErrorString("Reload Assembly may not be called multiple times in the player");
            break;
        }
    }
    // The class tables are cleared before anything can fail, so the early returns below leave no
    // classes from a former load in them.
    ClearCommonScriptingClasses(GetWritableCommonScriptingClasses());
    ClearCoreScriptingClasses();
    UnloadAllAssemblies();
    if (!IsMonoInitialized())
    {
        ErrorString("The script assemblies cannot load: Mono is not running");
        ClearNativeTypeToScriptingClass();
        return kReloadFailed;
    }
    // The core assembly is loaded in a pass of its own, because nothing after it can work without
    // it: a failure here ends the reload, while a failed game assembly does not.
    const bool systemFailed = LoadAssemblies(GetSystemAssemblyMask(true));
    mono_gc_collect(mono_gc_max_generation());
    // The second test catches an empty name list, for which LoadAssemblies has nothing to load and
    // reports no failure.
    if (systemFailed || GetAssembly(0) == nullptr)
    {
        UnloadAllAssemblies();
        ClearNativeTypeToScriptingClass();
        return kReloadFailed;
    }
    // A failure among the game's assemblies is kept for the return value only. The class tables
    // are still filled and the callbacks still run, so the scripts that did load can be used.
    const bool failed = LoadAssemblies(GetAvailableDllAssemblyMask());
    RebuildCommonMonoClasses();
    RebuildNativeTypeToScriptingClass(GetAssembly(0));
    // The callbacks come last, so they can rely on the class tables and the native type map being
    // filled.
    for (DomainReloadedCallback callback : DomainReloadedCallbacks())
        callback();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf_console("- Completed reload, in %6.3f seconds\n", seconds);
    return failed ? kReloadFailed : kReloadSucceeded;
}
