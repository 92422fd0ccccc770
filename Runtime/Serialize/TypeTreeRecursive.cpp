// The recursive encoding of older files (versions 2 to 9 and 11): one record per node, depth first,
// each followed by its child count and its children. Also the encoding choice by file version.
#include "Runtime/Serialize/TypeTreeIO.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeByteOrder.h"
#include "Runtime/Serialize/TypeTreeCommonStrings.h"

namespace
{
// Version 3 records carry neither the index nor the meta flags. The reader and the writer both ask
// here, so the two sides cannot disagree about which fields are present.
bool HasIndexAndMetaFlags(int version)
{
    return version != 3;
}

// Reads records straight from the caller's buffer. The cursor is held by reference, so every
// string or integer consumed also moves the caller's pointer, even when a later field fails.
class RecursiveReader
{
public:
    RecursiveReader(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap)
        : m_Tree(tree), m_Cursor(cursor), m_End(end), m_Version(version), m_Swap(swap)
    {
    }

    // Fills `node` from the record at the cursor, then appends and reads its children by
    // recursion. A false result can leave a partly filled tree behind, which is why
    // ReadTypeTreeRecursive reads into a temporary one.
    bool ReadNode(const TypeTreeIterator& node, int depth)
    {
        const char* type;
        const char* name;
        if (!ReadString(type) || !ReadString(name))
            return false;
        // Older files spell the 32-bit integers by their sized names; today's trees never do.
        const char* common = FindCommonString(type);
        // The renaming works one way: WriteNode writes the stored type as it is, so a tree read
        // with "SInt32" is written back with "int".
        if (common != nullptr && std::strcmp(common, "SInt32") == 0)
            type = "int";
        else if (common != nullptr && std::strcmp(common, "UInt32") == 0)
            type = "unsigned int";
        m_Tree.AssignTypeString(node, type);
        m_Tree.AssignNameString(node, name);

        // Version 3 never fills these two, so its nodes keep index -1 and meta flags 0.
        uint32_t byteSize, index = uint32_t(-1), isArray, version, metaFlags = 0, childCount, ignored;
        if (!ReadInt(byteSize))
            return false;
        // Version 2 has one more integer after the byte size. It is skipped on reading, and
        // WriteNode puts 0 there.
        if (m_Version == 2 && !ReadInt(ignored))
            return false;
        if (HasIndexAndMetaFlags(m_Version) && !ReadInt(index))
            return false;
        if (!ReadInt(isArray) || !ReadInt(version))
            return false;
        if (HasIndexAndMetaFlags(m_Version) && !ReadInt(metaFlags))
            return false;
        // The disk fields are all 32 bits wide and are narrowed here: any non-zero array flag
        // becomes 1, and the version keeps its low 16 bits, so 0xFFFFFFFF is stored as -1.
        TypeTreeNode& stored = m_Tree.GetNodeForWrite(node);
        stored.m_ByteSize = int32_t(byteSize);
        stored.m_Index = int32_t(index);
        stored.m_IsArray = uint8_t(isArray != 0);
        stored.m_Version = int16_t(version);
        stored.m_MetaFlag = metaFlags;

        // The limits on this count bound both the width and the recursion depth. A node on level
        // kTypeTreeMaxRecursiveLevels - 1 is still accepted, but only as a leaf.
        if (!ReadInt(childCount))
            return false;
        // The count is signed on disk: a negative one is as damaged as a huge one.
        if (int32_t(childCount) < 0 || int32_t(childCount) > kTypeTreeMaxRecursiveChildren ||
            (childCount != 0 && depth + 1 >= kTypeTreeMaxRecursiveLevels))
        {
            ErrorString("Fatal error while reading file. Header is invalid!");
            return false;
        }
        // AppendNode is given a depth and no parent, so the nodes must be appended in the
        // depth-first order of the records.
        for (uint32_t i = 0; i < childCount; ++i)
        {
            const TypeTreeIterator child = m_Tree.AppendNode(depth + 1);
            if (child.IsNull() || !ReadNode(child, depth + 1))
                return false;
        }
        return true;
    }

private:
    bool ReadString(const char*& text)
    {
        // The search stops at the end of the buffer, so a string without its terminator fails
        // instead of running past it. The text returned points into the buffer and is not a copy.
        const void* terminator = std::memchr(m_Cursor, 0, size_t(m_End - m_Cursor));
        if (terminator == nullptr)
            return false;
        text = reinterpret_cast<const char*>(m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(terminator) + 1;
        return true;
    }

    bool ReadInt(uint32_t& value)
    {
        // Compares the bytes left rather than advancing the pointer first, so no pointer beyond
        // the end is ever formed.
        if (size_t(m_End - m_Cursor) < sizeof(uint32_t))
            return false;
        value = LoadTypeTreeUInt32(m_Cursor, m_Swap);
        m_Cursor += sizeof(uint32_t);
        return true;
    }

    TypeTree& m_Tree;
    const uint8_t*& m_Cursor;
    const uint8_t* m_End;
    int m_Version;
    bool m_Swap;
};

// Appends one record in the field order that ReadNode expects, then the records of its children. A
// change to the fields here needs the same change there.
void WriteNode(const TypeTreeIterator& it, dynamic_array<uint8_t>& bytes, int version, bool swap)
{
    const TypeTreeNode& node = *it.GetNode();
    const char* type = it.Type().c_str();
    const char* name = it.Name().c_str();
    // A null string is written as a lone terminator, since the reader needs one for each string.
    AppendTypeTreeBytes(bytes, type != nullptr ? type : "", type != nullptr ? std::strlen(type) + 1 : 1);
    AppendTypeTreeBytes(bytes, name != nullptr ? name : "", name != nullptr ? std::strlen(name) + 1 : 1);
    AppendTypeTreeUInt32(bytes, uint32_t(node.m_ByteSize), swap);
    if (version == 2)
        AppendTypeTreeUInt32(bytes, 0, swap);
    if (HasIndexAndMetaFlags(version))
        AppendTypeTreeUInt32(bytes, uint32_t(node.m_Index), swap);
    AppendTypeTreeUInt32(bytes, node.m_IsArray, swap);
    // Widened through int32_t so that the sign survives: -1 becomes 0xFFFFFFFF and reads back as
    // -1.
    AppendTypeTreeUInt32(bytes, uint32_t(int32_t(node.m_Version)), swap);
    if (HasIndexAndMetaFlags(version))
        AppendTypeTreeUInt32(bytes, node.m_MetaFlag, swap);
    // The count stands before the children in the record, so the siblings are walked once to count
    // them and again to write them.
    uint32_t childCount = 0;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++childCount;
    AppendTypeTreeUInt32(bytes, childCount, swap);
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        WriteNode(child, bytes, version, swap);
}

// Version 11 went back to the recursive form, so a plain "10 and above" test would misread it.
bool IsBlobVersion(int fileVersion)
{
    return fileVersion == 10 || fileVersion >= 12;
}
} // namespace

bool ReadTypeTreeRecursive(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int version, bool swap)
{
    if (cursor == nullptr || end < cursor)
        return false;
    // Reading into a separate tree and swapping at the end leaves `tree` untouched on failure. The
    // cursor has no such protection and may stop in the middle of a record.
    TypeTree read(tree.GetMemoryLabel());
    RecursiveReader reader(read, cursor, end, version, swap);
    if (!reader.ReadNode(read.Root(), 0))
        return false;
    tree.Swap(read);
    return true;
}

void WriteTypeTreeRecursive(const TypeTree& tree, dynamic_array<uint8_t>& bytes, int version, bool swap)
{
    WriteNode(tree.Root(), bytes, version, swap);
}

// Versions below 2 have no reader: they return false with the tree and the cursor unchanged.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    if (IsBlobVersion(fileVersion))
        return tree.BlobRead(cursor, end, fileVersion, swap);
    if (fileVersion >= 2)
        return ReadTypeTreeRecursive(tree, cursor, end, fileVersion, swap);
    return false;
}

// Always writes the blob form; the recursive form is written through WriteTypeTreeRecursive.
void WriteTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap)
{
    tree.BlobWrite(bytes, swap);
}

// The data carries its own version in a leading integer. Empty input resets the tree and still
// returns false, while truncated or damaged input leaves the tree as it was.
bool ReadVersionedTypeTreeFromVector(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    if (cursor == nullptr || end <= cursor)
    {
        tree.Reset();
        return false;
    }
    if (size_t(end - cursor) < sizeof(uint32_t))
        return false;
    const int version = int(LoadTypeTreeUInt32(cursor, swap));
    // A local cursor is advanced, so the caller's one moves only after the whole tree has been
    // read.
    const uint8_t* at = cursor + sizeof(uint32_t);
    if (!ReadTypeTreeRecursive(tree, at, end, version, swap))
        return false;
    cursor = at;
    return true;
}

void WriteVersionedTypeTreeToVector(const TypeTree& tree, dynamic_array<uint8_t>& bytes, int version,
                                    bool swap)
{
    AppendTypeTreeUInt32(bytes, uint32_t(version), swap);
    WriteTypeTreeRecursive(tree, bytes, version, swap);
}
