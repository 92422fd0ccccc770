/*
 * Lets a test open a byte array as a SerializedFile, resolve the references in it and read or
 * patch single 32-bit words. A test constructs a PathIDConverter, which installs itself globally,
 * fills it with Map before writing, then clears it and maps fresh objects before reading.
 * OpenSerializedBytes stores the file and the outcome of opening it in an OpenedFile, whose
 * destructor releases the file.
 */
#pragma once
// Serialized files written and opened in memory, and a reference converter that maps path IDs of
// the file being read or written to the objects standing for them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileMemorySource.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

// References inside one file: instance ID <-> (0, path ID).
class PathIDConverter : public PersistentIDConverter
{
public:
    // The destructor installs null rather than the previous converter, so lifetimes of two
    // converters must not overlap.
    PathIDConverter() { SetPersistentIDConverter(this); }
    ~PathIDConverter() override { SetPersistentIDConverter(nullptr); }

    // Overwrites one entry per direction and removes none: mapping a second instance to path 1
    // leaves the first still pointing there, hence Clear between writing and reading.
    void Map(int32_t instanceID, int64_t pathID)
    {
        m_ToPath[instanceID] = pathID;
        m_ToInstance[pathID] = instanceID;
    }
    void Clear()
    {
        m_ToPath.clear();
        m_ToInstance.clear();
    }

    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        auto found = m_ToInstance.find(local.localIdentifierInFile);
        // Another file's index or an unmapped path gives instance ID 0, the null reference.
        return local.localSerializedFileIndex == 0 && found != m_ToInstance.end() ? found->second : 0;
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID) override
    {
        LocalSerializedObjectIdentifier local;
        auto found = m_ToPath.find(instanceID);
        if (found != m_ToPath.end())
            local.localIdentifierInFile = found->second;
        return local;
    }

private:
    std::map<int32_t, int64_t> m_ToPath;
    std::map<int64_t, int32_t> m_ToInstance;
};

// Owns an opened file for the length of a test.
struct OpenedFile
{
    SerializedFile* file = nullptr;
    // Starts as failed, so a file that was never opened cannot pass for a good one.
    SerializedFileReadResult result = kSerializedFileReadFailed;

    OpenedFile() = default;
    // A copy would release the same reference a second time.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        if (file != nullptr)
            file->Release();
    }
    SerializedFile* operator->() const { return file; }
};

inline void OpenSerializedBytes(OpenedFile& opened, const dynamic_array<uint8_t>& bytes,
                                TransferInstructionFlags flags = kNoTransferInstructionFlags,
                                size_t readOffset = 0, size_t readEnd = SerializedFile::kReadToFileEnd,
                                const ResourceImageGroup& images = ResourceImageGroup())
{
    // Stored before reading starts, so a file that fails to open is released too. Use a new
    // OpenedFile for each call, as a file already held would be overwritten without a release.
    opened.file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
    auto* source =
        ZELTA_NEW(SerializedFileMemorySource, kMemSerializedFile)(bytes.data(), bytes.size(), "test.assets");
    opened.result = opened.file->InitializeRead(source, images, flags, readOffset, readEnd);
}

inline uint32_t ReadBigEndian32At(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    // Widening first keeps the shift by 24 out of signed int. The bytes 0, 0, 1, 2 give 258.
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) |
           (uint32_t(bytes[offset + 2]) << 8) | uint32_t(bytes[offset + 3]);
}

inline void PutBigEndian32At(dynamic_array<uint8_t>& bytes, size_t offset, uint32_t value)
{
    bytes[offset] = uint8_t(value >> 24);
    bytes[offset + 1] = uint8_t(value >> 16);
    bytes[offset + 2] = uint8_t(value >> 8);
    bytes[offset + 3] = uint8_t(value);
}

inline void PutLittleEndian32At(dynamic_array<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Copies the host's own byte order, so the result is little-endian only on a little-endian
    // host. The offset need not be aligned.
    std::memcpy(bytes.data() + offset, &value, 4);
}
