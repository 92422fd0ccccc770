/*
 * Builds a type tree by following a class's Transfer calls: BeginTransfer opens a node below the
 * current one, EndTransfer closes it and folds its size and alignment flag into its parent. Calls
 * must be paired, because the current node is the only record of the position in the tree. When a
 * node cannot be stored, a depth counter takes over and its whole subtree is skipped. The field
 * values themselves are not recorded, just their shape and, where known, their offset.
 */
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Logging/LogAssert.h"

GenerateTypeTreeTransfer::GenerateTypeTreeTransfer(TypeTree& tree, TransferInstructionFlags flags,
                                                   const void* objectBase, size_t objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectBase(static_cast<const char*>(objectBase)),
      m_ObjectSize(objectSize)
{
}

void GenerateTypeTreeTransfer::SetScriptingObject(const void* base, size_t size)
{
    m_ScriptingBase = static_cast<const char*>(base);
    m_ScriptingSize = size;
}

void GenerateTypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* field,
                                             TransferMetaFlags metaFlags)
{
    if (m_IgnoredDepth > 0)
    {
        // Counts nested levels inside a skipped subtree, so that each EndTransfer cancels its own
        // BeginTransfer and the current node stays untouched until the subtree is closed.
        ++m_IgnoredDepth;
        return;
    }
    TypeTreeIterator node;
    if (!m_HasCurrent)
    {
        // The very first call fills the root; a second root would break the single-root rule.
        if (m_RootDone)
        {
            AssertString("A type tree has one root: the layout was already described");
            ++m_IgnoredDepth;
            return;
        }
        node = m_Tree.Root();
        m_Tree.GetNodeForWrite(node).m_MetaFlag = metaFlags;
    }
    else
    {
        node = m_Tree.AppendNode(m_Tree.GetNode(m_Current).m_Level + 1);
        if (node.IsNull())
        {
            ErrorString("Type tree nesting is too deep: deeper fields are left out of the layout");
            ++m_IgnoredDepth;
            return;
        }
        // Children inherit the parent's flags as they are at this moment, except the one that
        // tells about the parent's own children.
        const uint32_t inherited = m_Tree.GetNode(m_Current).m_MetaFlag & ~uint32_t(kMetaAnyChildAligns);
        m_Tree.GetNodeForWrite(node).m_MetaFlag = uint32_t(metaFlags) | inherited;
    }
    m_Tree.AssignTypeString(node, typeName);
    m_Tree.AssignNameString(node, name);
    TypeTreeNode& stored = m_Tree.GetNodeForWrite(node);
    // Starts at zero and grows as children close; basic types set it directly.
    stored.m_ByteSize = 0;
    const bool omitIndex = (stored.m_MetaFlag & kMetaDebugOnly) != 0 && HasFlag(kTransferOmitDebugIndices);
    // An omitted node does not use up a number: if the second of three fields is omitted, the
    // indices are 0, -1, 1.
    stored.m_Index = omitIndex ? -1 : m_NextIndex++;

    // Compared as integers: the field may lie in no object at all (a temporary container element).
    const uintptr_t address = reinterpret_cast<uintptr_t>(field);
    const uintptr_t objectBase = reinterpret_cast<uintptr_t>(m_ObjectBase);
    const uintptr_t scriptingBase = reinterpret_cast<uintptr_t>(m_ScriptingBase);
    // Comparing the distance with the size avoids computing an end address, which could overflow.
    // A field at offset 0x10 of the scripting object is stored as 0x80000010, and a field in
    // neither range gets no offset here.
    if (m_ObjectBase != nullptr && address >= objectBase && address - objectBase < m_ObjectSize)
        m_Tree.AssignByteOffset(node, uint32_t(address - objectBase));
    else if (m_ScriptingBase != nullptr && address >= scriptingBase &&
             address - scriptingBase < m_ScriptingSize)
        m_Tree.AssignByteOffset(node, uint32_t(address - scriptingBase) | 0x80000000u);

    m_Current = node.GetIndex();
    m_HasCurrent = true;
}

void GenerateTypeTreeTransfer::EndTransfer()
{
    if (m_IgnoredDepth > 0)
    {
        --m_IgnoredDepth;
        return;
    }
    if (!m_HasCurrent)
        return;
    const TypeTreeIterator father = TypeTreeIterator(&m_Tree, m_Current).Father();
    if (father.IsNull())
    {
        m_HasCurrent = false;
        m_RootDone = true;
        return;
    }
    const TypeTreeNode child = m_Tree.GetNode(m_Current);
    TypeTreeNode& parent = m_Tree.GetNodeForWrite(father);
    // A size of -1 means variable and spreads to every ancestor. Children of 4 and 1 bytes give 5,
    // but one variable child makes the parent -1 whatever its other children add.
    if (parent.m_ByteSize == -1 || child.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if (child.m_MetaFlag & kMetaAnyChildAligns)
        parent.m_MetaFlag |= kMetaAnyChildAligns;
    m_Current = father.GetIndex();
}

void GenerateTypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName,
                                                  TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    // If the array node was skipped, the current node is still the enclosing one and must not be
    // marked as an array.
    if (m_IgnoredDepth == 0)
        m_Tree.GetNodeForWrite(m_Current).m_IsArray = 1;
    int32_t size = 0;
    BeginTransfer("size", "int", nullptr, kNoTransferFlags);
    TransferBasicData(size);
    EndTransfer();
}

void GenerateTypeTreeTransfer::EndArrayTransfer()
{
    // Has to come before EndTransfer, which passes the -1 on to the parent; otherwise the sum of
    // the size field and one element would count as the array's size.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void GenerateTypeTreeTransfer::TransferTypeless(unsigned*, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", metaFlags);
    uint8_t element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    // The array is closed by now, so the alignment lands on it as the last child of the enclosing
    // node.
    Align();
}

void GenerateTypeTreeTransfer::Align()
{
    if (m_IgnoredDepth > 0 || !m_HasCurrent)
        return;
    const TypeTreeIterator children = TypeTreeIterator(&m_Tree, m_Current).Children();
    if (children.IsNull())
        return;
    // The flag goes on the field closed last, not on the open node, so Align is called after the
    // field it concerns.
    m_Tree.GetNodeForWrite(children.Last()).m_MetaFlag |= kMetaAlignAfter;
    m_Tree.GetNodeForWrite(m_Current).m_MetaFlag |= kMetaAnyChildAligns;
}

void GenerateTypeTreeTransfer::SetVersion(int version)
{
    if (m_IgnoredDepth == 0 && m_HasCurrent)
        m_Tree.GetNodeForWrite(m_Current).m_Version = int16_t(version);
}

void GenerateTypeTreeTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    if (m_IgnoredDepth == 0 && m_HasCurrent)
        m_Tree.GetNodeForWrite(m_Current).m_MetaFlag |= flags;
}

void GenerateTypeTreeTransfer::SetCurrentByteSize(int32_t size)
{
    if (m_IgnoredDepth == 0 && m_HasCurrent)
        m_Tree.GetNodeForWrite(m_Current).m_ByteSize = size;
}

void GenerateTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags flags)
{
    tree.Reset();
    const RTTI* type = object.GetType();
    // Without a known size the range is empty, so no field gets an object offset.
    GenerateTypeTreeTransfer transfer(tree, flags, &object,
                                      type != nullptr && type->GetSize() > 0 ? size_t(type->GetSize()) : 0);
    object.VirtualRedirectTransfer(transfer);
}
