#pragma once
// The game's resources folder: paths (lower case) to assets, and for each asset what it depends on,
// so that loading a resource can load its dependencies first.
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"

class ResourceManager : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(ResourceManager)
public:
    using PPtrList = std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemResourceManagerId>>;
    // Stored like a map (a count, then key and value pairs); kept sorted by key, equal keys in file
    // order, which is what the multimap of the format holds.
    using ContainerEntry = std::pair<ZeltaStr, PPtr<Object>>;
    using Container = std::vector<ContainerEntry, stl_allocator<ContainerEntry, kMemResourceManagerId>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;
    using InstanceIDList = std::vector<int32_t, stl_allocator<int32_t, kMemResourceManagerId>>;

    struct Dependency
    {
        PPtr<Object> m_Object;
        PPtrList m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }

        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }
    };
    using DependencyList = std::vector<Dependency, stl_allocator<Dependency, kMemResourceManagerId>>;

    ResourceManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        if (transfer.IsReading())
            SortAfterRead();
    }

    // Entries whose key is `path` lower-cased (ASCII A-Z only).
    Range GetPathRange(const char* path) const;
    const Container& GetAll() const { return m_Container; }
    // Appends `instanceID` and everything it depends on, each once, whatever cycles the data holds.
    void FindDependencies(int32_t instanceID, InstanceIDList& out) const;
    // Loads the dependencies that are scripts first (their classes must exist before the objects that
    // use them are read), then all of them.
    void PreloadDependencies(int32_t instanceID) const;

    void AddResource(const char* path, PPtr<Object> object);
    void AddDependency(PPtr<Object> object, const PPtrList& dependencies);
    void SortAfterRead();

private:
    const Dependency* FindDependencyEntry(int32_t instanceID) const;

    Container m_Container;
    DependencyList m_DependentAssets;
};
