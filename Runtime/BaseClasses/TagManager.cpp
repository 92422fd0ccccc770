/*
 * Keeps the tables between names and numbers of tags and layers, and the ordered list of sorting
 * layers. Construction registers the defaults; loaded data resets to them and then adds the user
 * entries. A sorting layer is addressed by its index in the list, by its unique ID, or by its
 * value, which is its index minus that of the default layer. Conversions between these go through
 * a linear search and the cached default index.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(TagManager, TagManager)

namespace
{
const ZeltaStr& EmptyString()
{
    // The getters return references, so a miss needs a string that outlives the call.
    static const ZeltaStr s_Empty;
    return s_Empty;
}
} // namespace

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    RegisterDefaultTagsAndLayerMasks();
}

void TagManager::RegisterTag(uint32_t number, const ZeltaStr& name)
{
    // An existing name keeps its first number, but the new number still gets the name. Registering
    // "Player" as 20000 warns, leaves StringToTag at 6, and makes TagToString(20000) return
    // "Player".
    if (!m_StringToTag.emplace(name, number).second && !name.empty())
        WarningString("Default GameObject Tag: " + name + " already registered");
    if (!m_TagToString.emplace(number, name).second)
        WarningString("Default GameObject Tag for name: " + name + " already registered");
}

void TagManager::RegisterLayer(uint32_t index, const ZeltaStr& name)
{
    if (index >= static_cast<uint32_t>(kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    if (!m_StringToLayer.emplace(name, index).second && !name.empty())
        WarningString("Default GameObject BitMask: " + name + " already registered");
    // An empty slot counts as unnamed. A slot that has a name keeps it, and the new name is only
    // reported.
    if (!m_LayerNames[index].empty())
        WarningString("Default GameObject BitMask for name: " + name + " already registered");
    else
        m_LayerNames[index] = name;
}

void TagManager::RegisterDefaultTagsAndLayerMasks()
{
    // Registration does not overwrite, so entries left from before would win over the defaults and
    // cause warnings.
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (ZeltaStr& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back({"Default", 0});
    m_DefaultSortingLayerIndex = 0;

    const std::pair<uint32_t, const char*> tags[] = {{0, "Untagged"},      {1, "Respawn"},    {2, "Finish"},
                                                     {3, "EditorOnly"},    {5, "MainCamera"}, {6, "Player"},
                                                     {7, "GameController"}};
    for (const auto& [number, name] : tags)
        RegisterTag(number, name);
    // Layers 3, 6 and 7 get no name here, nor from a load, which starts at layer 8.
    const std::pair<uint32_t, const char*> layers[] = {
        {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& [index, name] : layers)
        RegisterLayer(index, name);
}

const ZeltaStr& TagManager::TagToString(uint32_t number) const
{
    auto found = m_TagToString.find(number);
    return found == m_TagToString.end() ? EmptyString() : found->second;
}

int TagManager::StringToTag(const ZeltaStr& name) const
{
    auto found = m_StringToTag.find(name);
    return found == m_StringToTag.end() ? -1 : static_cast<int>(found->second);
}

const ZeltaStr& TagManager::LayerToString(int index) const
{
    // Negative indices are out of bounds too.
    if (index < 0 || index >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EmptyString();
    }
    return m_LayerNames[index];
}

int TagManager::StringToLayer(const ZeltaStr& name) const
{
    auto found = m_StringToLayer.find(name);
    return found == m_StringToLayer.end() ? -1 : static_cast<int>(found->second);
}

TagManager::StringList TagManager::GetTags() const
{
    StringList tags;
    // The map is ordered by number, so starting at 20000 skips the built-in tags. A load numbers
    // tags by list position, so numbers survive saving and loading as long as they have no gaps.
    for (auto found = m_TagToString.lower_bound(kFirstUserTag); found != m_TagToString.end(); ++found)
        tags.push_back(found->second);
    return tags;
}

// The reset must come first, as it clears every table. User tags are numbered by position: the
// third one becomes 20002.
void TagManager::ApplyLoadedData(const StringList& tags, const StringList& layers,
                                 SortingLayerList sortingLayers)
{
    RegisterDefaultTagsAndLayerMasks();
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
    // The built-in layers 0-7 are the engine's, whatever the file says.
    for (size_t i = kFirstUserLayer; i < layers.size() && i < static_cast<size_t>(kLayerCount); ++i)
        RegisterLayer(static_cast<uint32_t>(i), layers[i]);
    // This replaces the default entry as well, so it has to be restored if missing before its
    // index is looked up.
    m_SortingLayers = std::move(sortingLayers);
    AddDefaultLayerIfNeeded();
    FindDefaultLayerIndex();
}

int TagManager::FindSortingLayerIndexOfUniqueID(uint32_t id) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int>(i);
    }
    return -1;
}

void TagManager::AddDefaultLayerIfNeeded()
{
    // The default layer is recognised by ID 0, not by its name. Inserting it in front moves the
    // other layers up by one index, so FindDefaultLayerIndex has to run afterwards.
    if (FindSortingLayerIndexOfUniqueID(0) < 0)
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0});
}

void TagManager::FindDefaultLayerIndex()
{
    const int index = FindSortingLayerIndexOfUniqueID(0);
    m_DefaultSortingLayerIndex = index < 0 ? 0 : index;
}

const ZeltaStr& TagManager::GetSortingLayerName(int index) const
{
    // The range check also catches the -1 of a failed search, which
    // GetSortingLayerNameFromUniqueID passes on unchecked.
    return index >= 0 && index < GetSortingLayerCount() ? m_SortingLayers[index].name : EmptyString();
}

uint32_t TagManager::GetSortingLayerUniqueID(int index) const
{
    // An index out of range gives 0, which is also the ID of the default layer.
    return index >= 0 && index < GetSortingLayerCount() ? m_SortingLayers[index].uniqueID : 0;
}

const ZeltaStr& TagManager::GetSortingLayerNameFromUniqueID(uint32_t id) const
{
    return GetSortingLayerName(FindSortingLayerIndexOfUniqueID(id));
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const ZeltaStr& name) const
{
    // The first entry with the name wins; an unknown name gives the ID of the default layer.
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name == name)
            return entry.uniqueID;
    }
    return 0;
}

int TagManager::GetSortingLayerValueFromName(const ZeltaStr& name) const
{
    return GetSortingLayerValueFromUniqueID(GetSortingLayerUniqueIDFromName(name));
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // With the layers Back, Default, Front the default index is 1, so value -1 gives index 0
    // (Back) and value 1 gives index 2 (Front).
    return GetSortingLayerUniqueID(value + m_DefaultSortingLayerIndex);
}

int TagManager::GetSortingLayerIndexFromValue(int value) const
{
    const int index = value + m_DefaultSortingLayerIndex;
    return index >= 0 && index < GetSortingLayerCount() ? index : 0;
}

int TagManager::GetSortingLayerValueFromUniqueID(uint32_t id) const
{
    if (id == 0)
        return 0;
    const int index = FindSortingLayerIndexOfUniqueID(id);
    // An unknown ID gives 0, the same as the default layer; IsSortingLayerUniqueIDValid tells the
    // two apart.
    return index < 0 ? 0 : index - m_DefaultSortingLayerIndex;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t id) const
{
    return id == 0 || FindSortingLayerIndexOfUniqueID(id) >= 0;
}

TagManager& GetTagManager()
{
    // Until the global game managers are loaded, a tag manager with the default tags and layers is
    // made on first use and stored in its slot.
    Object* manager = GetManagerFromContext(ManagerContext::kTagManager);
    // The type test also covers a slot holding some other object, which the static cast below
    // could not detect.
    if (manager == nullptr || !manager->IsDerivedFrom<TagManager>())
    {
        manager = CreateObjectFromCode<TagManager>(kAwakeDefault);
        SetManagerPtrInContext(ManagerContext::kTagManager, manager);
    }
    return *static_cast<TagManager*>(manager);
}
