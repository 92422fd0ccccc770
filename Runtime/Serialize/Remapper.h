#pragma once
// Maps the persistent identity of file objects (global file index, local identifier) to instance
// identifiers and back. Identifiers made here are positive and even, each the highest so far plus
// two. A whole file may instead be given one preallocated range, in which the identifier of local
// identifier n is first + 2n and no map entry is made, so that a large scene does not fill the maps.
// Not thread-safe: every call is made under the persistent manager's mutex.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/RemapperPool.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"

class Remapper
{
public:
    using InstanceIDList = std::vector<int32_t, stl_allocator<int32_t, kMemPersistentManagerId>>;

    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // File index -1 gives 0. Inside the preallocated range the arithmetic identifier, unless the
    // identity was mapped before the range was made; otherwise the mapped identifier or a new one.
    int32_t GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier);
    // False, and {-1, 0}, for an identifier that maps to nothing.
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const;

    // Drops every earlier mapping of both, then maps them to each other.
    void SetupRemapping(int32_t instanceID, const SerializedObjectIdentifier& identifier);
    void Remove(int32_t instanceID);

    // Reserves first..last for local identifiers 0..highestLocalID of the file. False (nothing
    // reserved) when the range would leave the positive 32-bit identifiers or the identifier is
    // negative: the file's objects then go through the maps.
    bool PreallocateIDs(int64_t highestLocalID, int32_t fileIndex, int32_t& first, int32_t& last);
    void ClearPreallocateIDs();
    bool IsPreallocatedID(int32_t instanceID) const;
    bool HasPreallocatedRange() const { return m_PreallocatedFileIndex != -1; }

    // Mapped identifiers of the file whose objects are alive.
    void GetAllLoadedObjectsForSerializedFileIndex(int32_t fileIndex, InstanceIDList& out) const;
    void RemoveCompleteSerializedFileIndex(int32_t fileIndex, InstanceIDList& removed);
    bool IsInstanceIDMappedToAnything(int32_t instanceID) const;
    bool IsSerializedObjectIdentifierMappedToAnything(const SerializedObjectIdentifier& identifier) const;

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappingCount() const { return m_InstanceIDToIdentifier.size(); }
    const RemapperPool& GetPool() const { return m_Pool; }

private:
    using IdentifierToID =
        std::map<SerializedObjectIdentifier, int32_t, std::less<SerializedObjectIdentifier>,
                 RemapperPoolAllocator<std::pair<const SerializedObjectIdentifier, int32_t>>>;
    using IDToIdentifier =
        std::map<int32_t, SerializedObjectIdentifier, std::less<int32_t>,
                 RemapperPoolAllocator<std::pair<const int32_t, SerializedObjectIdentifier>>>;

    bool InPreallocatedRange(int32_t instanceID) const;
    bool InPreallocatedRange(const SerializedObjectIdentifier& identifier) const;

    RemapperPool m_Pool;
    IdentifierToID m_IdentifierToInstanceID;
    IDToIdentifier m_InstanceIDToIdentifier;
    int32_t m_HighestInstanceID = 0;
    int32_t m_PreallocatedFirst = 0;
    int32_t m_PreallocatedLast = 0;
    int64_t m_PreallocatedHighestLocal = 0;
    int32_t m_PreallocatedFileIndex = -1;
};
