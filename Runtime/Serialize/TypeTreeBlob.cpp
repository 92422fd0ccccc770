// The blob encoding of a type tree (file versions 10 and 12 on): an 8-byte header, the nodes as
// stored in memory and the local string buffer.
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTreeByteOrder.h"
#include "Runtime/Serialize/TypeTreeCommonStrings.h"

namespace
{
constexpr size_t kBlobHeaderSize = 8;

void SwapNode(TypeTreeNode& node)
{
    node.m_Version = int16_t(SwapTypeTreeBytes(uint16_t(node.m_Version)));
    node.m_TypeStrOffset = SwapTypeTreeBytes(node.m_TypeStrOffset);
    node.m_NameStrOffset = SwapTypeTreeBytes(node.m_NameStrOffset);
    node.m_ByteSize = int32_t(SwapTypeTreeBytes(uint32_t(node.m_ByteSize)));
    node.m_Index = int32_t(SwapTypeTreeBytes(uint32_t(node.m_Index)));
    node.m_MetaFlag = SwapTypeTreeBytes(node.m_MetaFlag);
}

// Common strings are told apart by pointer, so an offset must name the start of one of them: an
// offset into the middle would make an equal text compare unequal.
bool IsValidCommonOffset(uint32_t offset)
{
    const char* block = GetCommonStringTable().buffer;
    return offset < kCommonStringBufferSize && (offset == 0 || block[offset - 1] == '\0');
}

// A local offset must leave a terminator before the end of the buffer; `lastTerminator` is the
// position of the buffer's last zero byte, or -1 when it has none.
bool IsValidStringOffset(uint32_t offset, uint32_t stringSize, int64_t lastTerminator)
{
    if (offset & kCommonStringFlag)
        return IsValidCommonOffset(offset & ~kCommonStringFlag);
    return offset < stringSize && int64_t(offset) <= lastTerminator;
}

// One root at level 0, every later node one level at most deeper than the one before it and never
// back at level 0; every string offset inside its buffer.
bool AreNodesValid(const TypeTreeNode* nodes, uint32_t count, const char* strings, uint32_t stringSize)
{
    int64_t lastTerminator = -1;
    for (uint32_t i = stringSize; i-- > 0;)
    {
        if (strings[i] == '\0')
        {
            lastTerminator = i;
            break;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = nodes[i];
        if (i == 0 ? node.m_Level != 0 : node.m_Level == 0 || node.m_Level > nodes[i - 1].m_Level + 1)
            return false;
        if (!IsValidStringOffset(node.m_TypeStrOffset, stringSize, lastTerminator) ||
            !IsValidStringOffset(node.m_NameStrOffset, stringSize, lastTerminator))
            return false;
    }
    return true;
}
} // namespace

void TypeTree::BlobWrite(dynamic_array<uint8_t>& bytes, bool swap) const
{
    AppendTypeTreeUInt32(bytes, uint32_t(m_Nodes.size()), swap);
    AppendTypeTreeUInt32(bytes, uint32_t(m_Strings.size()), swap);
    for (const TypeTreeNode& stored : m_Nodes)
    {
        TypeTreeNode node = stored;
        if (swap)
            SwapNode(node);
        AppendTypeTreeBytes(bytes, &node, sizeof(node));
    }
    if (!m_Strings.empty())
        AppendTypeTreeBytes(bytes, m_Strings.data(), m_Strings.size());
}

bool TypeTree::BlobRead(const uint8_t*& cursor, const uint8_t* end, int version, bool swap)
{
    (void)version; // versions 10 and 12 on share one layout
    if (cursor == nullptr || end < cursor || size_t(end - cursor) < kBlobHeaderSize)
        return false;
    const size_t available = size_t(end - cursor) - kBlobHeaderSize;
    const uint32_t nodeCount = LoadTypeTreeUInt32(cursor, swap);
    const uint32_t stringSize = LoadTypeTreeUInt32(cursor + 4, swap);
    // In 64 bits: 24 * N + S wraps around in 32 and would let a huge count pass the room check.
    const uint64_t nodeBytes = uint64_t(nodeCount) * sizeof(TypeTreeNode);
    if (nodeBytes + stringSize > available)
        return false;
    if (nodeCount == 0)
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }

    const uint8_t* data = cursor + kBlobHeaderSize;
    NodeArray nodes(m_Label);
    nodes.resize_uninitialized(nodeCount);
    std::memcpy(nodes.data(), data, size_t(nodeBytes));
    if (swap)
    {
        for (TypeTreeNode& node : nodes)
            SwapNode(node);
    }
    StringBuffer strings(m_Label);
    strings.resize_uninitialized(stringSize);
    if (stringSize != 0)
        std::memcpy(strings.data(), data + nodeBytes, stringSize);

    if (!AreNodesValid(nodes.data(), nodeCount, strings.data(), stringSize))
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    m_Nodes.swap(nodes);
    m_Strings.swap(strings);
    m_ByteOffsets.clear();
    cursor = data + nodeBytes + stringSize;
    return true;
}
