#pragma once
// Hand-built trees for the type-tree tests: a helper that adds one node, and a sample layout with
// every kind of node the engine produces (basic values, a string, a PPtr, nested containers).
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/TypeTree.h"

inline size_t AddTestNode(TypeTree& tree, size_t parent, const char* name, const char* type, int byteSize,
                          uint32_t metaFlags = 0, bool isArray = false)
{
    const TypeTreeIterator it = tree.AddChild(parent);
    tree.AssignNameString(it, name);
    tree.AssignTypeString(it, type);
    TypeTreeNode& node = tree.GetNodeForWrite(it);
    node.m_ByteSize = byteSize;
    node.m_MetaFlag = metaFlags;
    node.m_IsArray = isArray;
    return it.GetIndex();
}

inline void SetTestRoot(TypeTree& tree, const char* type)
{
    tree.AssignNameString(tree.Root(), "Base");
    tree.AssignTypeString(tree.Root(), type);
}

// Numbers the nodes in pre-order, as the generator does.
inline void NumberTestNodes(TypeTree& tree)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        tree.GetNodeForWrite(i).m_Index = int32_t(i);
}

// Base(SampleLayout): an int, a local-named float with version 3, a string, a PPtr and a
// vector<vector<pair<int, string>>>.
inline TypeTree MakeSampleTree()
{
    TypeTree tree;
    SetTestRoot(tree, "SampleLayout");
    AddTestNode(tree, 0, "m_Count", "int", 4);
    const size_t weight = AddTestNode(tree, 0, "m_Weight", "float", 4, 0x200000);
    tree.GetNodeForWrite(weight).m_Version = 3;
    const size_t name = AddTestNode(tree, 0, "m_Name", "string", -1, 0x8000);
    const size_t nameArray = AddTestNode(tree, name, "Array", "Array", -1, 0x4001, true);
    AddTestNode(tree, nameArray, "size", "int", 4, 1);
    AddTestNode(tree, nameArray, "data", "char", 1, 1);
    const size_t pptr = AddTestNode(tree, 0, "m_Target", "PPtr<Transform>", 12);
    AddTestNode(tree, pptr, "m_FileID", "int", 4, 1);
    AddTestNode(tree, pptr, "m_PathID", "SInt64", 8, 1);
    const size_t outer = AddTestNode(tree, 0, "m_Table", "vector", -1, 0x8000);
    const size_t outerArray = AddTestNode(tree, outer, "Array", "Array", -1, 0x8000, true);
    AddTestNode(tree, outerArray, "size", "int", 4);
    const size_t inner = AddTestNode(tree, outerArray, "data", "vector", -1, 0x8000);
    const size_t innerArray = AddTestNode(tree, inner, "Array", "Array", -1, 0x8000, true);
    AddTestNode(tree, innerArray, "size", "int", 4);
    const size_t pair = AddTestNode(tree, innerArray, "data", "pair", -1, 0x8000);
    AddTestNode(tree, pair, "first", "int", 4);
    const size_t second = AddTestNode(tree, pair, "second", "string", -1, 0x8000);
    const size_t secondArray = AddTestNode(tree, second, "Array", "Array", -1, 0x4001, true);
    AddTestNode(tree, secondArray, "size", "int", 4, 1);
    AddTestNode(tree, secondArray, "data", "char", 1, 1);
    NumberTestNodes(tree);
    return tree;
}

inline std::vector<uint8_t> ToBytes(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
