// Type-tree blobs as files hold them (versions 10 and 12 on). The first byte chooses the byte
// order; the rest is the blob. A tree that reads must be fully navigable and survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every node answers its strings and links without leaving the tree.
void VisitAll(const TypeTree& tree)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        Check(!it.Name().IsNull() && !it.Type().IsNull());
        std::strlen(it.Name().c_str());
        std::strlen(it.Type().c_str());
        Check(i == 0 ? it.Father().IsNull() : !it.Father().IsNull());
        GetContainerElementType(it);
        it.Next();
        it.Children();
    }
    Check(IsStreamedBinaryCompatibleAndIndices(tree.Root(), tree.Root()));
    tree.DumpToString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool swap = data[0] & 1;
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    if (!ReadTypeTree(tree, cursor, end, 22, swap))
        return 0;
    Check(cursor <= end);
    VisitAll(tree);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteTypeTree(tree, bytes, swap);
    Check(bytes.size() == size_t(cursor - (data + 1)));
    Check(std::memcmp(bytes.data(), data + 1, bytes.size()) == 0);

    // The recursive encoding holds the same tree, except that it spells the sized integer names
    // "SInt32" and "UInt32" the way today's trees do.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeString type = TypeTreeIterator(&tree, i).Type();
        if (type == "SInt32" || type == "UInt32")
            return 0;
    }
    dynamic_array<uint8_t> recursive(kMemTempAlloc);
    WriteTypeTreeRecursive(tree, recursive, 9, !swap);
    TypeTree again;
    const uint8_t* at = recursive.data();
    if (ReadTypeTreeRecursive(again, at, recursive.data() + recursive.size(), 9, !swap))
        Check(IsStreamedBinaryCompatibleAndIndices(tree.Root(), again.Root()));
    return 0;
}
