/*
 * Keeps the settings a build hands to the player: scenes, feature flags, the version and the
 * hashes of classes and scripts. Class hashes are stored by numeric identifier but held in memory
 * as a vector sorted by type pointer, and the two hash conversion methods translate between these
 * forms. Lookups use binary search, so changes to that vector must keep it sorted. Level file
 * names are derived from the scene list and rebuilt when the object awakes.
 */
#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextGetters.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ZeltaVersion.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(BuildSettings, BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
// Orders by address of the type record. That order has no meaning outside the running process,
// which is why the stored form uses identifiers.
bool EarlierType(const std::pair<const RTTI*, Hash128>& a, const std::pair<const RTTI*, Hash128>& b)
{
    return a.first < b.first;
}
} // namespace

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0")
{
}

void BuildSettings::Reset()
{
    GlobalGameManager::Reset();
    // A stored layout without some fields leaves them at these values.
    m_Scenes.clear();
    m_PreloadedPlugins.clear();
    m_EnabledVRDevices.clear();
    std::fill(std::begin(m_ReservedFlags), std::end(m_ReservedFlags), false);
    m_RuntimeClassHashes.clear();
    m_ScriptHashes.clear();
    m_GraphicsAPIs.clear();
    // Derived data: AwakeFromLoad fills it again from m_Scenes.
    m_LevelFileNames.clear();
    m_HasShadows = m_HasSoftShadows = m_HasLocalLightShadows = true;
    m_EnableDynamicBatching = m_IsDebugBuild = m_UsesOnMouseEvents = true;
    m_HasClusterRendering = false;
    m_Version = "1.6.0";
    m_AuthToken.clear();
    m_IsCompatibleVersion = true;
}

void BuildSettings::CheckVersionAfterRead()
{
    // Data this old has layouts the player cannot read. The load is refused here and reported by
    // start-up, which then ends with its failure code; the host process stays alive.
    m_IsCompatibleVersion = !(ZeltaVersion(m_Version) < ZeltaVersion(kMinimumVersion));
    if (!m_IsCompatibleVersion)
        ErrorString("Incompatible build settings.");
}

// Replaces the whole in-memory table with the stored one, turning each identifier into a type
// record.
void BuildSettings::ResolveClassHashes(const StoredClassHashes& stored)
{
    m_RuntimeClassHashes.clear();
    m_RuntimeClassHashes.reserve(stored.size());
    for (const StoredClassHashes::value_type& entry : stored)
    {
        const int32_t classID = int32_t(entry.first);
        const RTTI* type = RTTI::FindTypeByPersistentTypeID(classID);
        // A class this build does not know keeps its hash under a stub record of its identifier.
        if (type == nullptr && classID != -1)
            type = RTTI::GetDeserializationStubForPersistentTypeID(classID);
        // If the lookup finds no type for -1, the entry keeps a null type, which StoreClassHashes
        // writes as -1 again.
        m_RuntimeClassHashes.emplace_back(type, entry.second);
    }
    // The binary searches below need this order, and it has to be made here because identifiers
    // and addresses sort differently. Entries with the same type keep their stored order, and a
    // lookup finds the first of them.
    std::stable_sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), EarlierType);
}

// The reverse of ResolveClassHashes. Stub records carry an identifier too, so hashes of classes
// unknown to this build are written out again.
BuildSettings::StoredClassHashes BuildSettings::StoreClassHashes() const
{
    StoredClassHashes stored;
    for (const ClassHashes::value_type& entry : m_RuntimeClassHashes)
        stored[SerializedClassID(entry.first != nullptr ? entry.first->persistentTypeID : -1)] = entry.second;
    return stored;
}

// Inserting at the lower bound keeps the vector sorted without a new sort; setting a type a second
// time overwrites its hash instead of adding an entry.
void BuildSettings::SetRuntimeClassHash(const RTTI* type, const Hash128& hash)
{
    ClassHashes::value_type entry(type, hash);
    ClassHashes::iterator at =
        std::lower_bound(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), entry, EarlierType);
    if (at != m_RuntimeClassHashes.end() && at->first == type)
        at->second = hash;
    else
        m_RuntimeClassHashes.insert(at, entry);
}

Hash128 BuildSettings::GetHashOfType(const RTTI* type) const
{
    const ClassHashes::value_type key(type, Hash128());
    ClassHashes::const_iterator found =
        std::lower_bound(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), key, EarlierType);
    // lower_bound gives the first entry not before type, which may belong to another type, so
    // equality is tested as well. An absent type gives a default Hash128, which looks the same as
    // a stored default hash.
    return found != m_RuntimeClassHashes.end() && found->first == type ? found->second : Hash128();
}

// Like GetHashOfType, answers an unknown key with a default Hash128.
Hash128 BuildSettings::GetHashOfScript(const Hash128& scriptHash) const
{
    ScriptHashes::const_iterator found = m_ScriptHashes.find(scriptHash);
    return found != m_ScriptHashes.end() ? found->second : Hash128();
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // This can run more than once on the same object, as SetScenes shows; without the clear, names
    // would pile up.
    m_LevelFileNames.clear();
    // Names come from the position and not from the scene's own name: three scenes give level0,
    // level1 and level2, so reordering scenes changes which file each one uses.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        m_LevelFileNames.push_back(Format("level%d", int(i)));
}

void BuildSettings::SetScenes(const StringList& scenes)
{
    m_Scenes = scenes;
    // Rebuilds the level file names so that they match the new list.
    AwakeFromLoad(kAwakeDefault);
}

BuildSettings* GetBuildSettingsPtr()
{
    return GetManagerOfTypeFromContext<BuildSettings>(ManagerContext::kBuildSettings);
}

// Returns a reference through the get-or-create accessor, while GetBuildSettingsPtr returns the
// pointer its lookup gives.
BuildSettings& GetBuildSettings()
{
    return GetOrCreateManagerInContext<BuildSettings>(ManagerContext::kBuildSettings);
}
