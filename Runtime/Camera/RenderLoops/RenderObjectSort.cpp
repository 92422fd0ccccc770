/*
 * Puts pass entries in drawing order without touching the render objects they index. Opaque
 * entries are sorted through temporary items with packed keys and then copied back; transparent
 * ones are sorted in place with TransparentLess. OpaqueLess and the comparison inside
 * SortOpaquePasses express the same order twice, so a change to one has to be made in the other
 * and in MakeItem.
 */
#include "Runtime/Camera/RenderLoops/RenderObjects.h"

#include <algorithm>

namespace
{
// -1, 0 or 1 for the keys that the two orders share (opaque items 3 to 9).
int CompareStateKeys(const RenderObjectData& a, uint32_t keyA, const RenderObjectData& b, uint32_t keyB)
{
    const bool firstA = (keyA & kPassKeyFirstPass) != 0, firstB = (keyB & kPassKeyFirstPass) != 0;
    if (firstA != firstB)
        return firstA ? -1 : 1;
    if (a.staticBatched != b.staticBatched)
        return a.staticBatched ? -1 : 1;
    // Both objects are batched here, as a difference was settled just above. Material comes before
    // node group and shader for them, and within one material the pieces of a batch root stay
    // together.
    if (a.staticBatched)
    {
        if (a.materialID == b.materialID)
        {
            if (a.staticBatchRoot != b.staticBatchRoot)
                return a.staticBatchRoot < b.staticBatchRoot ? -1 : 1;
            if (a.staticBatchSubMesh != b.staticBatchSubMesh)
                return a.staticBatchSubMesh < b.staticBatchSubMesh ? -1 : 1;
        }
        else
        {
            return a.materialID < b.materialID ? -1 : 1;
        }
    }
    // Reached by two unbatched objects, or by batched ones that agree in material, root and
    // submesh.
    if (a.nodeGroup != b.nodeGroup)
        return a.nodeGroup < b.nodeGroup ? -1 : 1;
    if (a.shaderID != b.shaderID)
        return a.shaderID < b.shaderID ? -1 : 1;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID ? -1 : 1;
    // Only the index bits count, so the other key flags, such as lightmapped, do not split the
    // order.
    const uint32_t passA = keyA & kPassKeyIndexMask, passB = keyB & kPassKeyIndexMask;
    if (passA != passB)
        return passA < passB ? -1 : 1;
    return 0;
}

uint32_t StaticBatchPosition(const RenderObjectData& o)
{
    if (!o.staticBatched)
        return 0;
    return (uint32_t(o.staticBatchRoot & 0xFFFF) << 16) | o.staticBatchSubMesh;
}
} // namespace

bool OpaqueLess(const RenderObjectData& a, uint32_t keyA, const RenderObjectData& b, uint32_t keyB)
{
    // Sorting value and queue come before any state, so grouping by shader or material cannot move
    // an object across queues: 2000 draws before 2450 whatever they use.
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (const int c = CompareStateKeys(a, keyA, b, keyB))
        return c < 0;
    const uint32_t batchA = StaticBatchPosition(a), batchB = StaticBatchPosition(b);
    if (batchA != batchB)
        return batchA > batchB;
    // Distances are negative in front of the camera: -4 is nearer than -25 and goes first here,
    // last in TransparentLess.
    if (a.distance != b.distance)
        return a.distance > b.distance; // nearer first
    if (a.intermediateOrder != b.intermediateOrder)
        return a.intermediateOrder > b.intermediateOrder;
    // Settles the remaining ties, since std::sort does not keep equal entries in place. Passes of
    // one object share this number and are told apart by their pass index earlier.
    return a.gatherOrder < b.gatherOrder;
}

bool TransparentLess(const RenderObjectData& a, uint32_t keyA, const RenderObjectData& b, uint32_t keyB)
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    // Distance outranks the state keys here, because blended surfaces must be drawn back to front
    // even if that costs more state changes.
    if (a.distance != b.distance)
        return a.distance < b.distance; // farther first
    if (a.intermediateOrder != b.intermediateOrder)
        return a.intermediateOrder < b.intermediateOrder;
    if (a.materialID != b.materialID && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex;
    if (const int c = CompareStateKeys(a, keyA, b, keyB))
        return c < 0;
    return a.gatherOrder < b.gatherOrder;
}

