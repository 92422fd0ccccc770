// Type trees in the recursive encoding of older files. The first byte chooses the file version (2 to
// 9 or 11) and the byte order; the rest is the encoding. A tree that reads must be navigable and
// read back the same from its own encoding.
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int kVersions[] = {2, 3, 4, 5, 6, 7, 8, 9, 11};
    const int version = kVersions[(data[0] >> 1) % 9];
    const bool swap = data[0] & 1;
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    if (!ReadTypeTree(tree, cursor, end, version, swap))
    {
        Check(tree.GetNodeCount() == 1);
        return 0;
    }
    Check(cursor <= end);
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        Check(!it.Name().IsNull() && !it.Type().IsNull());
        Check(it.GetNode()->m_Level < kTypeTreeMaxRecursiveLevels);
        GetTypePath(it);
    }

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteTypeTreeRecursive(tree, bytes, version, swap);
    TypeTree again;
    const uint8_t* at = bytes.data();
    Check(ReadTypeTreeRecursive(again, at, bytes.data() + bytes.size(), version, swap));
    Check(at == bytes.data() + bytes.size());
    Check(IsStreamedBinaryCompatibleAndIndices(tree.Root(), again.Root()));

    // And the blob encoding holds it too.
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteTypeTree(tree, blob, swap);
    TypeTree fromBlob;
    const uint8_t* blobAt = blob.data();
    Check(fromBlob.BlobRead(blobAt, blob.data() + blob.size(), 22, swap));
    Check(IsStreamedBinaryCompatibleAndIndices(tree.Root(), fromBlob.Root()));
    return 0;
}
