#pragma once
// The build settings (manager slot 10): the scenes of the build in build-index order, the plug-ins
// to preload, which rendering features the build uses, the engine version that built the data, and
// the layout hash of every native and script class the build wrote (asset bundles are checked
// against them).
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

// A persistent class identifier as the class hash table stores it: an int32 whose type-tree type is
// "Type*" (the identifier stands for the class record).
enum class SerializedClassID : int32_t
{
};
ZELTA_BASIC_SERIALIZE_TRAITS(SerializedClassID, "Type*")

class BuildSettings : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(BuildSettings)
public:
    using StringList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemSettingsId>>;
    using IntList = std::vector<int, stl_allocator<int, kMemSettingsId>>;
    using ClassHashes = std::vector<std::pair<const RTTI*, Hash128>,
                                    stl_allocator<std::pair<const RTTI*, Hash128>, kMemSettingsId>>;
    using ScriptHashes = std::map<Hash128, Hash128, std::less<Hash128>,
                                  stl_allocator<std::pair<const Hash128, Hash128>, kMemSettingsId>>;

    static constexpr int kRecordVersion = 2;
    static constexpr int kReservedFlagCount = 7;
    // The oldest engine whose data this player reads.
    static constexpr char kMinimumVersion[] = "5.0.0a1";

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // False when the data was built by an engine older than kMinimumVersion; the settings must then
    // not be used (start-up fails).
    bool IsCompatibleVersion() const { return m_IsCompatibleVersion; }
    const ZeltaStr& GetVersion() const { return m_Version; }
    void SetVersion(std::string_view version) { m_Version = ZeltaStr(version); }

    const StringList& GetScenes() const { return m_Scenes; }
    void SetScenes(const StringList& scenes);
    int GetNumScenesInBuildSettings() const { return int(m_Scenes.size()); }
    // The last path component of scene `index` without its extension; empty outside the list.
    ZeltaStr GetSceneName(int index) const;
    // The level file of scene `index` ("level" and the index); empty outside the list.
    ZeltaStr GetScenePathName(int index) const;
    ZeltaStr GetScenePathName(std::string_view name) const;
    // By scene name (no '/') or by stored or display path, ASCII case ignored; -1 when not listed.
    int GetSceneIndex(std::string_view name) const;
    // The same, logging the level-not-found error on -1.
    int GetSceneIndexChecked(std::string_view name) const;

    const StringList& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const StringList& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    const IntList& GetGraphicsAPIs() const { return m_GraphicsAPIs; }
    bool GetHasShadows() const { return m_HasShadows; }
    bool GetHasSoftShadows() const { return m_HasSoftShadows; }
    bool GetHasLocalLightShadows() const { return m_HasLocalLightShadows; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    bool GetHasClusterRendering() const { return m_HasClusterRendering; }
    const ZeltaStr& GetAuthToken() const { return m_AuthToken; }

    // The all-zero hash when the build wrote none.
    Hash128 GetHashOfType(const RTTI* type) const;
    Hash128 GetHashOfScript(const Hash128& scriptHash) const;
    const ClassHashes& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    void SetRuntimeClassHash(const RTTI* type, const Hash128& hash);
    void SetScriptHash(const Hash128& script, const Hash128& hash) { m_ScriptHashes[script] = hash; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    using StoredClassHashes =
        std::map<SerializedClassID, Hash128, std::less<SerializedClassID>,
                 stl_allocator<std::pair<const SerializedClassID, Hash128>, kMemSettingsId>>;

    void CheckVersionAfterRead();
    void ResolveClassHashes(const StoredClassHashes& stored);
    StoredClassHashes StoreClassHashes() const;

    StringList m_Scenes;
    StringList m_PreloadedPlugins;
    StringList m_EnabledVRDevices;
    bool m_ReservedFlags[kReservedFlagCount] = {};
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_HasClusterRendering = false;
    ZeltaStr m_Version;
    ZeltaStr m_AuthToken;
    ClassHashes m_RuntimeClassHashes; // sorted by type record
    ScriptHashes m_ScriptHashes;
    IntList m_GraphicsAPIs;

    // Made in AwakeFromLoad: "level0", "level1", ...
    StringList m_LevelFileNames;
    bool m_IsCompatibleVersion = true;
};

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

// Scene paths as the authoring tools show them: without "Assets/" and the extension.
ZeltaStr ConvertScenePathToDisplayScenePath(std::string_view path);
ZeltaStr ConvertDisplayScenePathToScenePath(std::string_view displayPath);

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kRecordVersion);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    // Flags the record carries that nothing in the player reads; their keys are not part of the format
    // this player relies on.
    static const char* const kReservedNames[kReservedFlagCount] = {
        "reservedFlag0", "reservedFlag1", "reservedFlag2", "reservedFlag3",
        "reservedFlag4", "reservedFlag5", "reservedFlag6"};
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(m_ReservedFlags[i], kReservedNames[i]);
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_ReservedFlags[6], kReservedNames[6]);
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if (transfer.IsReading())
        CheckVersionAfterRead();

    StoredClassHashes stored;
    if (transfer.IsWriting() || transfer.IsGeneratingTypeTree())
        stored = StoreClassHashes();
    transfer.Transfer(stored, "runtimeClassHashes");
    if (transfer.IsReading())
        ResolveClassHashes(stored);
    transfer.Transfer(m_ScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}
