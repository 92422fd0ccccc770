/*
 * Read-only queries over type trees: whether two subtrees describe the same layout, how to find a
 * container's element node, and how to print a node's path. They work through iterators, and the
 * walks end at a null iterator. The remaining helpers work on plain text, cutting class names out
 * of pointer type names and splitting paths at dots.
 */
#include "Runtime/Serialize/TypeTreeQueries.h"

#include <cstring>

#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

namespace
{
// Both subtrees are pre-order runs of nodes, so comparing them node by node with their levels
// relative to their roots compares the shapes as well.
bool AreSubtreesCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b, bool compareIndices)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    const size_t aEnd = a.SubtreeEnd();
    const size_t bEnd = b.SubtreeEnd();
    // Equal node counts let the loop below test only i: j reaches bEnd at the same time.
    if (aEnd - a.GetIndex() != bEnd - b.GetIndex())
        return false;
    const TypeTree& aTree = *a.GetTree();
    const TypeTree& bTree = *b.GetTree();
    // Subtracting the root levels lets subtrees at different depths match: a child at level 4
    // under a root at 3 equals one at 1 under 0.
    const int aBase = aTree.GetNode(a.GetIndex()).m_Level;
    const int bBase = bTree.GetNode(b.GetIndex()).m_Level;
    for (size_t i = a.GetIndex(), j = b.GetIndex(); i < aEnd; ++i, ++j)
    {
        const TypeTreeNode& x = aTree.GetNode(i);
        const TypeTreeNode& y = bTree.GetNode(j);
        // Of the meta flags only kMetaAlignAfter takes part, so nodes that differ in other flags
        // still match.
        if (x.m_Level - aBase != y.m_Level - bBase || x.m_ByteSize != y.m_ByteSize ||
            x.m_Version != y.m_Version ||
            (x.m_MetaFlag & kMetaAlignAfter) != (y.m_MetaFlag & kMetaAlignAfter))
            return false;
        if (compareIndices && x.m_Index != y.m_Index)
            return false;
        if (!(TypeTreeIterator(&aTree, i).Name() == TypeTreeIterator(&bTree, j).Name()) ||
            !(TypeTreeIterator(&aTree, i).Type() == TypeTreeIterator(&bTree, j).Type()))
            return false;
    }
    return true;
}

ZeltaStr ExtractBetween(const char* typeName, const char* prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    if (typeName == nullptr || std::strncmp(typeName, prefix, prefixLength) != 0)
        return ZeltaStr();
    const size_t length = std::strlen(typeName);
    // Without this check a bare "PPtr<" would make the unsigned length below wrap around.
    if (length <= prefixLength)
        return ZeltaStr();
    // Drops the closing bracket without looking at it: "PPtr<Texture2D>" has 15 characters, so 15
    // - 5 - 1 = 9 are kept, giving "Texture2D".
    return ZeltaStr(typeName + prefixLength, length - prefixLength - 1);
}
} // namespace

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return AreSubtreesCompatible(a, b, false);
}

bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return AreSubtreesCompatible(a, b, true);
}

int GetTypeChildrenCount(const TypeTreeIterator& it)
{
    int count = 0;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++count;
    return count;
}

TypeTreeIterator GetContainerElementType(const TypeTreeIterator& container)
{
    // The container's first child is taken as the array node, and the element is that node's child
    // named "data".
    const TypeTreeIterator array = container.Children();
    if (array.IsNull())
        return TypeTreeIterator();
    for (TypeTreeIterator child = array.Children(); !child.IsNull(); child = child.Next())
    {
        if (child.Name() == "data")
            return child;
    }
    return TypeTreeIterator();
}

ZeltaStr GetTypePath(const TypeTreeIterator& it)
{
    ZeltaStr path;
    for (TypeTreeIterator at = it; !at.IsNull(); at = at.Father())
    {
        const char* name = at.Name().c_str();
        const char* type = at.Type().c_str();
        ZeltaStr step(name != nullptr ? name : "");
        step += "(";
        step += type != nullptr ? type : "";
        step += ")";
        // The walk goes upwards, so each father is put in front: "x(float) " becomes "Base(Foo) ->
        // x(float) ", keeping the trailing space.
        path = path.empty() ? step + " " : step + " -> " + path;
    }
    return path;
}

ZeltaStr ExtractPPtrClassName(const char* typeName)
{
    // Without this test "PPtr<$Foo>" would also match the shorter prefix and yield "$Foo".
    if (typeName != nullptr && std::strncmp(typeName, "PPtr<$", 6) == 0)
        return ZeltaStr();
    return ExtractBetween(typeName, "PPtr<");
}

ZeltaStr ExtractMonoPPtrClassName(const char* typeName)
{
    return ExtractBetween(typeName, "PPtr<$");
}

// Gives the length of the first path component: 7 for "m_Curve.data", and the full length when
// there is no dot. The path must not be null.
size_t FindTypeTreeSeperator(const char* path)
{
    const char* dot = std::strchr(path, '.');
    return dot != nullptr ? size_t(dot - path) : std::strlen(path);
}
