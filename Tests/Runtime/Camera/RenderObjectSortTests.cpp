// The opaque and transparent orders: hand-made pairs for each rule, and the packed-key sort of the
// opaque list checked against the plain comparison on random lists.
#include "Runtime/Camera/RenderLoops/RenderObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
RenderObjectData Object(uint32_t gather)
{
    RenderObjectData o;
    o.queue = 2000;
    o.sortingValue = 0x80008000u;
    o.shaderID = 5;
    o.materialID = 7;
    o.gatherOrder = gather;
    return o;
}
} // namespace

TEST(RenderObjectOrder, OpaqueAndTransparentRules)
{
    const uint32_t first = kPassKeyFirstPass;
    struct Case
    {
        const char* rule;
        void (*change)(RenderObjectData& a, RenderObjectData& b);
        bool opaqueALess, transparentALess;
    };
    const Case cases[] = {
        {"sorting value first",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.sortingValue = 1;
             b.distance = 5;
         },
         true, true},
        {"queue",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.queue = 1999;
             b.distance = 5;
         },
         true, true},
        {"opaque: nearer first; transparent: farther first",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.distance = -1;
             b.distance = -9;
         },
         true, false},
        {"opaque: material before distance",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.materialID = 1;
             a.distance = -9;
             b.distance = -1;
         },
         true, true},
        {"static batch members first",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.staticBatched = true;
             b.distance = -5;
         },
         true, false},
        {"batched with one material: by root",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.staticBatched = b.staticBatched = true;
             a.staticBatchRoot = 1;
             b.staticBatchRoot = 2;
             a.distance = 9;
         },
         true, false},
        {"shader before material",
         [](RenderObjectData& a, RenderObjectData& b)
         {
             a.shaderID = 1;
             b.materialID = 1;
         },
         true, true},
    };
    for (const Case& c : cases)
    {
        RenderObjectData a = Object(1), b = Object(0);
        c.change(a, b);
        EXPECT_EQ(OpaqueLess(a, first, b, first), c.opaqueALess) << c.rule;
        EXPECT_EQ(OpaqueLess(b, first, a, first), !c.opaqueALess) << c.rule;
        EXPECT_EQ(TransparentLess(a, first, b, first), c.transparentALess) << c.rule;
    }
    // The first pass of an object before any later pass.
    RenderObjectData a = Object(0);
    EXPECT_TRUE(OpaqueLess(a, first | 1u, a, 0u));
}

TEST(RenderObjectOrder, PackedOpaqueSortMatchesTheComparison)
{
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round)
    {
        RenderObjectList objects(kMemCamera);
        RenderPassList passes(kMemCamera);
        for (uint32_t i = 0; i < 300; ++i)
        {
            RenderObjectData o = Object(i);
            o.sortingValue = 0x80008000u + random() % 2;
            o.queue = int(random() % 3) * 250 + 2000 - (random() % 2) * 3000; // some negative
            o.staticBatched = random() % 4 == 0;
            o.staticBatchRoot = int32_t(random() % 3);
            o.staticBatchSubMesh = uint16_t(random() % 3);
            o.nodeGroup = random() % 2 ? 65535u : random() % 3;
            o.shaderID = int32_t(random() % 3) - 1;
            o.materialID = int32_t(random() % 5) - 2;
            o.distance = -float(random() % 8);
            o.intermediateOrder = random() % 2;
            objects.push_back(o);
            const int passCount = 1 + int(random() % 2);
            for (int p = 0; p < passCount; ++p)
                passes.push_back({i, uint32_t(p) | (p == 0 ? kPassKeyFirstPass : 0u)});
        }
        RenderPassList expected(passes);
        std::sort(expected.begin(), expected.end(),
                  [&](const ForwardRenderPassData& x, const ForwardRenderPassData& y) {
                      return OpaqueLess(objects[x.objectIndex], x.passKey, objects[y.objectIndex], y.passKey);
                  });
        SortOpaquePasses(objects, passes);
        ASSERT_EQ(passes.size(), expected.size());
        for (size_t i = 0; i < passes.size(); ++i)
        {
            const RenderObjectData& x = objects[passes[i].objectIndex];
            const RenderObjectData& y = objects[expected[i].objectIndex];
            ASSERT_EQ(passes[i].objectIndex, expected[i].objectIndex)
                << "round " << round << " at " << i << ": " << x.sortingValue << "/" << y.sortingValue
                << " q " << x.queue << "/" << y.queue << " sb " << x.staticBatched << "/" << y.staticBatched
                << " ng " << x.nodeGroup << "/" << y.nodeGroup << " sh " << x.shaderID << "/" << y.shaderID
                << " m " << x.materialID << "/" << y.materialID << " key " << passes[i].passKey << "/"
                << expected[i].passKey;
            ASSERT_EQ(passes[i].passKey, expected[i].passKey) << "round " << round << " at " << i;
        }
    }
}
