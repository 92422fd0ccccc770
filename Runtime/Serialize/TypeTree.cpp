/*
 * Keeps a type tree as one flat array of nodes in depth-first order, where levels alone say which
 * node is whose father. An iterator is a tree and an index, and finds relatives by scanning
 * levels; the tree inserts each child at the end of its father's subtree to keep that order.
 * Strings are stored as offsets into either the shared common table or the tree's own buffer, told
 * apart by a flag bit. Byte offsets sit in a parallel array that may be shorter than the nodes. An
 * insertion shifts later indices, so iterators to later nodes then name different ones.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTreeCommonStrings.h"

namespace
{
// The byte size of -1 keeps IsBasicDataType false until a real size is set. String offset 0 lacks
// the common flag, so it refers to the start of the tree's own buffer until strings are assigned.
TypeTreeNode MakeDefaultNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}
} // namespace

bool TypeTreeString::operator==(const TypeTreeString& other) const
{
    if (m_Text == other.m_Text)
        return true;
    if (m_Text == nullptr || other.m_Text == nullptr)
        return false;
    // Two different addresses in the common table mean different text, which relies on the table
    // holding each string once; this spares the strcmp.
    if (IsCommonString(m_Text) && IsCommonString(other.m_Text))
        return false;
    return std::strcmp(m_Text, other.m_Text) == 0;
}

// --- iterator ------------------------------------------------------------------------------------

TypeTreeIterator TypeTreeIterator::Father() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const int level = m_Tree->GetNode(m_Index).m_Level;
    // A father precedes its children, so it is the nearest earlier node one level up. With levels
    // 0,1,2,2, index 3 passes index 2 and stops at 1. The root looks for level -1 and gets a null
    // iterator.
    for (size_t i = m_Index; i-- > 0;)
    {
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    if (m_Tree == nullptr || m_Index + 1 >= m_Tree->GetNodeCount())
        return TypeTreeIterator();
    // A first child can only be the very next node; further children are reached from it with
    // Next.
    if (m_Tree->GetNode(m_Index + 1).m_Level == m_Tree->GetNode(m_Index).m_Level + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return TypeTreeIterator();
}

// Returns the index one past the last descendant. With levels 0,1,2,2,1, index 1 gives 4; a leaf
// gives its own index plus one.
size_t TypeTreeIterator::SubtreeEnd() const
{
    if (m_Tree == nullptr)
        return 0;
    const int level = m_Tree->GetNode(m_Index).m_Level;
    const size_t count = m_Tree->GetNodeCount();
    size_t i = m_Index + 1;
    while (i < count && m_Tree->GetNode(i).m_Level > level)
        ++i;
    return i;
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const size_t end = SubtreeEnd();
    // A node here with a lower level belongs to an ancestor's list, so this one was the last
    // sibling.
    if (end < m_Tree->GetNodeCount() && m_Tree->GetNode(end).m_Level == m_Tree->GetNode(m_Index).m_Level)
        return TypeTreeIterator(m_Tree, end);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

uint32_t TypeTreeIterator::ByteOffset() const
{
    // The array may end before this node, which means the same as an entry without an offset.
    if (m_Tree == nullptr || m_Index >= m_Tree->GetByteOffsets().size())
        return kTypeTreeNoByteOffset;
    return m_Tree->GetByteOffsets()[m_Index];
}

bool TypeTreeIterator::IsBasicDataType() const
{
    return m_Tree != nullptr && Children().IsNull() && GetNode()->m_ByteSize > 0;
}

// --- tree ----------------------------------------------------------------------------------------

TypeTree::TypeTree(MemLabelId label) : m_Label(label), m_Nodes(label), m_Strings(label), m_ByteOffsets(label)
{
    // The tree starts with a root at level 0, giving AddChild its first parent and AppendNode a
    // node to follow.
    m_Nodes.push_back(MakeDefaultNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Label(other.m_Label), m_Nodes(other.m_Label), m_Strings(other.m_Label), m_ByteOffsets(other.m_Label)
{
    *this = other;
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    // The label stays that of the target. Strings are copied whole, so the offsets inside the
    // copied nodes remain valid.
    if (this != &other)
    {
        m_Nodes.assign(other.m_Nodes.begin(), other.m_Nodes.end());
        m_Strings.assign(other.m_Strings.begin(), other.m_Strings.end());
        m_ByteOffsets.assign(other.m_ByteOffsets.begin(), other.m_ByteOffsets.end());
    }
    return *this;
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Strings.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeDefaultNode(0));
}

void TypeTree::Swap(TypeTree& other)
{
    // The arrays must move together: nodes hold offsets into the strings, and byte offsets are
    // matched to nodes by index.
    std::swap(m_Label, other.m_Label);
    m_Nodes.swap(other.m_Nodes);
    m_Strings.swap(other.m_Strings);
    m_ByteOffsets.swap(other.m_ByteOffsets);
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if (offset & kCommonStringFlag)
        return GetCommonStringAt(offset & ~kCommonStringFlag);
    // An offset beyond the buffer gives null, so callers have to handle a missing string.
    return offset < m_Strings.size() ? m_Strings.data() + offset : nullptr;
}

TypeTreeIterator TypeTree::AddChild(size_t parentIndex)
{
    if (parentIndex >= m_Nodes.size() || m_Nodes[parentIndex].m_Level >= kTypeTreeMaxLevel)
        return TypeTreeIterator();
    const uint8_t level = uint8_t(m_Nodes[parentIndex].m_Level + 1);
    // Inserting at the subtree's end makes the node the last child. With levels 0,1,2,1 and parent
    // index 1, the new node goes to index 3 and the old index 3 becomes 4.
    const size_t at = TypeTreeIterator(this, parentIndex).SubtreeEnd();
    if (at == m_Nodes.size())
        m_Nodes.push_back(MakeDefaultNode(level));
    else
        m_Nodes.insert(m_Nodes.begin() + at, MakeDefaultNode(level));
    // Offsets recorded for later nodes move with them.
    if (at < m_ByteOffsets.size())
        m_ByteOffsets.insert(m_ByteOffsets.begin() + at, kTypeTreeNoByteOffset);
    return TypeTreeIterator(this, at);
}

TypeTreeIterator TypeTree::AppendNode(int level)
{
    // Level 1 or more keeps a single root, and at most one deeper than the last node ensures that
    // a father exists. After a node at level 2, level 4 is refused.
    if (m_Nodes.empty() || level < 1 || level > m_Nodes.back().m_Level + 1 || level > kTypeTreeMaxLevel)
        return TypeTreeIterator();
    m_Nodes.push_back(MakeDefaultNode(uint8_t(level)));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    if (parent.GetTree() != this)
        return TypeTreeIterator();
    return AddChild(parent.GetIndex());
}

uint32_t TypeTree::StoreString(const char* text)
{
    if (text == nullptr)
        text = "";
    // Common strings take no room in the tree's buffer; the flag tells GetString which table the
    // offset belongs to.
    if (const char* common = FindCommonString(text))
        return kCommonStringFlag | uint32_t(common - GetCommonStringTable().buffer);
    // A pointer into our own buffer (possibly a suffix) already names a stored string; appending
    // from it could reallocate the buffer under the source.
    const uintptr_t p = reinterpret_cast<uintptr_t>(text);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(m_Strings.data());
    if (!m_Strings.empty() && p >= begin && p < begin + m_Strings.size())
        return uint32_t(p - begin);
    const size_t length = std::strlen(text);
    // Stored strings lie end to end with their terminators, so each start follows from the
    // previous length. With "foo" and "barx" stored, the starts are 0 and 4, and a new string goes
    // to 9.
    for (size_t at = 0; at < m_Strings.size();)
    {
        const size_t atLength = std::strlen(m_Strings.data() + at);
        if (atLength == length && std::memcmp(m_Strings.data() + at, text, length) == 0)
            return uint32_t(at);
        at += atLength + 1;
    }
    const size_t at = m_Strings.size();
    m_Strings.resize_uninitialized(at + length + 1, true);
    // The terminator is copied too, since the scan above and GetString's callers depend on it.
    std::memcpy(m_Strings.data() + at, text, length + 1);
    return uint32_t(at);
}

void TypeTree::AssignTypeString(const TypeTreeIterator& it, const char* text)
{
    // An iterator of another tree is ignored, as its index means nothing here. StoreString changes
    // only the string buffer, so the node does not move meanwhile.
    if (it.GetTree() == this)
        m_Nodes[it.GetIndex()].m_TypeStrOffset = StoreString(text);
}

void TypeTree::AssignNameString(const TypeTreeIterator& it, const char* text)
{
    if (it.GetTree() == this)
        m_Nodes[it.GetIndex()].m_NameStrOffset = StoreString(text);
}

void TypeTree::AssignByteOffset(const TypeTreeIterator& it, uint32_t value)
{
    if (it.GetTree() != this)
        return;
    // Nodes before this one that have no entry yet are filled in as having no offset.
    while (m_ByteOffsets.size() <= it.GetIndex())
        m_ByteOffsets.push_back(kTypeTreeNoByteOffset);
    m_ByteOffsets[it.GetIndex()] = value;
}

// Copies `source` (or only its children) under the node at parentIndex, keeping the relative
// levels. The source may be this very tree, so its nodes are read by index on every step.
bool TypeTree::CopySubtree(size_t parentIndex, const TypeTreeIterator& source, bool copyRoot)
{
    const TypeTree* from = source.GetTree();
    // Without the root, copying starts at the first child, whose level becomes the base, so the
    // children land directly under the parent.
    const size_t first = copyRoot ? source.GetIndex() : source.GetIndex() + 1;
    const size_t end = source.SubtreeEnd();
    if (first >= end)
        return true;
    if (from == this)
    {
        // Copying a tree into itself: copy from a snapshot so insertions do not shift the source.
        TypeTree snapshot(*this);
        return CopySubtree(parentIndex, TypeTreeIterator(&snapshot, source.GetIndex()), copyRoot);
    }
    const int sourceBase = from->GetNode(first).m_Level;
    // The index of the node most recently added at each relative depth.
    dynamic_array<size_t> lastAtDepth(kMemTempAlloc);
    lastAtDepth.push_back(parentIndex);
    for (size_t i = first; i < end; ++i)
    {
        const TypeTreeNode& sourceNode = from->GetNode(i);
        const size_t depth = size_t(sourceNode.m_Level - sourceBase);
        // The source skips a level here, so the node has no father to go under. Nodes added before
        // a failure stay in the tree.
        if (depth >= lastAtDepth.size())
            return false;
        TypeTreeIterator added = AddChild(lastAtDepth[depth]);
        if (added.IsNull())
            return false;
        // This reference holds through the string and offset assignments below, which leave the
        // node array alone; the next AddChild may move it.
        TypeTreeNode& node = m_Nodes[added.GetIndex()];
        const uint8_t level = node.m_Level;
        node = sourceNode;
        // The struct copy also brought the source's level, which is replaced by the one AddChild
        // computed for this place.
        node.m_Level = level;
        // The copied offset refers to the source's string buffer, so the text is looked up there
        // and stored again in this tree.
        AssignTypeString(added, from->GetString(sourceNode.m_TypeStrOffset));
        AssignNameString(added, from->GetString(sourceNode.m_NameStrOffset));
        const uint32_t byteOffset = TypeTreeIterator(from, i).ByteOffset();
        if (byteOffset != kTypeTreeNoByteOffset)
            AssignByteOffset(added, byteOffset);
        // Entries deeper than this node belong to a finished subtree and are dropped. For source
        // levels 3,4,4 the list goes P, then P,A, then P,A,B, then P,A,C, so C lands under A. The
        // kept indices stay valid because insertions happen after them.
        lastAtDepth.resize_uninitialized(depth + 1);
        lastAtDepth.push_back(added.GetIndex());
    }
    return true;
}

bool TypeTree::AppendChildren(const TypeTreeIterator& parent, const TypeTreeIterator& source)
{
    if (parent.GetTree() != this || source.IsNull())
        return false;
    // A source without children copies nothing and still counts as success.
    return CopySubtree(parent.GetIndex(), source, false);
}

// Copies the siblings from `first` up to but excluding `end`. A null `end`, or one that is not a
// later sibling, lets the copy run through the last sibling.
bool TypeTree::AppendChildrenRange(const TypeTreeIterator& parent, const TypeTreeIterator& first,
                                   const TypeTreeIterator& end, bool copyRoot)
{
    if (parent.GetTree() != this || first.IsNull())
        return false;
    if (first.GetTree() == this)
    {
        // The snapshot is taken once for the whole range, because insertions into this tree could
        // shift the nodes the loop is walking.
        TypeTree snapshot(*this);
        const TypeTreeIterator snapshotEnd =
            end.IsNull() ? TypeTreeIterator() : TypeTreeIterator(&snapshot, end.GetIndex());
        return AppendChildrenRange(parent, TypeTreeIterator(&snapshot, first.GetIndex()), snapshotEnd,
                                   copyRoot);
    }
    for (TypeTreeIterator it = first; !it.IsNull() && !(it == end); it = it.Next())
    {
        if (!CopySubtree(parent.GetIndex(), it, copyRoot))
            return false;
    }
    return true;
}

ZeltaStr TypeTree::DumpToString() const
{
    ZeltaStr text;
    // The longest piece, the node index with its newline, takes at most 27 characters plus the
    // terminator.
    char number[32];
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        // One tab per level shows the nesting, since nodes are already in depth-first order.
        text.append(node.m_Level, '\t');
        const char* name = GetString(node.m_NameStrOffset);
        const char* type = GetString(node.m_TypeStrOffset);
        text += name != nullptr ? name : "";
        text += " Type:";
        text += type != nullptr ? type : "";
        snprintf(number, sizeof(number), " ByteSize:%d", node.m_ByteSize);
        text += number;
        snprintf(number, sizeof(number), " MetaFlag:%u", node.m_MetaFlag);
        text += number;
        if (node.m_IsArray)
            text += " IsArray";
        snprintf(number, sizeof(number), " (node index: %d)\n", node.m_Index);
        text += number;
    }
    return text;
}

void TypeTree::DumpToConsole() const
{
    const ZeltaStr text = DumpToString();
    // The text goes through "%s" so that a percent sign in a name is not taken as a format.
    printf_console("%s", text.c_str());
}
