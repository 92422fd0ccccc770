/*
 * Walks the metadata block once, front to back, and fills the SerializedFile as it goes, so a
 * failed parse leaves that object partly filled. The read methods share one cursor, and each must
 * consume exactly the fields its format version stores, or everything after it is read out of
 * place. The type table has to come before the objects, because each object record is resolved
 * against it at once. Script references and externals follow later in the block, so indices into
 * them are checked only once all the tables are in. Helpers return false on failure and callers
 * pass that straight up.
 */
#include "Runtime/Serialize/SerializedFileMetadataParser.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"

namespace
{
constexpr int32_t kScriptClassID = 114;
} // namespace

// Returns false so that callers can fail in one statement. A null reason marks the parse as failed
// without logging, for cases where a more specific message has already been written.
bool SerializedFileMetadataParser::Fail(const char* reason)
{
    if (!m_Failed && reason != nullptr)
        ErrorString(FormatString("Invalid serialized file metadata (%s). File: \"%s\"", reason,
                                 m_File.m_Path.c_str()));
    m_Failed = true;
    return false;
}

// A null `out` skips the string but still requires its terminator. The bytes "ab" and a zero give
// "ab" and move the cursor by 3.
bool SerializedFileMetadataParser::ReadString(ZeltaStr* out)
{
    // An empty block may come with no buffer at all, and memchr must not be handed a null pointer.
    if (m_Cursor == m_End)
        return Fail("a string runs past the metadata");
    const void* terminator = std::memchr(m_Cursor, 0, size_t(m_End - m_Cursor));
    if (terminator == nullptr)
        return Fail("a string runs past the metadata");
    const uint8_t* stop = static_cast<const uint8_t*>(terminator);
    if (out != nullptr)
        out->assign(reinterpret_cast<const char*>(m_Cursor), size_t(stop - m_Cursor));
    m_Cursor = stop + 1;
    return true;
}

bool SerializedFileMetadataParser::Align4()
{
    // The offset counts from the start of the block, not from a memory address. Offset 13 gives a
    // padding of 3, and offset 16 gives 0.
    const size_t offset = size_t(m_Cursor - m_Begin);
    const size_t padding = (4 - offset % 4) % 4;
    if (size_t(m_End - m_Cursor) < padding)
        return Fail("the metadata ends early");
    m_Cursor += padding;
    return true;
}

bool SerializedFileMetadataParser::ReadCount(int32_t& count, size_t minimumRecordSize, const char* what)
{
    if (!Read(count))
        return false;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 100 bytes
    // left and 16-byte records the limit is 6, so a count of 7 is refused before any table is
    // reserved for it.
    if (count < 0 || size_t(count) > size_t(m_End - m_Cursor) / minimumRecordSize)
        return Fail(what);
    return true;
}

bool SerializedFileMetadataParser::Parse()
{
    SerializedFile& file = m_File;
    const int version = file.m_Version;
    if (version >= 7 && !ReadString(&file.m_EngineVersion))
        return false;
    if (version >= 8)
    {
        if (!Read(file.m_TargetPlatform))
            return false;
        // With m_AcceptOtherBuildTargets set, a foreign target only warns and parsing goes on;
        // otherwise it ends the parse.
        if (file.m_TargetPlatform != kSerializedFileBuildTarget && file.m_AcceptOtherBuildTargets)
            WarningString(FormatString("The file was created for build target %d, not this platform's.",
                                       file.m_TargetPlatform));
        else if (file.m_TargetPlatform != kSerializedFileBuildTarget)
        {
            ErrorString(FormatString(
                "The file can not be loaded because it was created for another build target that is not "
                "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                "target "
                "platform that it is used by.\nFile's Build target is: %d\n",
                file.m_TargetPlatform));
            return Fail(nullptr);
        }
    }
    // Formats before 13 have no flag for this and always carry type trees. CheckEngineVersion and
    // CompareTypeOnce depend on the value.
    file.m_HasTypeTrees = true;
    if (version >= 13)
    {
        uint8_t hasTypeTrees = 0;
        if (!Read(hasTypeTrees))
            return false;
        file.m_HasTypeTrees = hasTypeTrees != 0;
    }
    if (!ReadTypes())
        return false;
    // Formats 7 to 13 hold an extra integer here. It is unused but must be consumed, or the object
    // count would be read from the wrong place.
    if (version >= 7 && version <= 13)
    {
        int32_t ignored = 0;
        if (!Read(ignored))
            return false;
    }
    if (!ReadObjects() || !ReadScriptTypes() || !ReadExternals())
        return false;
    // The trailing string is discarded, yet a missing terminator still fails the file.
    if (version >= 5 && !ReadString(nullptr))
        return false;
    if (!CheckIndices())
        return false;
    // Comes last because it needs m_HasTypeTrees and the finished object table. It logs its own
    // message, hence the null reason.
    if (!file.CheckEngineVersion())
        return Fail(nullptr);
    return true;
}

