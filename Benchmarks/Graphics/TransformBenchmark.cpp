// Transform hierarchy costs against flat-array floors measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/Graphics/ObjectModelSetup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Graphics/TransformBatchedSetters.h"
#include "Runtime/Graphics/TransformChangeDispatch.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformWorldValues.h"

namespace
{
const int kTransformCount = 100000;

enum Shape
{
    kRoots = 0,      // 100k roots
    kSmallTrees = 1, // 1k trees of 100
    kWideTree = 2,   // one root with every other transform as its child
};

// Game objects with transforms, shaped as asked; nothing of them handles "OnTransformChanged".
struct Scene
{
    std::vector<Transform*> transforms;
    std::vector<GameObject*> roots;
    std::vector<TransformChangeSystemHandle> systems;

    Scene(int shape, int systemCount)
    {
        EnsureObjectModelForBenchmarks();
        for (int s = 0; s < systemCount; ++s)
            systems.push_back(
                gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestTranslation));
        transforms.reserve(kTransformCount);
        Transform* root = nullptr;
        for (int i = 0; i < kTransformCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("", {"Transform"});
            Transform* t = static_cast<Transform*>(gameObject->QueryComponentTransform());
            transforms.push_back(t);
            if (shape == kSmallTrees && i % 100 == 0)
                root = t;
            else if (shape == kWideTree && i == 0)
                root = t;
            else if (shape != kRoots)
                t->SetParent(root, kLocalPositionStays);
            if (t->GetParent() == nullptr)
                roots.push_back(gameObject);
            for (TransformChangeSystemHandle h : systems)
                t->SetIsDispatchInterested(h, true);
        }
    }
    ~Scene()
    {
        for (GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        for (TransformChangeSystemHandle& h : systems)
            gTransformChangeDispatch->UnregisterSystem(h);
    }
    void Drain()
    {
        for (TransformChangeSystemHandle h : systems)
            gTransformChangeDispatch->CheckAndClearChanged(h);
    }
};

void SetLocalPositionBaseline(benchmark::State& state)
{
    std::vector<float> flat(size_t(kTransformCount) * 3);
    float v = 0;
    for (auto _ : state)
    {
        v += 1.0f;
        for (int i = 0; i < kTransformCount; ++i)
        {
            flat[size_t(i) * 3] = v;
            flat[size_t(i) * 3 + 1] = v;
            flat[size_t(i) * 3 + 2] = v;
        }
        benchmark::DoNotOptimize(flat.data());
        benchmark::ClobberMemory();
    }
}

// The honest floors of a setter on 100k roots. The flat baseline streams through 1.2 MB of floats;
// the engine reaches a separate object and a separate store per root. These floors do the same
// memory walk with no engine logic: through an object of a transform's size, allocated between
// game-object-sized blocks, into a store block of a one-slot store's size; and the dense form, one
// 48-byte local-values record per root in one array.
struct FloorStore
{
    alignas(64) float header[16];
    float t[4];
    float rest[28];
};
struct FloorObject
{
    char body[sizeof(Transform) - sizeof(void*) - sizeof(int32_t)];
    FloorStore* store;
    int32_t index;
};

void SetLocalPositionThroughObjectFloor(benchmark::State& state)
{
    std::unique_ptr<FloorStore[]> stores(new FloorStore[kTransformCount]());
    std::vector<FloorObject*> objects;
    std::vector<void*> gameObjects;
    for (int i = 0; i < kTransformCount; ++i)
    {
        gameObjects.push_back(std::malloc(sizeof(GameObject)));
        objects.push_back(new FloorObject{{}, &stores[size_t(i)], 0});
    }
    float v = 0;
    for (auto _ : state)
    {
        v += 1.0f;
        for (FloorObject* object : objects)
        {
            float* t = object->store[object->index].t;
            t[0] = v;
            t[1] = v;
            t[2] = v;
        }
        benchmark::ClobberMemory();
    }
    for (FloorObject* object : objects)
        delete object;
    for (void* block : gameObjects)
        std::free(block);
}

// The floor of the batched setter: handles into one-slot-store-sized blocks, reading a mask in each
// block's header line and writing the position and a changed word in its record line.
void SetLocalPositionThroughHandleFloor(benchmark::State& state)
{
    std::unique_ptr<FloorStore[]> stores(new FloorStore[kTransformCount]());
    struct Handle
    {
        FloorStore* store;
        int32_t index;
    };
    std::vector<Handle> handles;
    for (int i = 0; i < kTransformCount; ++i)
        handles.push_back(Handle{&stores[size_t(i)], 0});
    float v = 0;
    for (auto _ : state)
    {
        v += 1.0f;
        for (const Handle& handle : handles)
        {
            FloorStore& store = handle.store[handle.index];
            float* t = store.t;
            t[0] = v;
            t[1] = v;
            t[2] = v;
            store.rest[0] += store.header[0];
        }
        benchmark::ClobberMemory();
    }
}

void SetLocalPositionDenseRecordsFloor(benchmark::State& state)
{
    struct Record
    {
        float t[4], q[4], s[4];
    };
    static_assert(sizeof(Record) == 48);
    std::vector<Record> records(kTransformCount, Record{});
    float v = 0;
    for (auto _ : state)
    {
        v += 1.0f;
        for (Record& r : records)
        {
            r.t[0] = v;
            r.t[1] = v;
            r.t[2] = v;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}

// The batched setter over the roots' handles.
void SetLocalPositionBatched(benchmark::State& state)
{
    Scene scene(kRoots, 0);
    std::vector<TransformAccess> handles;
    for (Transform* t : scene.transforms)
        handles.push_back(t->GetTransformAccess());
    std::vector<Vector3f> positions(handles.size());
    float v = 0;
    for (auto _ : state)
    {
        v += 1.0f;
        state.PauseTiming();
        for (Vector3f& p : positions)
            p = Vector3f(v, v, v);
        state.ResumeTiming();
        SetLocalPositions(handles.data(), positions.data(), handles.size());
        state.PauseTiming();
        scene.Drain();
        state.ResumeTiming();
    }
}

void SetLocalPositionTransform(benchmark::State& state, int shape, int systems)
{
    Scene scene(shape, systems);
    float v = 0;
    for (auto _ : state)
    {
        v += 1.0f;
        for (Transform* t : scene.transforms)
            t->SetLocalPosition(Vector3f(v, v, v));
        state.PauseTiming();
        scene.Drain();
        state.ResumeTiming();
    }
}

// The gather of one system against scanning a flat array of changed flags.
void ChangeGatherBaseline(benchmark::State& state)
{
    std::vector<uint32_t> flags(kTransformCount, 1);
    std::vector<int> out(kTransformCount);
    for (auto _ : state)
    {
        size_t count = 0;
        for (int i = 0; i < kTransformCount; ++i)
        {
            if (flags[size_t(i)] & 1)
            {
                flags[size_t(i)] &= ~1u;
                out[count++] = i;
            }
        }
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        std::fill(flags.begin(), flags.end(), 1);
        state.ResumeTiming();
    }
}

// The floor of the gather over roots: a queue of one-slot-store-sized blocks, each with a changed
// word in its header line and one in its record line, both tested and cleared, the block reported.
void ChangeGatherThroughStoresFloor(benchmark::State& state)
{
    std::unique_ptr<FloorStore[]> stores(new FloorStore[kTransformCount]());
    std::vector<FloorStore*> queue;
    for (int i = 0; i < kTransformCount; ++i)
        queue.push_back(&stores[size_t(i)]);
    std::vector<FloorStore*> out(kTransformCount);
    for (auto _ : state)
    {
        size_t count = 0;
        for (FloorStore* store : queue)
        {
            if (store->header[0] != 0.0f && store->rest[0] != 0.0f)
            {
                store->header[0] = 0.0f;
                store->rest[0] = 0.0f;
                out[count++] = store;
            }
        }
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        for (FloorStore* store : queue)
        {
            store->header[0] = 1.0f;
            store->rest[0] = 1.0f;
        }
        state.ResumeTiming();
    }
}

void ChangeGatherDispatch(benchmark::State& state, int shape)
{
    Scene scene(shape, 1);
    TransformAccessList out;
    for (auto _ : state)
    {
        gTransformChangeDispatch->GetAndClearChangedTransforms(scene.systems[0], out);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        for (Transform* t : scene.transforms)
            t->SetLocalPosition(t->GetLocalPosition() + Vector3f(1, 0, 0));
        state.ResumeTiming();
    }
}

// World matrices of every slot top-down against one affine multiply per slot.
void WorldMatricesBaseline(benchmark::State& state)
{
    std::vector<math::affineX> local(kTransformCount, math::AffineIdentity()), world(kTransformCount);
    const math::affineX parent = math::AffineIdentity();
    for (auto _ : state)
    {
        for (int i = 0; i < kTransformCount; ++i)
            world[size_t(i)] = math::Mul(parent, local[size_t(i)]);
        benchmark::DoNotOptimize(world.data());
    }
}

void WorldMatricesHierarchy(benchmark::State& state)
{
    Scene scene(kSmallTrees, 0);
    std::vector<math::affineX> world(128);
    for (auto _ : state)
    {
        for (int i = 0; i < kTransformCount; i += 100)
        {
            const TransformHierarchy& h = *scene.transforms[size_t(i)]->GetTransformAccess().hierarchy;
            if (world.size() < h.capacity)
                world.resize(h.capacity);
            TransformInternal::ComputeAllLocalToWorld(h, world.data());
            benchmark::DoNotOptimize(world.data());
        }
    }
}

// Registered by name so that every variant shares its group's argument-free baseline.
const bool s_Registered = []
{
    benchmark::RegisterBenchmark("SetLocalPosition.Baseline", SetLocalPositionBaseline)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetLocalPosition.ThroughObjectFloor", SetLocalPositionThroughObjectFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetLocalPosition.ThroughHandleFloor", SetLocalPositionThroughHandleFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetLocalPosition.DenseRecordsFloor", SetLocalPositionDenseRecordsFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetLocalPosition.RootsBatched", SetLocalPositionBatched)
        ->Unit(benchmark::kMillisecond);
    const char* shapes[] = {"Roots", "TreesOf100", "WideTree"};
    for (int shape = 0; shape < 3; ++shape)
    {
        for (int systems : {0, 1, 4})
        {
            const std::string name = std::string("SetLocalPosition.") + shapes[shape] + "With" +
                                     std::to_string(systems) + "Systems";
            benchmark::RegisterBenchmark(name.c_str(), SetLocalPositionTransform, shape, systems)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("ChangeGather.Baseline", ChangeGatherBaseline)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ChangeGather.ThroughStoresFloor", ChangeGatherThroughStoresFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ChangeGather.Roots", ChangeGatherDispatch, int(kRoots))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ChangeGather.TreesOf100", ChangeGatherDispatch, int(kSmallTrees))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WorldMatrices.Baseline", WorldMatricesBaseline)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WorldMatrices.TreesOf100", WorldMatricesHierarchy)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
