#pragma once
// The self-description of one serialized layout: one node per field, in the order and nesting in
// which the class's Transfer visits them. Nodes are stored in pre-order and the structure is
// implicit in their levels, so a tree is three flat arrays that files can hold as they are.
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"

// The node record, laid out exactly as files store it.
struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the node layout is stored in files");

constexpr uint32_t kTypeTreeNoByteOffset = 0xFFFFFFFFu;
// Levels are stored in one byte.
constexpr int kTypeTreeMaxLevel = 255;

// A name or type string of a tree. Common strings are pooled, so two of them are equal exactly when
// their pointers are; anything else compares by content.
class TypeTreeString
{
public:
    TypeTreeString() = default;
    explicit TypeTreeString(const char* text) : m_Text(text) {}

    const char* c_str() const { return m_Text; }
    bool IsNull() const { return m_Text == nullptr; }
    bool operator==(const TypeTreeString& other) const;
    bool operator==(const char* text) const { return *this == TypeTreeString(text); }

private:
    const char* m_Text = nullptr;
};

class TypeTree;

// A tree and a node index; the null iterator (no tree) answers null everywhere. Iterators stay valid
// while nodes are only appended after them, but string pointers they return do not survive adding
// strings to the tree.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }

    TypeTreeIterator Father() const;
    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Last() const;
    // One past the last descendant: the index of the first node that is not part of this subtree.
    size_t SubtreeEnd() const;

    inline const TypeTreeNode* GetNode() const;
    inline TypeTreeString Type() const;
    inline TypeTreeString Name() const;
    uint32_t ByteOffset() const;
    // No children and a positive byte size.
    bool IsBasicDataType() const;

    bool operator==(const TypeTreeIterator& other) const
    {
        return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Index == other.m_Index);
    }

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_Index = 0;
};

class TypeTree
{
public:
    using NodeArray = dynamic_array<TypeTreeNode>;
    using StringBuffer = dynamic_array<char>;
    using ByteOffsetArray = dynamic_array<uint32_t>;

    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    MemLabelId GetMemoryLabel() const { return m_Label; }
    // Back to the state of a new tree: a single default root.
    void Reset();
    void Swap(TypeTree& other);

    TypeTreeIterator Root() const { return TypeTreeIterator(m_Nodes.empty() ? nullptr : this, 0); }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }
    TypeTreeNode& GetNodeForWrite(size_t index) { return m_Nodes[index]; }
    TypeTreeNode& GetNodeForWrite(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }
    const NodeArray& GetNodes() const { return m_Nodes; }
    const StringBuffer& GetStringBuffer() const { return m_Strings; }
    const ByteOffsetArray& GetByteOffsets() const { return m_ByteOffsets; }

    // The text of a stored string offset, or null when the offset points outside its buffer.
    const char* GetString(uint32_t offset) const;

    // Appends a default node as the last child of `parent` (after its last descendant). Returns the
    // null iterator when the parent does not exist or its level is already the deepest storable.
    TypeTreeIterator AddChild(size_t parentIndex);
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    // Appends a default node at the very end of the pre-order, for builders that go depth first: the
    // level must be 1 to one deeper than the last node's, so the tree stays well formed; anything
    // else returns the null iterator. The new node's father is the last node one level up.
    TypeTreeIterator AppendNode(int level);

    void AssignTypeString(const TypeTreeIterator& it, const char* text);
    void AssignNameString(const TypeTreeIterator& it, const char* text);
    void AssignByteOffset(const TypeTreeIterator& it, uint32_t value);

    // Copy the children of `source` (another tree's node, with their descendants) under `parent`.
    bool AppendChildren(const TypeTreeIterator& parent, const TypeTreeIterator& source);
    // Copy the sibling subtrees from `first` up to `end` (exclusive; null for "to the last sibling")
    // under `parent`; without copyRoot only the children of each of those nodes are copied.
    bool AppendChildrenRange(const TypeTreeIterator& parent, const TypeTreeIterator& first,
                             const TypeTreeIterator& end, bool copyRoot);

    // The blob encoding: node count, string buffer size, the nodes as stored, the strings.
    void BlobWrite(dynamic_array<uint8_t>& bytes, bool swap) const;
    // Reads a blob written in the file's byte order, advancing `cursor`. A malformed blob leaves the
    // tree untouched and returns false.
    bool BlobRead(const uint8_t*& cursor, const uint8_t* end, int version, bool swap);

    // One line per node, a tab per level.
    ZeltaStr DumpToString() const;
    void DumpToConsole() const;

private:
    uint32_t StoreString(const char* text);
    bool CopySubtree(size_t parentIndex, const TypeTreeIterator& source, bool copyRoot);

    MemLabelId m_Label;
    NodeArray m_Nodes;
    StringBuffer m_Strings;
    ByteOffsetArray m_ByteOffsets;
};

// The accessors every lookup of the type-tree reader goes through.
inline const TypeTreeNode* TypeTreeIterator::GetNode() const
{
    return m_Tree == nullptr ? nullptr : &m_Tree->GetNode(m_Index);
}

inline TypeTreeString TypeTreeIterator::Type() const
{
    return TypeTreeString(m_Tree == nullptr ? nullptr : m_Tree->GetString(GetNode()->m_TypeStrOffset));
}

inline TypeTreeString TypeTreeIterator::Name() const
{
    return TypeTreeString(m_Tree == nullptr ? nullptr : m_Tree->GetString(GetNode()->m_NameStrOffset));
}
