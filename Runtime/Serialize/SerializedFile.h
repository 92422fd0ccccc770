#pragma once
// A serialized file opened for reading: its header and metadata (types, object table, script
// references, external files) are parsed once when it is opened; objects are read one at a time on
// request through the file's block reader. Everything read from the file (sizes, counts, offsets,
// indices) is checked against what the file holds before it is used: a malformed file fails to open
// with a message, it never crashes or sizes anything by a damaged number.
//
// Shared between the persistent manager and asset bundles: reference counted, destroyed when the last
// holder releases it. One thread reads a file at a time (the persistent manager's lock).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

class CacheReaderBase;
class TypeTree;

class SerializedFile
{
public:
    // Compatibility of a type's stored tree with the engine's current layout.
    enum TypeCompatibility : int8_t
    {
        kTypeNotCompared = -1,
        kTypeStreamedCompatible = 0,
        kTypeNeedsSafeRead = 1,
    };

    struct Type
    {
        int32_t persistentTypeID = -1; // -1 when unknown
        const RTTI* type = nullptr;    // null when the engine has no such class
        SerializedHash128 scriptID;    // for script types (class 114 or -1)
        SerializedHash128 oldTypeHash;
        bool isStripped = false;
        // Cleared on entries synthesized from old object records: their trees are not the class's.
        bool mayCompare = true;
        int16_t scriptTypeIndex = -1; // into the script types; -1 none
        TypeTree* typeTree = nullptr; // owned; null when the file has no type trees
        int8_t compatibility = kTypeNotCompared;
        // Formats before 16: the key by which object records name this entry (the class ID, or the
        // negative value of a script type).
        int32_t classKey = 0;
        // Formats before 16: an object record has claimed the entry's stripped flag and script index.
        bool hasObjects = false;
    };

    struct ObjectInfo
    {
        size_t byteStart = 0; // absolute position in the stream, the read offset excluded
        uint32_t byteSize = 0;
        uint32_t typeIndex = 0;
    };

    struct ObjectEntry
    {
        int64_t pathID;
        ObjectInfo info;
    };

    using ObjectTable = dynamic_array<ObjectEntry>;
    using TypeList = dynamic_array<Type>;
    using ScriptTypeList = dynamic_array<LocalSerializedObjectIdentifier>;
    using ExternalList = std::vector<FileIdentifier, stl_allocator<FileIdentifier, kMemSerializedFileId>>;

    // A read end of kReadToFileEnd means the stream's length.
    static constexpr size_t kReadToFileEnd = ~size_t(0);