namespace
{
// The opaque order with its leading items packed into integers, so that most comparisons are a few
// integer compares on the entry itself; ties that the packing cannot settle (two statically
// batched objects) fall back to OpaqueLess. The packing is monotonic in every item it holds.
struct OpaqueSortItem
{
    uint64_t key1;  // sorting value, queue
    uint64_t key2;  // node group, shader
    uint64_t key3;  // material, pass index
    uint32_t flags; // first pass first (bit 1 clear), static batch first (bit 0 clear)
    float distance;
    uint32_t intermediateOrder;
    uint32_t gatherOrder;
    uint32_t pass; // index into the pass list
};

// Flips the sign bit so that an unsigned compare orders signed values: -1 becomes 0x7FFFFFFF and 0
// becomes 0x80000000. Without it negative identifiers would sort after positive ones.
uint32_t Biased(int32_t v)
{
    return uint32_t(v) ^ 0x80000000u;
}

OpaqueSortItem MakeItem(const RenderObjectData& o, const ForwardRenderPassData& p, uint32_t index)
{
    OpaqueSortItem item;
    // Sorting value 1 with queue 2000 gives 0x00000001800007D0, so the queue matters only between
    // equal sorting values.
    item.key1 = (uint64_t(o.sortingValue) << 32) | Biased(o.queue);
    // First pass batched is 0, first pass unbatched 1, later pass batched 2, later pass unbatched
    // 3; ascending order matches the first two tests of CompareStateKeys.
    item.flags = ((p.passKey & kPassKeyFirstPass) ? 0u : 2u) | (o.staticBatched ? 0u : 1u);
    item.key2 = (uint64_t(o.nodeGroup) << 32) | Biased(o.shaderID);
    item.key3 = (uint64_t(Biased(o.materialID)) << 32) | (p.passKey & kPassKeyIndexMask);
    item.distance = o.distance;
    item.intermediateOrder = o.intermediateOrder;
    item.gatherOrder = o.gatherOrder;
    item.pass = index;
    return item;
}
} // namespace

void SortOpaquePasses(const RenderObjectList& objects, RenderPassList& passes)
{
    dynamic_array<OpaqueSortItem> items(kMemTempAlloc);
    items.resize_uninitialized(passes.size());
    for (size_t i = 0; i < passes.size(); ++i)
        items[i] = MakeItem(objects[passes[i].objectIndex], passes[i], uint32_t(i));
    std::sort(items.begin(), items.end(),
              [&](const OpaqueSortItem& a, const OpaqueSortItem& b)
              {
                  if (a.key1 != b.key1)
                      return a.key1 < b.key1;
                  if (a.flags != b.flags)
                      return a.flags < b.flags;
                  // The flags are equal by now, so testing one item covers both. The packed keys
                  // put node group and shader before material, which is the wrong order for
                  // batched objects.
                  if ((a.flags & 1u) == 0) // both statically batched: the full order
                      return OpaqueLess(objects[passes[a.pass].objectIndex], passes[a.pass].passKey,
                                        objects[passes[b.pass].objectIndex], passes[b.pass].passKey);
                  if (a.key2 != b.key2)
                      return a.key2 < b.key2;
                  if (a.key3 != b.key3)
                      return a.key3 < b.key3;
                  // Neither is batched: the static-batch positions are equal.
                  if (a.distance != b.distance)
                      return a.distance > b.distance;
                  if (a.intermediateOrder != b.intermediateOrder)
                      return a.intermediateOrder > b.intermediateOrder;
                  return a.gatherOrder < b.gatherOrder;
              });
    // The items hold positions in the unsorted list, so writing straight into it would overwrite
    // entries that later items still have to read.
    dynamic_array<ForwardRenderPassData> sorted(kMemTempAlloc);
    sorted.resize_uninitialized(passes.size());
    for (size_t i = 0; i < items.size(); ++i)
        sorted[i] = passes[items[i].pass];
    for (size_t i = 0; i < items.size(); ++i)
        passes[i] = sorted[i];
}

void SortTransparentPasses(const RenderObjectList& objects, RenderPassList& passes)
{
    std::sort(
        passes.begin(), passes.end(),
        [&](const ForwardRenderPassData& x, const ForwardRenderPassData& y)
        { return TransparentLess(objects[x.objectIndex], x.passKey, objects[y.objectIndex], y.passKey); });
}
