// The types table of a file as objects use it: reconciling the class keys of formats before 16 with
// the objects' own class IDs, script references of formats up to 10 read out of the object data,
// retired classes mapped to their successors, and the engine version check.
#include "Runtime/Serialize/SerializedFile.h"

#include <climits>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
constexpr int32_t kScriptClassID = 114;
// Entries made here are never named by a record's class key.
constexpr int32_t kSynthesizedClassKey = INT32_MIN;
// PatchRemapDeprecatedClasses accepts this identifier only in combination with the default
// resources file.
constexpr int64_t kDefaultResourcesScriptIdentifier = 12000;
} // namespace

// Returns the index of the first entry with the same class, stripped state and script index, or
// appends one. With a base index the hashes must match the base too. Appending can move m_Types in
// memory, so callers must hold indices, not references, across this call.
int SerializedFile::FindOrCreateType(int32_t classID, bool isStripped, int16_t scriptTypeIndex, int baseIndex)
{
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const Type& candidate = m_Types[i];
        if (candidate.persistentTypeID != classID || candidate.isStripped != isStripped ||
            candidate.scriptTypeIndex != scriptTypeIndex)
            continue;
        // An entry made from another stored layout is not this one.
        if (baseIndex >= 0 && (candidate.oldTypeHash != m_Types[size_t(baseIndex)].oldTypeHash ||
                               candidate.scriptID != m_Types[size_t(baseIndex)].scriptID))
            continue;
        return int(i);
    }
    Type created;
    created.persistentTypeID = classID;
    created.type = classID >= 0 ? RTTI::FindTypeByPersistentTypeID(classID) : nullptr;
    created.isStripped = isStripped;
    created.scriptTypeIndex = scriptTypeIndex;
    // Keeps CompareTypeOnce away from this entry. Its copied tree describes the base's layout, so
    // its objects go through the safe read.
    created.mayCompare = false;
    created.classKey = kSynthesizedClassKey;
    if (baseIndex >= 0)
    {
        // The object's bytes are still laid out as the base's stored tree says: reading them through
        // that tree is the only sound way, so the tree always comes along.
        const Type& base = m_Types[size_t(baseIndex)];
        created.scriptID = base.scriptID;
        created.oldTypeHash = base.oldTypeHash;
        // The entry gets a TypeTree object of its own instead of sharing the base's pointer.
        if (base.typeTree != nullptr)
            created.typeTree = ZELTA_NEW(TypeTree, kMemTypeTree)(*base.typeTree);
    }
    m_Types.push_back(created);
    return int(m_Types.size() - 1);
}

// Ties an object of a format before 16 to a type entry that agrees with it on class, stripped
// state and script. The key picks a starting entry; a disagreement on class or script moves the
// object to another entry, while one on the stripped state fails the file.
bool SerializedFile::ReconcileOldObjectType(ObjectInfo& info, int32_t classKey, int16_t classID,
                                            int16_t scriptTypeIndex, bool isStripped, bool)
{
    int index = -1;
    for (size_t i = 0; i < m_Types.size() && index < 0; ++i)
        if (m_Types[i].classKey == classKey)
            index = int(i);
    if (index < 0)
    {
        ErrorString(
            FormatString("Invalid serialized file metadata (an object's class key %d is not in the type "
                         "table). File: \"%s\"",
                         classKey, m_Path.c_str()));
        return false;
    }
    // A script type's record did not say its class, so the first object to use it settles that for
    // the entry.
    if (m_Types[size_t(index)].persistentTypeID == -1)
    {
        Type& entry = m_Types[size_t(index)];
        entry.persistentTypeID = classID;
        entry.type = classID >= 0 ? RTTI::FindTypeByPersistentTypeID(classID) : nullptr;
        entry.mayCompare = false;
    }
    else if (m_Types[size_t(index)].persistentTypeID != classID)
    {
        // The entry belongs to another class. If key 5 leads to class 5 but the object says 7, it
        // moves to a class 7 entry with the same hashes, which is created if needed.
        index = FindOrCreateType(classID, isStripped, scriptTypeIndex, index);
        m_Types[size_t(index)].mayCompare = false;
    }
    // Set before the call below, because ExtractScriptTypeIndex finds the type tree through
    // info.typeIndex.
    info.typeIndex = uint32_t(index);
    if (m_Version <= 10 && m_Types[size_t(index)].persistentTypeID == kScriptClassID &&
        !ExtractScriptTypeIndex(info, scriptTypeIndex))
        return false;

    // Fetched by index again, since FindOrCreateType may have moved the table.
    Type& entry = m_Types[size_t(index)];
    // The first object fixes the stripped state and script index of the entry; later ones are held
    // against them.
    if (!entry.hasObjects)
    {
        entry.hasObjects = true;
        entry.isStripped = isStripped;
        entry.scriptTypeIndex = scriptTypeIndex;
    }
    else if (entry.isStripped != isStripped)
    {
        ErrorString(FormatString("Invalid serialized file. File: \"%s\"", m_Path.c_str()));
        return false;
    }
    else if (entry.scriptTypeIndex != scriptTypeIndex)
    {
        // Objects of one class key may use different scripts. If the first has script index 0 and
        // the next has 2, the second moves to an entry of its own for index 2, based on this one.
        index = FindOrCreateType(entry.persistentTypeID, isStripped, scriptTypeIndex, index);
        m_Types[size_t(index)].hasObjects = true;
    }
    // Written again because the split above may have changed the index.
    info.typeIndex = uint32_t(index);
    return true;
}

