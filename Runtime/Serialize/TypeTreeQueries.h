#pragma once
// Questions asked of type trees: layout compatibility, navigation helpers and the texts used in
// messages.
#include <cstddef>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/TypeTree.h"

// Two layouts read the same bytes the same way: equal byte sizes, versions, names, type names and
// alignment after each node, children pairwise so with none left over. Other meta flags do not
// matter.
bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b);
// The same, and equal node indices.
bool IsStreamedBinaryCompatibleAndIndices(const TypeTreeIterator& a, const TypeTreeIterator& b);

int GetTypeChildrenCount(const TypeTreeIterator& it);
// The element node of a container node (the "data" child of its "Array" child), or null.
TypeTreeIterator GetContainerElementType(const TypeTreeIterator& container);
// "name(type) -> name(type) " from the root down to `it`.
ZeltaStr GetTypePath(const TypeTreeIterator& it);

// "Transform" for "PPtr<Transform>"; empty for script references and other types.
ZeltaStr ExtractPPtrClassName(const char* typeName);
// "MyScript" for "PPtr<$MyScript>"; empty otherwise.
ZeltaStr ExtractMonoPPtrClassName(const char* typeName);
// The length of `path` up to its first '.', or its whole length.
size_t FindTypeTreeSeperator(const char* path);
