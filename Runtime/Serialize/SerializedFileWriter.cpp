/*
 * Collects type entries, object data, script references and externals in memory, then lays them
 * out as one serialized file. AddObject and AddObjectBytes append object bytes to one shared
 * buffer and record offsets into it; type entries are referred to by index, so a type must be
 * added before its index can be used. Write computes the object starts, has WriteMetadata build
 * the tables, and joins header, metadata and data. From format 9 on the metadata sits between
 * header and data, while older formats put it at the end. WriteToFile adds the resource images
 * filled while objects were written.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/File.h"

namespace
{
constexpr int32_t kScriptClassID = 114;
constexpr size_t kObjectAlignment = 8;
// Formats before 9 start their object data after the 12-byte header, padded to the smallest stream
// a reader accepts.
constexpr size_t kOldFormatDataStart = 24;

// Appends values in the file's byte order.
class MetadataAppender
{
public:
    // The swap flag comes from the bigEndian option, so unswapped values are expected to be
    // little-endian in memory.
    MetadataAppender(dynamic_array<uint8_t>& bytes, bool swap) : m_Bytes(bytes), m_Swap(swap) {}

    // The width in the file is sizeof(T), which is why callers cast to a fixed-width type before
    // calling.
    template <class T>
    void Put(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const size_t at = m_Bytes.size();
        m_Bytes.resize_uninitialized(at + sizeof(T));
        std::memcpy(m_Bytes.data() + at, &value, sizeof(T));
    }
    // The terminating zero is stored too and no length is written: "abc" takes four bytes.
    void PutString(const ZeltaStr& text)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize_uninitialized(at + text.size() + 1);
        std::memcpy(m_Bytes.data() + at, text.c_str(), text.size() + 1);
    }
    void PutHash(const SerializedHash128& hash)
    {
        for (uint32_t word : hash.words)
            Put(word);
    }
    // Pads relative to the start of the metadata, not of the file: at 10 bytes it appends two
    // zeros.
    void Align4()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }

private:
    dynamic_array<uint8_t>& m_Bytes;
    bool m_Swap;
};

// Used for the header numbers, which are big-endian whatever the bigEndian option says: 0x01020304
// becomes the bytes 1, 2, 3, 4.
void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Rounds up by integer division, so alignment must not be zero. With alignment 8, 13 becomes 20 /
// 8 * 8 = 16, and 16 stays 16.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The byte order is a template argument because it selects the StreamedBinaryWrite type, so
// AddObject has to choose between two instantiations at run time.
template <bool kSwap>
bool WriteObjectBytes(Object& object, dynamic_array<uint8_t>& bytes, TransferInstructionFlags flags,
                      ResourceImageWriter* images)
{
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.SetResourceImageWriter(images);
    CachedWriter& writer = transfer.Init(flags, BuildTargetSelection::InMemoryCopy());
    writer.InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    const size_t position = writer.GetPosition();
    // CompleteWriting runs before bytes.size() is read, so the writer's position is compared with
    // the size after completion. A mismatch counts as a failed write.
    return writer.CompleteWriting() && position == bytes.size();
}
} // namespace

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriteOptions& options)
    : m_Options(options), m_ResourceImages(options.resourceImagePath.c_str())
{
}

// TypeEntry holds a plain pointer and is copied when pushed into m_Types, so the writer frees the
// trees here rather than each entry freeing its own.
SerializedFileWriter::~SerializedFileWriter()
{
    for (TypeEntry& type : m_Types)
        ZELTA_DELETE(type.tree, kMemTypeTree);
}

// Appends without looking for an equal entry. Entries are not removed or reordered later, so a
// returned index stays valid for the writer's lifetime.
int SerializedFileWriter::AddType(int32_t classID, const TypeTree* tree, int16_t scriptTypeIndex,
                                  bool isStripped, const SerializedHash128& scriptID,
                                  const SerializedHash128& oldTypeHash)
{
    TypeEntry entry;
    entry.classID = classID;
    entry.tree = nullptr;
    if (m_Options.typeTrees)
    {
        // The copy lets the caller's tree be a temporary, as the one in AddObject is.
        entry.tree =
            tree != nullptr ? ZELTA_NEW(TypeTree, kMemTypeTree)(*tree) : ZELTA_NEW(TypeTree, kMemTypeTree)();
        if (tree == nullptr)
        {
            // A root of its own, so that the stored tree is one a reader accepts.
            const RTTI* type = RTTI::FindTypeByPersistentTypeID(classID);
            entry.tree->AssignNameString(entry.tree->Root(), "Base");
            entry.tree->AssignTypeString(entry.tree->Root(), type != nullptr ? type->className : "Object");
        }
    }
    entry.scriptTypeIndex = scriptTypeIndex;
    entry.isStripped = isStripped;
    entry.scriptID = scriptID;
    entry.oldTypeHash = oldTypeHash;
    m_Types.push_back(entry);
    return int(m_Types.size() - 1);
}

bool SerializedFileWriter::AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex)
{
    // The same flags go to the tree generator and to the binary writer, so that the stored tree
    // describes the bytes actually written.
    const TransferInstructionFlags flags = m_Options.flags | kTransferPersistentIDs;
    int typeIndex = -1;
    // The first match wins. Script objects share a class ID, so the script index is compared as
    // well and different scripts get separate entries.
    for (size_t i = 0; i < m_Types.size() && typeIndex < 0; ++i)
        if (m_Types[i].classID == object.GetClassID() && m_Types[i].scriptTypeIndex == scriptTypeIndex)
            typeIndex = int(i);
    if (typeIndex < 0)
    {
        TypeTree tree(kMemTempAlloc);
        if (m_Options.typeTrees)
            GenerateTypeTree(object, tree, flags);
        // Without type trees the tree passed here was not generated, and AddType ignores it.
        typeIndex = AddType(object.GetClassID(), &tree, scriptTypeIndex);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ResourceImageWriter* images = m_Options.resourceImagePath.empty() ? nullptr : &m_ResourceImages;
    const bool written = m_Options.bigEndian ? WriteObjectBytes<true>(object, bytes, flags, images)
                                             : WriteObjectBytes<false>(object, bytes, flags, images);
    if (!written)
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    AddObjectBytes(pathID, typeIndex, bytes.data(), bytes.size());
    return true;
}

// Neither pathID nor typeIndex is checked here. The bytes are copied, so the caller keeps its
// buffer.
void SerializedFileWriter::AddObjectBytes(int64_t pathID, int typeIndex, const void* bytes, size_t size)
{
    // After a 13-byte object the next one starts at 16, and the three bytes between are zero.
    const size_t at = AlignUp(m_Data.size(), kObjectAlignment);
    m_Data.resize_initialized(at + size, 0);
    // memcpy needs valid pointers even for zero bytes, so an empty object skips it but still gets
    // an entry.
    if (size != 0)
        std::memcpy(m_Data.data() + at, bytes, size);
    // An offset is kept instead of a pointer because m_Data may move when it grows.
    m_Objects.push_back({pathID, typeIndex, at, size});
}

int SerializedFileWriter::AddScriptType(int32_t localFileIndex, int64_t localIdentifierInFile)
{
    m_ScriptTypes.push_back({localFileIndex, localIdentifierInFile});
    return int(m_ScriptTypes.size() - 1);
}

void SerializedFileWriter::AddExternal(const FileIdentifier& external)
{
    m_Externals.push_back(external);
}

// Appends the tables in the fixed order types, objects, script references, externals. objectStarts
// runs parallel to objects. When it returns false, metadata is left partly filled.
bool SerializedFileWriter::WriteMetadata(dynamic_array<uint8_t>& metadata,
                                         const dynamic_array<ObjectEntry>& objects,
                                         const dynamic_array<size_t>& objectStarts) const
{
    const int version = m_Options.version;
    MetadataAppender out(metadata, m_Options.bigEndian);
    if (version >= 7)
        out.PutString(m_Options.engineVersion);
    if (version >= 8)
        out.Put(int32_t(m_Options.targetPlatform));
    if (version >= 13)
        out.Put(uint8_t(m_Options.typeTrees ? 1 : 0));

    // Before format 16 records name their type by a key: the class ID, or a negative value for
    // script types.
    auto classKey = [&](size_t index)
    { return m_Types[index].classID == kScriptClassID ? -1 - int32_t(index) : m_Types[index].classID; };
    out.Put(int32_t(m_Types.size()));
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const TypeEntry& type = m_Types[i];
        if (version >= 16)
        {
            out.Put(int32_t(type.classID));
            out.Put(uint8_t(type.isStripped ? 1 : 0));
            if (version >= 17)
                out.Put(int16_t(type.scriptTypeIndex));
        }
        else
        {
            // A script type at index 2 gets the key -3, so entries that share the script class ID
            // remain distinct.
            out.Put(classKey(i));
        }
        if (version >= 13)
        {
            // Nothing in the record says whether the script hash is present; it follows from the
            // class ID alone.
            if (type.classID == kScriptClassID || type.classID == -1)
                out.PutHash(type.scriptID);
            out.PutHash(type.oldTypeHash);
        }
        if (m_Options.typeTrees)
        {
            TypeTree empty(kMemTempAlloc);
            const TypeTree& tree = type.tree != nullptr ? *type.tree : empty;
            // Format 11 takes the recursive form although format 10 does not.
            if (version == 10 || version >= 12)
                WriteTypeTree(tree, metadata, m_Options.bigEndian);
            else
                WriteTypeTreeRecursive(tree, metadata, version, m_Options.bigEndian);
        }
    }
    if (version >= 7 && version <= 13)
        out.Put(int32_t(0));

    out.Put(int32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ObjectEntry& object = objects[i];
        // An index outside the types is written as given (tests of damaged tables), with default
        // type fields.
        const bool validType = object.typeIndex >= 0 && size_t(object.typeIndex) < m_Types.size();
        const TypeEntry unknown = {-1, nullptr, -1, false, {}, {}};
        const TypeEntry& type = validType ? m_Types[size_t(object.typeIndex)] : unknown;
        if (version >= 14)
        {
            // Records can end off a 4-byte boundary: in format 16 one takes 23 bytes, so the next
            // needs one byte of padding.
            out.Align4();
            out.Put(int64_t(object.pathID));
        }
        else
        {
            if (object.pathID < INT32_MIN || object.pathID > INT32_MAX)
            {
                ErrorString(Format("Path ID %lld does not fit format %d.",
                                   static_cast<long long>(object.pathID), version));
                return false;
            }
            out.Put(int32_t(object.pathID));
        }
        // The casts could cut off large values, but Write then refuses the file, since its size is
        // at least as large as either number.
        out.Put(uint32_t(objectStarts[i]));
        out.Put(uint32_t(object.size));
        // From format 16 on this is the index into the types; before, it is the key written in the
        // type table.
        out.Put(
            uint32_t(version >= 16 || !validType ? object.typeIndex : classKey(size_t(object.typeIndex))));
        if (version < 16)
            out.Put(int16_t(type.classID));
        if (version < 11)
            out.Put(int16_t(0));
        // Format 17 stores the script index and the stripped flag only once, in the type entry.
        if (version >= 11 && version <= 16)
            out.Put(int16_t(type.scriptTypeIndex));
        if (version >= 15 && version <= 16)
            out.Put(uint8_t(type.isStripped ? 1 : 0));
    }

    if (version >= 11)
    {
        out.Put(int32_t(m_ScriptTypes.size()));
        for (const LocalSerializedObjectIdentifier& script : m_ScriptTypes)
        {
            out.Put(int32_t(script.localSerializedFileIndex));
            if (version >= 14)
            {
                out.Align4();
                out.Put(int64_t(script.localIdentifierInFile));
            }
            else
            {
                out.Put(int32_t(script.localIdentifierInFile));
            }
        }
    }

    out.Put(int32_t(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        if (version >= 6)
            out.PutString(ZeltaStr());
        if (version >= 5)
        {
            for (uint32_t word : external.guid.data)
                out.Put(word);
            out.Put(int32_t(external.type));
        }
        out.PutString(external.pathName);
    }
    if (version >= 5)
        out.PutString(m_Options.userInformation);
    return true;
}

// Changes nothing in the writer, so it can be called again after more objects are added. The
// output array is left as it was when false is returned.
bool SerializedFileWriter::Write(dynamic_array<uint8_t>& file, bool keepObjectOrder) const
{
    const int version = m_Options.version;
    if (version < kSerializedFileOldestVersion || version > kSerializedFileCurrentVersion)
    {
        ErrorString(Format("Serialized files of format %d cannot be written.", version));
        return false;
    }
    // Only this copy of the table is sorted; the data stays in the order added. If ID 9 is added
    // before ID 3, the table lists 3 first with the higher offset. The stable sort keeps equal IDs
    // in the order added.
    dynamic_array<ObjectEntry> objects(m_Objects);
    if (!keepObjectOrder)
        std::stable_sort(objects.begin(), objects.end(),
                         [](const ObjectEntry& a, const ObjectEntry& b) { return a.pathID < b.pathID; });

    // Object starts relative to the data offset; formats before 9 have none, so theirs are absolute.
    const size_t dataBase = version >= 9 ? 0 : kOldFormatDataStart;
    // An object at offset 16 starts at 16 in format 9 and at 40 in format 8. Neither depends on
    // the metadata size, so the starts can be known before the metadata is built.
    dynamic_array<size_t> starts(kMemTempAlloc);
    for (const ObjectEntry& object : objects)
        starts.push_back(dataBase + object.dataOffset);

    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    if (!WriteMetadata(metadata, objects, starts))
        return false;

    size_t metadataSize, fileSize, dataOffset;
    if (version >= 9)
    {
        metadataSize = metadata.size();
        // A header and metadata of 100 bytes together put the data at 112. Since 16 is a multiple
        // of kObjectAlignment, objects stay 8-byte aligned in the file.
        dataOffset = AlignUp(kSerializedFileHeaderSize + metadataSize, 16);
        fileSize = dataOffset + m_Data.size();
    }
    else
    {
        // The extra byte is the byte-order flag, which leads the metadata at the end of the file.
        metadataSize = metadata.size() + 1;
        dataOffset = kOldFormatDataStart;
        fileSize = dataOffset + m_Data.size() + metadataSize;
    }
    // Checked at full width before the sizes are narrowed to 32 bits for the header.
    if (fileSize > 0xFFFFFFF0u)
    {
        ErrorString("The serialized file is too large for its 32-bit header.");
        return false;
    }

    file.clear();
    // The zero fill supplies the padding and the header bytes not set below.
    file.resize_initialized(fileSize, 0);
    uint8_t* bytes = file.data();
    PutBigEndian32(bytes, uint32_t(metadataSize));
    PutBigEndian32(bytes + 4, uint32_t(fileSize));
    PutBigEndian32(bytes + 8, uint32_t(version));
    if (!m_Data.empty())
        std::memcpy(bytes + dataOffset, m_Data.data(), m_Data.size());
    if (version >= 9)
    {
        PutBigEndian32(bytes + 12, uint32_t(dataOffset));
        bytes[16] = m_Options.bigEndian ? 1 : 0;
        std::memcpy(bytes + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    }
    else
    {
        // This is directly behind the object data, with no padding, and can be found from the two
        // sizes in the header.
        uint8_t* tail = bytes + fileSize - metadataSize;
        tail[0] = m_Options.bigEndian ? 1 : 0;
        std::memcpy(tail + 1, metadata.data(), metadata.size());
    }
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path) const
{
    // The objects' StreamingInfo names the images of the path they were written for.
    if (!m_Options.resourceImagePath.empty() && m_Options.resourceImagePath != path)
    {
        ErrorString(Format("The resource images of '%s' were written for '%s'.", path,
                           m_Options.resourceImagePath.c_str()));
        return false;
    }
    // The whole layout is built before the path is opened, so a layout failure does not touch a
    // file already there.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!Write(bytes))
        return false;
    File out;
    if (!out.Open(path, kWritePermission) || !out.Write(bytes.data(), bytes.size()))
    {
        ErrorString(Format("Could not write the serialized file '%s'.", path));
        return false;
    }
    // The images are written last, so a failure here leaves the main file already written.
    return m_ResourceImages.WriteFiles();
}
