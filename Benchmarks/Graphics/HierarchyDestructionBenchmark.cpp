// Destroying one parent with many children against freeing the same number of objects' memory.
// A wide tree used to be quadratic: every child searched and shifted its parent's child list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Benchmarks/Graphics/ObjectModelSetup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
// The raw floor: two heap blocks a game object (itself and its transform), freed children first.
void HierarchyDestructionBaseline(benchmark::State& state)
{
    const int children = int(state.range(0));
    std::vector<void*> blocks(size_t(children + 1) * 2);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (void*& block : blocks)
            block = std::malloc(128);
        state.ResumeTiming();
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            std::free(*it);
        benchmark::ClobberMemory();
    }
}

void HierarchyDestructionWideTree(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    const int children = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = CreateGameObject("", {"Transform"});
        Transform* parent = static_cast<Transform*>(root->QueryComponentTransform());
        parent->SetHierarchyCapacity(uint32_t(children + 1));
        for (int i = 0; i < children; ++i)
        {
            GameObject* child = CreateGameObject("", {"Transform"});
            static_cast<Transform*>(child->QueryComponentTransform())->SetParent(parent, kLocalPositionStays);
        }
        state.ResumeTiming();
        DestroyObjectHighLevel(root, true);
        benchmark::ClobberMemory();
    }
}

const bool s_Registered = []
{
    for (int children : {10000, 100000})
    {
        benchmark::RegisterBenchmark("HierarchyDestruction.Baseline", HierarchyDestructionBaseline)
            ->Arg(children)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("HierarchyDestruction.WideTree", HierarchyDestructionWideTree)
            ->Arg(children)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
} // namespace