bool SerializedFileMetadataParser::ReadTypes()
{
    SerializedFile& file = m_File;
    const int version = file.m_Version;
    // The class ID is the one field every layout has.
    int32_t count = 0;
    if (!ReadCount(count, 4, "type count"))
        return false;
    file.m_Types.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        SerializedFile::Type type;
        int32_t classID = 0;
        if (!Read(classID))
            return false;
        // Keeps the number as stored, even where a negative class ID is folded to -1 below. Two
        // script types stored as -2 and -3 both become class -1, but objects of old formats still
        // find the right one by key.
        type.classKey = classID;
        if (version >= 16)
        {
            uint8_t stripped = 0;
            if (!Read(stripped))
                return false;
            type.isStripped = stripped != 0;
            if (version >= 17 && !Read(type.scriptTypeIndex))
                return false;
        }
        else if (classID < 0)
        {
            // A script type: the object records give its class.
            classID = -1;
        }
        type.persistentTypeID = classID;
        if (version >= 13)
        {
            // The script hash is stored only for script types. The test uses the folded class ID,
            // so before format 16 any negative key counts as one.
            if (classID == kScriptClassID || classID == -1)
            {
                for (uint32_t& word : type.scriptID.words)
                    if (!Read(word))
                        return false;
            }
            for (uint32_t& word : type.oldTypeHash.words)
                if (!Read(word))
                    return false;
        }
        if (file.m_HasTypeTrees)
        {
            TypeTree* tree = ZELTA_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            if (!ReadTypeTree(*tree, m_Cursor, m_End, version, m_Swap))
            {
                // Nothing else points to the tree until it is put into `type`, so it has to be
                // freed here.
                ZELTA_DELETE(tree, kMemTypeTree);
                return Fail("type tree");
            }
            type.typeTree = tree;
        }
        // Class -1 has no runtime type yet; ReconcileOldObjectType fills it in from the first
        // object that uses the entry.
        type.type = classID >= 0 ? RTTI::FindTypeByPersistentTypeID(classID) : nullptr;
        file.m_Types.push_back(type);
    }
    return true;
}

