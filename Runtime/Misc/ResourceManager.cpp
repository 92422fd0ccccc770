/*
 * Looks up assets by path and works out which other objects must be loaded along with an object.
 * Both tables are kept sorted, paths by text and dependencies by instance ID, because the lookups
 * are binary searches. SortAfterRead sets up that order, and the Add methods preserve it.
 * PreloadDependencies gathers the full set through FindDependencies and then loads it in two
 * passes.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StringUtilities.h"

ZELTA_DEFINE_OBJECT(ResourceManager, ResourceManager)
IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::SortAfterRead()
{
    // A stable sort keeps entries with the same path in their earlier order, so the range a lookup
    // returns has a fixed order.
    std::stable_sort(m_Container.begin(), m_Container.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const Dependency& a, const Dependency& b)
                     { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

// Returns all the entries stored under the path, or an empty range if there are none. Only the
// request is lowered here, so stored paths must already be lower case, as AddResource makes them.
ResourceManager::Range ResourceManager::GetPathRange(const char* path) const
{
    const ZeltaStr key = ToLower(path);
    // The empty pointer just completes the pair; the comparison looks at the path alone.
    return std::equal_range(m_Container.begin(), m_Container.end(), ContainerEntry(key, PPtr<Object>()),
                            [](const ContainerEntry& a, const ContainerEntry& b)
                            { return a.first < b.first; });
}

void ResourceManager::AddResource(const char* path, PPtr<Object> object)
{
    const ContainerEntry entry(ToLower(path), object);
    // The upper bound puts a new entry behind those with the same path, the order a stable sort
    // would give.
    Container::iterator at =
        std::upper_bound(m_Container.begin(), m_Container.end(), entry,
                         [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
    m_Container.insert(at, entry);
}

// A second entry for the same object is not merged with the first. It sorts behind it, and
// FindDependencyEntry returns the first.
void ResourceManager::AddDependency(PPtr<Object> object, const PPtrList& dependencies)
{
    Dependency dependency;
    dependency.m_Object = object;
    dependency.m_Dependencies = dependencies;
    m_DependentAssets.push_back(dependency);
    SortAfterRead();
}

const ResourceManager::Dependency* ResourceManager::FindDependencyEntry(int32_t instanceID) const
{
    DependencyList::const_iterator found = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const Dependency& entry, int32_t id) { return entry.m_Object.GetInstanceID() < id; });
    // The lower bound gives the first ID not less than the one asked for, so it still has to be
    // compared for equality.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

// The starting object is the first ID added to the result. IDs already in `out` count as visited
// and are not expanded again, so pass an empty list to get a complete answer.
void ResourceManager::FindDependencies(int32_t instanceID, InstanceIDList& out) const
{
    // An explicit stack, and nothing is visited twice: dependency data with a cycle (A needs B, B
    // needs A) would otherwise recurse until the stack overflows.
    InstanceIDList pending;
    pending.push_back(instanceID);
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        // Tested when an ID is taken off, not when it is pushed, since two objects may both have
        // queued it.
        if (std::find(out.begin(), out.end(), id) != out.end())
            continue;
        out.push_back(id);
        if (const Dependency* entry = FindDependencyEntry(id))
        {
            // Pushed in reverse so that they come off in list order: if A needs B and C, and B
            // needs D, the result is A, B, D, C.
            for (PPtrList::const_reverse_iterator it = entry->m_Dependencies.rbegin();
                 it != entry->m_Dependencies.rend(); ++it)
                pending.push_back(it->GetInstanceID());
        }
    }
}

// The object itself is loaded too, as it is part of the found set.
void ResourceManager::PreloadDependencies(int32_t instanceID) const
{
    InstanceIDList dependencies;
    FindDependencies(instanceID, dependencies);
    PersistentManager* manager = GetPersistentManagerPtr();
    // The first pass loads only the scripts, so they come before the objects that may use them;
    // the second goes through the whole set. Without a persistent manager nothing counts as a
    // script, and everything is left to the second pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int32_t id : dependencies)
        {
            const bool isScript =
                manager != nullptr && manager->GetClassIDWithoutLoadingObject(id) == kClassMonoScript;
            if (pass == 1 || isScript)
                PPtr<Object>(id).ForceLoadPtr();
        }
    }
}
