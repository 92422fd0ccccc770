#pragma once
// How a PPtr travels with kTransferPersistentIDs: as a (file ID, path ID) pair local to the file
// being read or written. The persistent manager installs the converter; without one, conversions
// fail (logged once) and yield the null identifier.
#include <cstdint>

struct LocalSerializedObjectIdentifier
{
    // 0 names the file itself, n >= 1 its external reference n - 1.
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

class PersistentIDConverter
{
public:
    virtual ~PersistentIDConverter() = default;
    virtual int32_t
    LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) = 0;
    virtual LocalSerializedObjectIdentifier
    InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID) = 0;
};

// The converter is process-wide and installed once before any loading starts; it must be safe to
// call from the loading thread. Pass null to remove it.
void SetPersistentIDConverter(PersistentIDConverter* converter);
PersistentIDConverter* GetPersistentIDConverter();

int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local);
LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID);
