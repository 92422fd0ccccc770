#pragma once
// The persistent identity of an object: a global file index and the object's path identifier in
// that file. Path identifiers are 64-bit from format 14 on and are kept whole everywhere.
#include <cstdint>

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(int32_t fileIndex, int64_t localIdentifier)
        : serializedFileIndex(fileIndex), localIdentifierInFile(localIdentifier)
    {
    }

    friend bool operator<(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        if (a.serializedFileIndex != b.serializedFileIndex)
            return a.serializedFileIndex < b.serializedFileIndex;
        return a.localIdentifierInFile < b.localIdentifierInFile;
    }
    friend bool operator==(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        return a.serializedFileIndex == b.serializedFileIndex &&
               a.localIdentifierInFile == b.localIdentifierInFile;
    }
    friend bool operator!=(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b)
    {
        return !(a == b);
    }
};