    // `objectLabel` is the label the objects this file produces are created with.
    explicit SerializedFile(MemLabelId objectLabel = kMemBaseObject);
    // Holders call Release instead; the destructor is reached directly only by a sole owner.
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens `path` through a block reader of `cacheSize` bytes per block (cacheCount is carried for
    // callers that tune it; the reader keeps two blocks). The file takes over the images of
    // `resourceImages`. `readOffset` is where the serialized file starts in the stream (non-zero for
    // files embedded in a larger one); `readEnd` its absolute end.
    SerializedFileReadResult InitializeRead(const char* path, const ResourceImageGroup& resourceImages,
                                            size_t cacheSize, size_t cacheCount,
                                            TransferInstructionFlags flags, size_t readOffset = 0,
                                            size_t readEnd = kReadToFileEnd);
    // The same over a source the file takes ownership of (memory streams, archive nodes, tests).
    SerializedFileReadResult InitializeRead(CacheReaderBase* source, const ResourceImageGroup& resourceImages,
                                            TransferInstructionFlags flags, size_t readOffset = 0,
                                            size_t readEnd = kReadToFileEnd);
    // Tools that look into files read those made for other build targets too, with a warning; the
    // player refuses them. Set before InitializeRead.
    void SetAcceptsOtherBuildTargets(bool accept) { m_AcceptOtherBuildTargets = accept; }
    // Loads the companion images of `path` that exist ("resG" and "res") into `group`; the caller
    // hands them to InitializeRead (or frees them with ReleaseResourceImages).
    static void LoadResourceImages(const char* path, ResourceImageGroup& group);
    static void ReleaseResourceImages(ResourceImageGroup& group);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the file (closing the stream, freeing its images) when the last holder lets go.
    void Release();

    // Queries by path ID (the object's local identifier in this file).
    bool IsAvailable(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    // The engine type of the object's class; null when absent or unknown to the engine.
    const RTTI* GetType(int64_t pathID) const;
    const RTTI* GetTypeIfExists(int64_t pathID) const { return GetType(pathID); }
    // -1 when absent.
    int32_t GetClassID(int64_t pathID) const;
    size_t GetByteStart(int64_t pathID) const;
    uint32_t GetByteSize(int64_t pathID) const;
    const TypeTree* GetTypeTree(int64_t pathID) const;
    // The object's class ID, its script (local file index -1 and 0 when none) and the label for
    // producing it. False when the path ID is absent.
    bool GetProduceData(int64_t pathID, int32_t& classID, LocalSerializedObjectIdentifier& scriptIdentifier,
                        MemLabelId& memLabel) const;
    // The largest path ID, 0 when the file holds no objects.
    int64_t GetHighestID() const;
    // Path IDs of objects whose class the engine can create.
    template <class List>
    void GetAllFileIDs(List& out) const;
    template <class List>
    void GetAllFileIDsUnchecked(List& out) const;

    // Reads the object stored under `pathID` into `object` (created by the caller for its class).
    // Returns the stored type tree it was read with (null without one); `didSafeRead` tells whether
    // the conversion reader was used. Nothing is read when the path ID is absent.
    const TypeTree* ReadObject(int64_t pathID, ObjectCreationMode creationMode, bool isPersistent,
                               bool* didSafeRead, Object& object);
    // The object's stored bytes (for tools that read objects through their type trees).
    bool ReadObjectBytes(int64_t pathID, dynamic_array<uint8_t>& bytes);

    // Names the managed class of a loaded script object ("Namespace.Class"), for the message about a
    // script behaviour whose stored layout differs; false when it has no name for it. The scripting
    // layer installs it once before anything loads; null removes it.
    using ScriptClassNameFunction = bool (*)(Object& script, ZeltaStr& fullClassName);
    static void SetScriptClassNameFunction(ScriptClassNameFunction function);

    // What the metadata said.
    int GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_Endianness != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    const ZeltaStr& GetEngineVersion() const { return m_EngineVersion; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    TransferInstructionFlags GetFlags() const { return m_Flags; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    size_t GetFileSize() const { return m_FileSize; }
    size_t GetDataOffset() const { return m_DataOffset; }
    size_t GetMetadataSize() const { return m_MetadataSize; }
    const char* GetPathName() const { return m_Path.c_str(); }
    MemLabelId GetObjectMemoryLabel() const { return m_ObjectLabel; }
    const TypeList& GetTypes() const { return m_Types; }
    const ObjectTable& GetObjects() const { return m_Objects; }
    const ScriptTypeList& GetScriptTypes() const { return m_ScriptTypes; }
    const ExternalList& GetExternals() const { return m_Externals; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImages; }

private:
    friend class SerializedFileMetadataParser;

    SerializedFileReadResult FinalizeInit(TransferInstructionFlags flags);
    SerializedFileReadResult ReadHeader();
    const ObjectInfo* FindObject(int64_t pathID) const;
    const Type* FindObjectType(int64_t pathID) const;
    void CompareTypeOnce(Type& type, Object& object);
    void ReportSizeMismatch(Object& object, const Type& type, size_t bytesRead, uint32_t expected) const;
    // "probably Namespace.Class?" when the behaviour's script is loaded and named, else the fallback.
    ZeltaStr DescribeScript(const Type& type) const;

    // Type reconciliation and retired classes (SerializedFileTypes.cpp).
    bool ReconcileOldObjectType(ObjectInfo& info, int32_t classKey, int16_t classID, int16_t scriptTypeIndex,
                                bool isStripped, bool hasStrippedFlag);
    int FindOrCreateType(int32_t classID, bool isStripped, int16_t scriptTypeIndex, int baseIndex);
    bool ExtractScriptTypeIndex(const ObjectInfo& info, int16_t& scriptTypeIndex);
    void PatchRemapDeprecatedClasses();
    bool CheckEngineVersion() const;

    MemLabelId m_ObjectLabel;
    std::atomic<int> m_RefCount{1};
    CacheReaderBase* m_Source = nullptr;
    ZeltaStr m_Path;
    size_t m_ReadOffset = 0;
    size_t m_ReadEnd = 0;
    size_t m_FileSize = 0;
    size_t m_MetadataSize = 0;
    size_t m_DataOffset = 0;
    // Absolute end of object data (the read offset excluded).
    size_t m_DataEnd = 0;
    TransferInstructionFlags m_Flags = kTransferFileLoad;
    int m_Version = 0;
    uint8_t m_Endianness = 0;
    bool m_HasTypeTrees = true;
    ZeltaStr m_EngineVersion;
    int32_t m_TargetPlatform = -1;
    bool m_AcceptOtherBuildTargets = false;
    TypeList m_Types{kMemSerializedFile};
    ObjectTable m_Objects{kMemSerializedFile};
    ScriptTypeList m_ScriptTypes{kMemSerializedFile};
    ExternalList m_Externals;
    ResourceImageGroup m_ResourceImages;
};

template <class List>
void SerializedFile::GetAllFileIDs(List& out) const
{
    for (const ObjectEntry& entry : m_Objects)
    {
        const RTTI* type = m_Types[entry.info.typeIndex].type;
        if (type != nullptr && type->factory != nullptr)
            out.push_back(entry.pathID);
    }
}

template <class List>
void SerializedFile::GetAllFileIDsUnchecked(List& out) const
{
    for (const ObjectEntry& entry : m_Objects)
        out.push_back(entry.pathID);
}
