#pragma once
// Writes serialized files: by default the current format (17) with type trees, little-endian; older
// formats and big-endian files for tools and tests. Objects are given as engine objects (written with
// the streamed writer, their type trees generated) or as raw bytes with a type of their own. The
// result is one byte array; object data is placed after the metadata, each object 8-byte aligned.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/ResourceImageWriter.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

struct SerializedFileWriteOptions
{
    int version = kSerializedFileCurrentVersion;
    bool bigEndian = false;
    bool typeTrees = true;
    ZeltaStr engineVersion = kZeltaEngineVersion;
    int32_t targetPlatform = kSerializedFileBuildTarget;
    // Given to the streamed writer of every object; kTransferPersistentIDs is always added.
    TransferInstructionFlags flags = kNoTransferInstructionFlags;
    ZeltaStr userInformation;
    // When set, the path the file will have: the bulk data objects give to TransferResourceImage is
    // written to the companion images of that path ("resG", "res", "resS"), and their StreamingInfo
    // points there. Otherwise StreamingInfo is written as the objects hold it.
    ZeltaStr resourceImagePath;
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriteOptions& options = SerializedFileWriteOptions());
    ~SerializedFileWriter();
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    const SerializedFileWriteOptions& GetOptions() const { return m_Options; }

    // A types entry; `tree` is copied (ignored when the file has no type trees). Returns its index.
    int AddType(int32_t classID, const TypeTree* tree, int16_t scriptTypeIndex = -1, bool isStripped = false,
                const SerializedHash128& scriptID = SerializedHash128(),
                const SerializedHash128& oldTypeHash = SerializedHash128());
    // Writes `object` with the streamed writer under `pathID`; its type entry (class, script index) is
    // found or added with the tree generated for it. False (logged) when writing failed.
    bool AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex = -1);
    // Stores `bytes` as the data of an object of the type entry `typeIndex`.
    void AddObjectBytes(int64_t pathID, int typeIndex, const void* bytes, size_t size);
    // Returns the index of the script reference.
    int AddScriptType(int32_t localFileIndex, int64_t localIdentifierInFile);
    void AddExternal(const FileIdentifier& external);

    // The whole file. Objects are written in ascending path-ID order whatever order they were added
    // in, unless keepObjectOrder is set (tests of files whose tables are out of order). False (logged)
    // when the layout cannot describe what was added (a format too old for the values, sizes beyond
    // 32 bits).
    bool Write(dynamic_array<uint8_t>& file, bool keepObjectOrder = false) const;
    // Writes the file to `path` through the file system, and the non-empty resource images next to
    // it. With resource images, `path` must be the resourceImagePath the objects were written for.
    // False (logged) on failure.
    bool WriteToFile(const char* path) const;
    // The bytes collected for one resource image (empty without resourceImagePath).
    const dynamic_array<uint8_t>& GetResourceImage(ActiveResourceImage kind) const
    {
        return m_ResourceImages.GetImage(kind);
    }

private:
    struct TypeEntry
    {
        int32_t classID;
        TypeTree* tree; // owned; null without one
        int16_t scriptTypeIndex;
        bool isStripped;
        SerializedHash128 scriptID;
        SerializedHash128 oldTypeHash;
    };
    struct ObjectEntry
    {
        int64_t pathID;
        int typeIndex;
        size_t dataOffset; // into m_Data
        size_t size;
    };

    bool WriteMetadata(dynamic_array<uint8_t>& metadata, const dynamic_array<ObjectEntry>& objects,
                       const dynamic_array<size_t>& objectStarts) const;

    SerializedFileWriteOptions m_Options;
    ResourceImageWriter m_ResourceImages;
    dynamic_array<TypeEntry> m_Types{kMemSerializedFile};
    dynamic_array<ObjectEntry> m_Objects{kMemSerializedFile};
    dynamic_array<uint8_t> m_Data{kMemSerializedFile};
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes{kMemSerializedFile};
    std::vector<FileIdentifier, stl_allocator<FileIdentifier, kMemSerializedFileId>> m_Externals;
};
