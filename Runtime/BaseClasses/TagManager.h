/*
 * Declares the registry behind tag, layer and sorting layer lookups, where a miss gives an empty
 * name, -1 or 0 instead of a failure. One Transfer serves both saving and loading: it copies the
 * state into temporaries, transfers those, and on reading passes them to ApplyLoadedData to
 * rebuild the tables. The index of the default sorting layer is cached, so it must be found again
 * whenever the list changes.
 */
#pragma once
// The global game manager that names tags, the 32 layers and the sorting layers.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/ZeltaStr.h"

// The place in the list gives the layer its order, while uniqueID identifies it wherever it
// stands. ID 0 marks the default layer.
struct SortingLayerEntry
{
    ZeltaStr name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

// Tags and layers are each stored in both directions, so additions go through RegisterTag and
// RegisterLayer, which update both tables.
class TagManager : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(TagManager)
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kFirstUserLayer = 8;
    static constexpr uint32_t kFirstUserTag = 20000;
    static constexpr uint32_t kUntagged = 0;
    // Has to match the number under which RegisterDefaultTagsAndLayerMasks registers "MainCamera".
    static constexpr uint32_t kMainCameraTag = 5;

    using StringList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemTagManagerId>>;
    using SortingLayerList =
        std::vector<SortingLayerEntry, stl_allocator<SortingLayerEntry, kMemTagManagerId>>;

    TagManager(MemLabelId label, ObjectCreationMode mode);

    void RegisterTag(uint32_t number, const ZeltaStr& name);
    void RegisterLayer(uint32_t index, const ZeltaStr& name);
    void RegisterDefaultTagsAndLayerMasks();

    // The name, or "" for an unknown number.
    const ZeltaStr& TagToString(uint32_t number) const;
    // -1 when unknown.
    int StringToTag(const ZeltaStr& name) const;
    // An index outside 0 to 31 logs an error and gives ""; an unnamed layer gives "" without an
    // error.
    const ZeltaStr& LayerToString(int index) const;
    int StringToLayer(const ZeltaStr& name) const;
    // The user tags (20000 onward) in number order.
    StringList GetTags() const;

    int GetSortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    const ZeltaStr& GetSortingLayerName(int index) const;
    uint32_t GetSortingLayerUniqueID(int index) const;
    const ZeltaStr& GetSortingLayerNameFromUniqueID(uint32_t id) const;
    uint32_t GetSortingLayerUniqueIDFromName(const ZeltaStr& name) const;
    // Values count from the default layer, so a layer listed before it has a negative value.
    int GetSortingLayerValueFromName(const ZeltaStr& name) const;
    uint32_t GetSortingLayerUniqueIDFromValue(int value) const;
    int GetSortingLayerIndexFromValue(int value) const;
    int GetSortingLayerValueFromUniqueID(uint32_t id) const;
    bool IsSortingLayerUniqueIDValid(uint32_t id) const;
    // Call this before FindDefaultLayerIndex, since an insertion shifts the indices.
    void AddDefaultLayerIfNeeded();
    void FindDefaultLayerIndex();
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    const SortingLayerList& GetSortingLayers() const { return m_SortingLayers; }

    // Written against the transfer protocol transfer.Transfer(value, "m_Key") with
    // transfer.IsReading(); reading resets to the defaults first.
    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Applies what a read produced: user tags numbered from 20000, layers 8 to 31, sorting layers.
    void ApplyLoadedData(const StringList& tags, const StringList& layers, SortingLayerList sortingLayers);

private:
    using NameToNumber = std::map<ZeltaStr, uint32_t, std::less<>,
                                  stl_allocator<std::pair<const ZeltaStr, uint32_t>, kMemTagManagerId>>;
    using NumberToName = std::map<uint32_t, ZeltaStr, std::less<>,
                                  stl_allocator<std::pair<const uint32_t, ZeltaStr>, kMemTagManagerId>>;

    int FindSortingLayerIndexOfUniqueID(uint32_t id) const;

    // Holds one number per name, the first registered, even when several numbers share that name.
    NameToNumber m_StringToTag;
    // The order by number matters: GetTags relies on it to find where the user tags begin.
    NumberToName m_TagToString;
    NameToNumber m_StringToLayer;
    // Indexed by layer number; an empty string means the layer has no name.
    ZeltaStr m_LayerNames[kLayerCount];
    SortingLayerList m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Working on copies keeps the tables untouched during the transfer. All 32 layer names are
    // transferred, though reading ignores the first 8.
    StringList tags = GetTags();
    StringList layers(m_LayerNames, m_LayerNames + kLayerCount);
    SortingLayerList sortingLayers = m_SortingLayers;
    transfer.Transfer(tags, "tags");
    transfer.Transfer(layers, "layers");
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    // Saving stops here and leaves the manager unchanged; only reading rebuilds it.
    if (transfer.IsReading())
        ApplyLoadedData(tags, layers, sortingLayers);
}

TagManager& GetTagManager();
