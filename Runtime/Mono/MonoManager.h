#pragma once
// The global game manager that owns the game's managed assemblies: their names (slot 0 the core
// assembly, slot 1 the editor's, which the player never loads, then the game's), loading them from
// the data folder once per process, and the class tables filled from them.
#include <set>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"

inline constexpr const char* kEngineAssemblyName = "ZeltaEngine.dll";
inline constexpr const char* kEngineNameSpace = "ZeltaEngine";
inline constexpr const char* kCorlibAssemblyName = "mscorlib.dll";

class MonoManager : public ScriptingManager
{
    ZELTA_DECLARE_OBJECT(MonoManager)
public:
    using AssemblyMask = std::vector<bool>;
    using ImageList = std::vector<MonoImage*, stl_allocator<MonoImage*, kMemScriptManagerId>>;
    using AssemblyNames = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemScriptManagerId>>;
    using ScriptSet = std::set<PPtr<MonoScript>, std::less<PPtr<MonoScript>>,
                               stl_allocator<PPtr<MonoScript>, kMemScriptManagerId>>;
    using DomainReloadedCallback = void (*)();

    enum ReloadStatus
    {
        kReloadSucceeded = 0,
        kReloadFailed = 2,
    };

    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    virtual void RebuildCommonMonoClasses();

    ReloadStatus ReloadAssembly();
    // True when any load failed.
    bool LoadAssemblies(const AssemblyMask& mask);
    void UnloadAllAssemblies();

    ZeltaStr GetAssemblyPath(int index) const;
    ZeltaStr GetAssemblyName(int index) const;
    MonoImage* GetAssembly(int index) const;
    int GetAssemblyIndexFromAssemblyName(const char* name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    int GetAssemblyCount() const { return int(m_AssemblyNames.size()); }
    void SetAssemblyNames(const AssemblyNames& names) { m_AssemblyNames = names; }
    const AssemblyNames& GetAssemblyNames() const { return m_AssemblyNames; }
    const ScriptSet& GetScripts() const { return m_Scripts; }

    MonoClass* GetMonoClass(const char* className, const char* nameSpace) const;
    MonoClass* GetBuiltinMonoClass(const char* className, const char* nameSpace, bool optional) const;
    MonoClass* GetMonoClassWithAssemblyName(const char* className, const char* nameSpace,
                                            const char* assemblyName) const;
    std::vector<MonoClass*> GetMonoClassesCaseInsensitive(const char* name) const;

    AssemblyMask GetSystemAssemblyMask(bool load) const;
    AssemblyMask GetAvailableDllAssemblyMask() const;

    static void RegisterDomainReloadedCallback(DomainReloadedCallback callback);

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ScriptingManager::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Scripts, "m_Scripts");
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    }

private:
    bool LoadAssembly(int index, bool& initializeClassLibrary);

    ScriptSet m_Scripts;
    ImageList m_Images;
    AssemblyNames m_AssemblyNames;
    // Whether this manager installed the scripting log preprocessor, so that it alone removes it.
    bool m_InstalledLogPreprocessor = false;
    int32_t m_Unused0 = 0;
    int32_t m_Unused1 = 0;
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// An assembly name from the data is a plain file name: no separators, no "..", not absolute.
bool IsSafeAssemblyName(const char* name);
