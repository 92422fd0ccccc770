/*
 * Opens a serialized file from a stream and answers queries about its objects by path ID. Opening
 * leads to ReadHeader, which checks the header's sizes against the stream, loads the metadata
 * block and passes it to the parser along with this object. Queries then go through FindObject, a
 * binary search, and on to the object's type entry. Stored offsets are relative to m_ReadOffset,
 * which is added at each DirectRead.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializedFileMetadataParser.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/VirtualFileSystem/File.h"

namespace
{
// Each byte is widened before shifting, since a plain byte would promote to signed int and could
// overflow at 24 bits. Bytes 00 00 01 2C give 300.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}
} // namespace

SerializedFile::SerializedFile(MemLabelId objectLabel) : m_ObjectLabel(objectLabel) {}

SerializedFile::~SerializedFile()
{
    // The file owns its types' trees, the source and the images, so pointers obtained from the
    // queries die with it.
    for (Type& type : m_Types)
        ZELTA_DELETE(type.typeTree, kMemTypeTree);
    ZELTA_DELETE(m_Source, kMemSerializedFile);
    ReleaseResourceImages(m_ResourceImages);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes the other holders' earlier writes visible to the thread that
    // destroys the file.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        SerializedFile* self = this;
        ZELTA_DELETE(self, kMemSerializedFile);
    }
}

void SerializedFile::LoadResourceImages(const char* path, ResourceImageGroup& group)
{
    for (int kind = 0; kind < kResourceImageCount; ++kind)
    {
        // The extension is appended to the whole path: "level0" with "resG" gives "level0.resG".
        ZeltaStr imagePath = ZeltaStr(path) + "." + GetResourceImageExtension(ActiveResourceImage(kind));
        File probe;
        // A missing companion is normal, so its slot in the group is left as it was.
        if (!probe.Open(imagePath.c_str(), kReadPermission, kFileBehaviourRegularFilesOnly))
            continue;
        probe.Close();
        ResourceImage* image = ZELTA_NEW(ResourceImage, kMemResource)();
        // Only an image that loaded enters the group; a failed one is freed here.
        if (image->Load(imagePath.c_str()))
            group.resourceImages[kind] = image;
        else
            ZELTA_DELETE(image, kMemResource);
    }
}

void SerializedFile::ReleaseResourceImages(ResourceImageGroup& group)
{
    for (ResourceImage*& image : group.resourceImages)
        ZELTA_DELETE(image, kMemResource);
}

SerializedFileReadResult
SerializedFile::InitializeRead(const char* path, const ResourceImageGroup& resourceImages, size_t cacheSize,
                               size_t, TransferInstructionFlags flags, size_t readOffset, size_t readEnd)
{
    FileCacherRead* source =
        ZELTA_NEW(FileCacherRead, kMemSerializedFile)(kMemSerializedFile, path, cacheSize);
    // m_Source stays null on this path, so the object can only be released, not read from.
    if (!source->IsValid())
    {
        // The images still become the file's, so that one Release frees everything.
        m_ResourceImages = resourceImages;
        m_Path = path;
        ZELTA_DELETE(source, kMemSerializedFile);
        return kSerializedFileReadFailed;
    }
    return InitializeRead(source, resourceImages, flags, readOffset, readEnd);
}

SerializedFileReadResult SerializedFile::InitializeRead(CacheReaderBase* source,
                                                        const ResourceImageGroup& resourceImages,
                                                        TransferInstructionFlags flags, size_t readOffset,
                                                        size_t readEnd)
{
    // Ownership is taken before anything can fail, so a rejected header still leaves the source
    // and images to the destructor.
    m_Source = source;
    m_ResourceImages = resourceImages;
    m_Path = source->GetPathName();
    const size_t length = source->GetFileLength();
    // A read end past the stream would let a truncated file pass the size checks below.
    m_ReadEnd = readEnd == kReadToFileEnd || readEnd > length ? length : readEnd;
    m_ReadOffset = readOffset;
    return FinalizeInit(flags);
}

SerializedFileReadResult SerializedFile::FinalizeInit(TransferInstructionFlags flags)
{
    m_Flags = flags | kTransferFileLoad;
    // Provisional: ReadHeader replaces this with the byte order stored in the file.
    m_Endianness = (flags & kTransferSwapEndian) != 0 ? 1 : 0;
    return ReadHeader();
}

SerializedFileReadResult SerializedFile::ReadHeader()
{
    auto fail = [this](const char* reason)
    {
        ErrorString(
            FormatString("Invalid serialized file header (%s). File: \"%s\"", reason, m_Path.c_str()));
        return kSerializedFileReadFailed;
    };
    // Embedded files start at the read offset: what counts is the room after it.
    if (m_ReadOffset > m_ReadEnd || m_ReadEnd - m_ReadOffset < kSerializedFileHeaderSize)
        return fail("the stream is shorter than a header");
    uint8_t header[kSerializedFileHeaderSize];
    if (!m_Source->DirectRead(header, m_ReadOffset, sizeof(header)))
        return fail("the header could not be read");
    // The header fields are big-endian whatever byte order the rest of the file uses.
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    const uint32_t dataOffset = ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu)
        return fail("metadata size");
    if (version == 1 || version == 0)
        return fail("unsupported format version");
    // A distinct result, returned without a message, lets the caller tell a newer format from a
    // damaged file.
    if (version > uint32_t(kSerializedFileCurrentVersion))
        return kSerializedFileReadTooNew;
    m_Version = int(version);
    m_FileSize = fileSize;
    // Header sizes count from the read offset, so they are compared with this room and not with
    // the stream length. Offset 100 and end 1100 leave 1000 bytes.
    const size_t room = m_ReadEnd - m_ReadOffset;

    size_t metadataStart = 0;
    size_t metadataLength = 0;
    // Formats before 9 keep the metadata at the end of the file, after the object data, and its
    // first byte is the endianness. With a file size of 1000 and a metadata size of 200, that byte
    // is at 800, the parsed metadata is the 199 bytes from 801, and object data ends at 800.
    if (m_Version < 9)
    {
        // Rejecting a file size below the metadata size first keeps the unsigned subtractions
        // below from wrapping.
        if (metadataSize == 0 || fileSize > room || fileSize < metadataSize)
            return fail("sizes");
        // The file's first 12 bytes are the header; the metadata may not reach back into it.
        if (fileSize - metadataSize < 12)
            return fail("the metadata overlaps the header");
        uint8_t endianness = 0;
        if (!m_Source->DirectRead(&endianness, m_ReadOffset + fileSize - metadataSize, 1))
            return fail("the endianness could not be read");
        m_Endianness = endianness;
        metadataStart = fileSize - metadataSize + 1;
        metadataLength = metadataSize - 1;
        m_DataOffset = 0;
        m_DataEnd = fileSize - metadataSize;
    }
    else
    {
        // A data offset equal to the file size passes: such a file has no room for object data.
        if (fileSize > room || dataOffset > fileSize || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return fail("sizes");
        // The metadata must lie inside the file.
        if (fileSize < kSerializedFileHeaderSize || metadataSize > fileSize - kSerializedFileHeaderSize)
            return fail("the metadata does not fit the file");
        // From format 9 on the endianness is in the header and the metadata directly follows it.
        m_Endianness = header[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        m_DataOffset = dataOffset;
        m_DataEnd = fileSize;
    }
    // Covers both layouts: only 0 (little-endian) and 1 (big-endian) are accepted.
    if (m_Endianness > 1)
        return fail("endianness");
    m_MetadataSize = metadataSize;

    // This buffer ends with the function, so nothing kept in the file may point into it.
    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    metadata.resize_uninitialized(metadataLength);
    // An old file with a metadata size of 1 holds just the endianness byte, which leaves nothing
    // to read here.
    if (metadataLength != 0 &&
        !m_Source->DirectRead(metadata.data(), m_ReadOffset + metadataStart, metadataLength))
        return fail("the metadata could not be read");
    SerializedFileMetadataParser parser(*this, metadata.data(), metadata.size(), m_Endianness != 0);
    if (!parser.Parse())
        return kSerializedFileReadFailed;
    PatchRemapDeprecatedClasses();
    return kSerializedFileReadOk;
}

const SerializedFile::ObjectInfo* SerializedFile::FindObject(int64_t pathID) const
{
    const ObjectEntry* end = m_Objects.end();
    // Needs m_Objects in ascending path ID order. lower_bound gives the first entry not below the
    // ID, which may be a larger one, hence the equality test: among 1, 4 and 9, searching for 5
    // lands on 9 and yields null.
    const ObjectEntry* found =
        std::lower_bound(m_Objects.begin(), end, pathID,
                         [](const ObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return found != end && found->pathID == pathID ? &found->info : nullptr;
}

const SerializedFile::Type* SerializedFile::FindObjectType(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    // The index is used as it stands, so each object entry must name a valid element of m_Types.
    return info != nullptr ? &m_Types[info->typeIndex] : nullptr;
}

const RTTI* SerializedFile::GetType(int64_t pathID) const
{
    const Type* type = FindObjectType(pathID);
    return type != nullptr ? type->type : nullptr;
}

int32_t SerializedFile::GetClassID(int64_t pathID) const
{
    const Type* type = FindObjectType(pathID);
    // Known objects can also give -1, when their type has no known class ID; use IsAvailable to
    // test for presence.
    return type != nullptr ? type->persistentTypeID : -1;
}

size_t SerializedFile::GetByteStart(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info != nullptr ? info->byteStart : 0;
}

uint32_t SerializedFile::GetByteSize(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    // An empty object also has size 0, so the result alone does not show that the ID is absent.
    return info != nullptr ? info->byteSize : 0;
}

const TypeTree* SerializedFile::GetTypeTree(int64_t pathID) const
{
    const Type* type = FindObjectType(pathID);
    return type != nullptr ? type->typeTree : nullptr;
}

bool SerializedFile::GetProduceData(int64_t pathID, int32_t& classID,
                                    LocalSerializedObjectIdentifier& scriptIdentifier,
                                    MemLabelId& memLabel) const
{
    const Type* type = FindObjectType(pathID);
    // The outputs are left untouched when the path ID is absent.
    if (type == nullptr)
        return false;
    classID = type->persistentTypeID;
    if (type->scriptTypeIndex >= 0)
    {
        scriptIdentifier = m_ScriptTypes[size_t(type->scriptTypeIndex)];
    }
    else
    {
        scriptIdentifier.localSerializedFileIndex = -1;
        scriptIdentifier.localIdentifierInFile = 0;
    }
    // The label is the same for the whole file, whatever the object's type.
    memLabel = m_ObjectLabel;
    return true;
}

int64_t SerializedFile::GetHighestID() const
{
    // Relies on the same ascending order as FindObject: the last entry has the largest ID.
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

bool SerializedFile::ReadObjectBytes(int64_t pathID, dynamic_array<uint8_t>& bytes)
{
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    // The old contents are replaced. If the read then fails, the array already has its new size
    // but its bytes are meaningless.
    bytes.resize_uninitialized(info->byteSize);
    // An empty object succeeds without touching the source.
    return info->byteSize == 0 ||
           m_Source->DirectRead(bytes.data(), m_ReadOffset + info->byteStart, info->byteSize);
}
