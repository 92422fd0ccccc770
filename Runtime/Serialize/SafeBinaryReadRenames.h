#pragma once
// Allowed field renames: inside a node whose type the class names `typeName`, the field it now
// calls `newName` may be stored under `oldName`. Tables copy every name they are given, so callers
// may pass temporary text; the global table is filled from class initialisation and read by every
// loading thread.
#include <map>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

class AllowNameConversions
{
public:
    AllowNameConversions() = default;

    void Add(const char* typeName, const char* oldName, const char* newName);
    // Whether `storedName` is a registered old name of `newName` in `typeName`.
    bool IsAllowed(const char* typeName, const char* newName, const char* storedName) const;
    bool IsEmpty() const { return m_Renames.empty(); }
    void Clear() { m_Renames.clear(); }
    void RemoveType(const char* typeName);

private:
    using Key = std::pair<ZeltaStr, ZeltaStr>; // (type name, new name)
    using Value = std::pair<const Key, ZeltaStr>;
    std::multimap<Key, ZeltaStr, std::less<Key>, stl_allocator<Value, kMemSerializationId>> m_Renames;
};

// A table of a reader's own (on top of the global one). Destroy with DestroyAllowNameConversions.
AllowNameConversions* CreateAllowNameConversions();
void DestroyAllowNameConversions(AllowNameConversions* table);

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
// For the class and every class derived from it that is registered at the time of the call.
void RegisterAllowNameConversionInDerivedTypes(const char* className, const char* oldName,
                                               const char* newName);
bool IsGlobalNameConversionAllowed(const char* typeName, const char* newName, const char* storedName);
// Forgets the renames of one type (a class going away), leaving every other class's in place.
void RemoveAllowNameConversions(const char* typeName);
void CleanupAllowNameConversions();