// Finds the script reference inside the object's own bytes, for formats whose object records carry
// no script index. The position comes from the stored type tree, so a script type without one
// fails the file.
bool SerializedFile::ExtractScriptTypeIndex(const ObjectInfo& info, int16_t& scriptTypeIndex)
{
    auto fail = [this]()
    {
        ErrorString(FormatString("Script extraction failure. File: \"%s\"", m_Path.c_str()));
        return false;
    };
    const TypeTree* tree = m_Types[info.typeIndex].typeTree;
    if (tree == nullptr || tree->Root().IsNull())
        return fail();
    size_t offset = 0;
    bool found = false;
    for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (child.Name() == "m_Script")
        {
            found = true;
            break;
        }
        const TypeTreeNode& node = *child.GetNode();
        // A negative size means the field's length is not known from the tree, so no offset after
        // it can be computed.
        if (node.m_ByteSize < 0)
            return fail();
        offset += size_t(node.m_ByteSize);
        // Fields flagged this way are padded to 4 bytes: a 1-byte field at offset 12 ends at 13,
        // and the next starts at 16.
        if ((node.m_MetaFlag & kMetaAlignAfter) != 0)
            offset = (offset + 3) & ~size_t(3);
        if (offset > info.byteSize)
            return fail();
    }
    // The reference must lie inside the object's own bytes, not in its neighbour's.
    if (!found || offset > info.byteSize || info.byteSize - offset < 8)
        return fail();
    // In these formats the reference is two 32-bit numbers, file index then path ID, each swapped
    // on its own.
    uint8_t bytes[8];
    if (!m_Source->DirectRead(bytes, m_ReadOffset + info.byteStart + offset, sizeof(bytes)))
        return fail();
    int32_t fileID = 0, pathID = 0;
    std::memcpy(&fileID, bytes, 4);
    std::memcpy(&pathID, bytes + 4, 4);
    if (m_Endianness != 0)
    {
        SwapEndianBytes(fileID);
        SwapEndianBytes(pathID);
    }
    // Objects that share a script share one table entry, which lets their types match by index.
    for (size_t i = 0; i < m_ScriptTypes.size(); ++i)
    {
        if (m_ScriptTypes[i].localSerializedFileIndex == fileID &&
            m_ScriptTypes[i].localIdentifierInFile == pathID)
        {
            scriptTypeIndex = int16_t(i);
            return true;
        }
    }
    // The index has to fit in an int16_t; this limit keeps the last one handed out at 32766.
    if (m_ScriptTypes.size() >= size_t(INT16_MAX))
        return fail();
    m_ScriptTypes.push_back({fileID, pathID});
    scriptTypeIndex = int16_t(m_ScriptTypes.size() - 1);
    return true;
}

// Redirects objects of retired classes to a type entry of the successor class. It reads the script
// and external tables, so it can only run once the metadata is parsed. The old entry stays in the
// table.
void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (ObjectEntry& entry : m_Objects)
    {
        const Type& type = m_Types[entry.info.typeIndex];
        int32_t newClassID = -1;
        if (type.persistentTypeID == kScriptClassID)
        {
            if (type.scriptTypeIndex < 0 || size_t(type.scriptTypeIndex) >= m_ScriptTypes.size())
                continue;
            const LocalSerializedObjectIdentifier& script = m_ScriptTypes[size_t(type.scriptTypeIndex)];
            // Index 0 means this very file, so only references to an external file are considered.
            if (script.localSerializedFileIndex < 1 ||
                size_t(script.localSerializedFileIndex) > m_Externals.size())
                continue;
            const FileIdentifier& external = m_Externals[size_t(script.localSerializedFileIndex - 1)];
            // Either the GUID or the path is enough to recognise the default resources.
            const bool defaultResources = external.guid == ZeltaGUID(0, 0, 14, 0) ||
                                          external.pathName == "library/zelta default resources";
            if (defaultResources && script.localIdentifierInFile == kDefaultResourcesScriptIdentifier)
                newClassID = 218;
        }
        else
        {
            switch (type.persistentTypeID)
            {
            case 241:
                newClassID = 240;
                break;
            case 243:
                newClassID = 273;
                break;
            case 245:
                newClassID = 272;
                break;
            case 1012:
                newClassID = 1011;
                break;
            default:
                break;
            }
        }
        // The current entry serves as the base, so its stored tree goes along: an object of class
        // 1012 becomes 1011, but its bytes are still read by the layout they were written in. The
        // script index is dropped to -1.
        if (newClassID >= 0)
            entry.info.typeIndex =
                uint32_t(FindOrCreateType(newClassID, type.isStripped, -1, int(entry.info.typeIndex)));
    }
}

// Without type trees, stored data can only be read as the engine's own layout, so the versions
// must agree. Files with trees, files without objects and builtin resources are exempt; formats
// before 13 count as having trees and so pass at once.
bool SerializedFile::CheckEngineVersion() const
{
    if (m_HasTypeTrees || m_Objects.empty() || (m_Flags & kTransferBuiltinResources) != 0)
        return true;
    const size_t newline = m_EngineVersion.find('\n');
    // If the version string has a line break, only the part after it counts and must be exactly
    // "2"; the text before it is ignored. Without a line break the whole string must equal the
    // engine's version.
    const bool matches = newline != ZeltaStr::npos
                             ? m_EngineVersion.compare(newline + 1, ZeltaStr::npos, "2") == 0
                             : m_EngineVersion == kZeltaEngineVersion;
    if (!matches)
        ErrorString(
            FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual "
                         "version: %s.",
                         m_Path.c_str(), kZeltaEngineVersion, m_EngineVersion.c_str()));
    return matches;
}
