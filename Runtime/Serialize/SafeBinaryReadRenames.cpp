/*
 * Decides whether a field stored under an old name may be read as the field a class now calls
 * something else. Each table maps a pair of type name and new name to one or more old names. The
 * class itself does no locking; the free functions wrap one process-wide table in a read-write
 * lock. Renames for a class hierarchy are flattened into entries for the individual classes at
 * registration, so a lookup never has to walk up to base classes.
 */
#include "Runtime/Serialize/SafeBinaryReadRenames.h"

#include <iterator>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
struct GlobalRenames
{
    ReadWriteLock lock;
    AllowNameConversions table;
};

GlobalRenames& GetGlobalRenames()
{
    static NeverDestroyed<GlobalRenames> s_Renames;
    return s_Renames.Get();
}
} // namespace

// The old name comes before the new one here, while IsAllowed takes the new name first.
void AllowNameConversions::Add(const char* typeName, const char* oldName, const char* newName)
{
    if (typeName == nullptr || oldName == nullptr || newName == nullptr)
        return;
    Key key(typeName, newName);
    const auto range = m_Renames.equal_range(key);
    // A multimap would accept the same pair twice, so repeated registration is filtered out here.
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == oldName)
            return;
    }
    m_Renames.emplace(std::move(key), ZeltaStr(oldName));
}

// Renames are not followed in steps: with a to b and b to c registered, data stored as a is not
// accepted for c unless a to c is added too.
bool AllowNameConversions::IsAllowed(const char* typeName, const char* newName, const char* storedName) const
{
    if (typeName == nullptr || newName == nullptr || storedName == nullptr || m_Renames.empty())
        return false;
    const auto range = m_Renames.equal_range(Key(typeName, newName));
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == storedName)
            return true;
    }
    return false;
}

void AllowNameConversions::RemoveType(const char* typeName)
{
    if (typeName == nullptr)
        return;
    // Erasing invalidates the iterator, so the loop continues from the one that erase returns.
    for (auto it = m_Renames.begin(); it != m_Renames.end();)
        it = it->first.first == typeName ? m_Renames.erase(it) : std::next(it);
}

AllowNameConversions* CreateAllowNameConversions()
{
    return ZELTA_NEW(AllowNameConversions, kMemSerialization)();
}

void DestroyAllowNameConversions(AllowNameConversions* table)
{
    ZELTA_DELETE(table, kMemSerialization);
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    GlobalRenames& renames = GetGlobalRenames();
    renames.lock.WriteLock();
    renames.table.Add(typeName, oldName, newName);
    renames.lock.WriteUnlock();
}

void RegisterAllowNameConversionInDerivedTypes(const char* className, const char* oldName,
                                               const char* newName)
{
    const RTTI* type = RTTI::FindTypeByName(className);
    if (type == nullptr)
    {
        // Not a registered class (a plain struct, or stripped): the name alone is all there is.
        RegisterAllowNameConversion(className, oldName, newName);
        return;
    }
    dynamic_array<const RTTI*> derived(kMemTempAlloc);
    type->FindAllDerivedClasses(derived);
    // With no classes found, the class itself still gets the rename.
    if (derived.empty())
        derived.push_back(type);
    // The lock is taken anew for each class, so a concurrent lookup may find the rename for some
    // classes before others.
    for (const RTTI* each : derived)
        RegisterAllowNameConversion(each->GetName(), oldName, newName);
}

bool IsGlobalNameConversionAllowed(const char* typeName, const char* newName, const char* storedName)
{
    GlobalRenames& renames = GetGlobalRenames();
    renames.lock.ReadLock();
    const bool allowed = renames.table.IsAllowed(typeName, newName, storedName);
    renames.lock.ReadUnlock();
    return allowed;
}

void RemoveAllowNameConversions(const char* typeName)
{
    GlobalRenames& renames = GetGlobalRenames();
    renames.lock.WriteLock();
    renames.table.RemoveType(typeName);
    renames.lock.WriteUnlock();
}

void CleanupAllowNameConversions()
{
    GlobalRenames& renames = GetGlobalRenames();
    renames.lock.WriteLock();
    renames.table.Clear();
    renames.lock.WriteUnlock();
}