bool SerializedFileMetadataParser::ReadObjects()
{
    SerializedFile& file = m_File;
    const int version = file.m_Version;
    // Path ID, start, size and type: at least 16 bytes a record in every layout.
    int32_t count = 0;
    if (!ReadCount(count, 16, "object count"))
        return false;
    file.m_Objects.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        int64_t pathID = 0;
        if (version >= 14)
        {
            // Wide path IDs start on a 4-byte boundary. A format 15 record takes 8 + 12 + 2 + 2 +
            // 1 = 25 bytes, so up to 3 bytes of padding come before the next one.
            if (!Align4() || !Read(pathID))
                return false;
        }
        else
        {
            int32_t shortID = 0;
            if (!Read(shortID))
                return false;
            pathID = shortID;
        }
        uint32_t byteStart = 0, byteSize = 0, typeField = 0;
        if (!Read(byteStart) || !Read(byteSize) || !Read(typeField))
            return false;
        int16_t classID = -1;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        if (version < 16 && !Read(classID))
            return false;
        if (version < 11)
        {
            int16_t ignored = 0;
            if (!Read(ignored))
                return false;
        }
        if (version >= 11 && version <= 16 && !Read(scriptTypeIndex))
            return false;
        if (version >= 15 && version <= 16 && !Read(stripped))
            return false;

        // Binary search needs a strictly ascending table; this also refuses duplicates.
        if (!file.m_Objects.empty() && pathID <= file.m_Objects.back().pathID)
            return Fail("the object table is not in ascending path ID order");
        SerializedFile::ObjectInfo info;
        // The sum is made in 64 bits so that a large 32-bit start or size cannot wrap around and
        // pass the bounds check.
        const uint64_t start = uint64_t(file.m_DataOffset) + byteStart;
        if (start + byteSize > file.m_DataEnd)
            return Fail("an object lies outside the file's data");
        info.byteStart = size_t(start);
        info.byteSize = byteSize;
        // From format 16 on the field is an index into the type table; before that it is a class
        // key that must be looked up and reconciled.
        if (version >= 16)
        {
            if (typeField >= file.m_Types.size())
                return Fail("an object's type index is out of range");
            info.typeIndex = typeField;
        }
        else if (!file.ReconcileOldObjectType(info, int32_t(typeField), classID, scriptTypeIndex,
                                              stripped != 0, version >= 15))
        {
            return Fail(nullptr);
        }
        file.m_Objects.push_back({pathID, info});
    }
    return true;
}

bool SerializedFileMetadataParser::ReadScriptTypes()
{
    SerializedFile& file = m_File;
    const int version = file.m_Version;
    // Formats up to 10 store no such table. ExtractScriptTypeIndex has already built m_ScriptTypes
    // from the object data while the objects were read.
    if (version < 11)
        return true;
    int32_t count = 0;
    // The smallest record is a 4-byte file index and a 4-byte ID; from format 14 on the ID is 8
    // bytes and aligned.
    if (!ReadCount(count, 8, "script type count"))
        return false;
    file.m_ScriptTypes.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        LocalSerializedObjectIdentifier script;
        if (!Read(script.localSerializedFileIndex))
            return false;
        if (version >= 14)
        {
            if (!Align4() || !Read(script.localIdentifierInFile))
                return false;
        }
        else
        {
            int32_t shortID = 0;
            if (!Read(shortID))
                return false;
            script.localIdentifierInFile = shortID;
        }
        file.m_ScriptTypes.push_back(script);
    }
    return true;
}

bool SerializedFileMetadataParser::ReadExternals()
{
    SerializedFile& file = m_File;
    const int version = file.m_Version;
    // Each record ends with a terminated path: at least one byte.
    int32_t count = 0;
    if (!ReadCount(count, 1, "external file count"))
        return false;
    file.m_Externals.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        FileIdentifier external;
        // The leading string of format 6 on is skipped; the path that is kept comes last in the
        // record.
        if (version >= 6 && !ReadString(nullptr))
            return false;
        if (version >= 5)
        {
            for (uint32_t& word : external.guid.data)
                if (!Read(word))
                    return false;
            if (!Read(external.type))
                return false;
        }
        if (!ReadString(&external.pathName))
            return false;
        file.m_Externals.push_back(std::move(external));
    }
    return true;
}

bool SerializedFileMetadataParser::CheckIndices()
{
    const SerializedFile& file = m_File;
    const size_t scriptCount = file.m_ScriptTypes.size();
    for (const SerializedFile::Type& type : file.m_Types)
    {
        // -1 means no script. With three script types, -1 to 2 are accepted and 3 is refused.
        if (type.scriptTypeIndex < -1 ||
            (type.scriptTypeIndex >= 0 && size_t(type.scriptTypeIndex) >= scriptCount))
            return Fail("a script type index is out of range");
    }
    // File index 0 is this file, n its external n - 1.
    for (const LocalSerializedObjectIdentifier& script : file.m_ScriptTypes)
    {
        // The comparison is `>` because indices are shifted by one: with two externals, 0, 1 and 2
        // are valid.
        if (script.localSerializedFileIndex < 0 ||
            size_t(script.localSerializedFileIndex) > file.m_Externals.size())
            return Fail("a script's file index is out of range");
    }
    return true;
}
