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
    if (a.nodeGroup != b.nodeGroup)
        return a.nodeGroup < b.nodeGroup ? -1 : 1;
    if (a.shaderID != b.shaderID)
        return a.shaderID < b.shaderID ? -1 : 1;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID ? -1 : 1;
    const uint32_t passA = keyA & kPassKeyIndexMask, passB = keyB & kPassKeyIndexMask;
    if (passA != passB)
        return passA < passB ? -1 : 1;
    return 0;
}

uint32_t StaticBatchPosition(const RenderObjectData& o)
{
    return (uint32_t(o.staticBatchRoot & 0xFFFF) << 16) | o.staticBatchSubMesh;
}
} // namespace

bool OpaqueLess(const RenderObjectData& a, uint32_t keyA, const RenderObjectData& b, uint32_t keyB)
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (const int c = CompareStateKeys(a, keyA, b, keyB))
        return c < 0;
    const uint32_t batchA = StaticBatchPosition(a), batchB = StaticBatchPosition(b);
    if (batchA != batchB)
        return batchA > batchB;
    if (a.distance != b.distance)
        return a.distance > b.distance; // nearer first
    if (a.intermediateOrder != b.intermediateOrder)
        return a.intermediateOrder > b.intermediateOrder;
    return a.gatherOrder < b.gatherOrder;
}

bool TransparentLess(const RenderObjectData& a, uint32_t keyA, const RenderObjectData& b, uint32_t keyB)
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.queue != b.queue)
        return a.queue < b.queue;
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

void SortOpaquePasses(const RenderObjectList& objects, RenderPassList& passes)
{
    std::sort(passes.begin(), passes.end(),
              [&](const ForwardRenderPassData& x, const ForwardRenderPassData& y)
              { return OpaqueLess(objects[x.objectIndex], x.passKey, objects[y.objectIndex], y.passKey); });
}

void SortTransparentPasses(const RenderObjectList& objects, RenderPassList& passes)
{
    std::sort(
        passes.begin(), passes.end(),
        [&](const ForwardRenderPassData& x, const ForwardRenderPassData& y)
        { return TransparentLess(objects[x.objectIndex], x.passKey, objects[y.objectIndex], y.passKey); });
}
