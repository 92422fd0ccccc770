#pragma once
// Objects read from files, waiting for their AwakeFromLoad. They are woken in fourteen groups in a
// fixed order (managers first, game objects before their components, script behaviours last), so
// that every object finds what it depends on already awake.
#include <cstdint>

#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Containers/dynamic_array.h"

class TypeTree;

class AwakeFromLoadQueue
{
public:
    static constexpr int kMaxQueues = 14;
    enum Group
    {
        kManagersQueue = 0,
        kGameObjectQueue = 1,
        kTransformQueue = 2,
        kTextureQueue = 3,
        kShaderQueue = 4,
        kMaterialQueue = 5,
        kTerrainsQueue = 6,
        kAssetQueue = 7,
        kCanvasQueue = 8,
        kRigidbodyQueue = 9,
        kCollider2DQueue = 10,
        kComponentQueue = 11,
        kAnimatorQueue = 12,
        kScriptBehaviourQueue = 13,
    };

    struct Item
    {
        Object* object = nullptr;
        int32_t instanceID = 0;
        const RTTI* type = nullptr;
        const TypeTree* typeTree = nullptr;
        bool safeLoaded = false;
    };

    // The scripting layer may give a class its own group (-1 leaves it to the table) and orders
    // script behaviours by execution order.
    using QueueIndexOverride = int (*)(const RTTI* type);
    using ExecutionOrderFunction = int (*)(Object& object);
    static void SetQueueIndexOverride(QueueIndexOverride function);
    static void SetExecutionOrderFunction(ExecutionOrderFunction function);

    explicit AwakeFromLoadQueue(MemLabelId label);

    static int DetermineQueueIndex(const RTTI* type);

    void Reserve(size_t size);
    void Add(Object& object, const TypeTree* typeTree = nullptr, bool safeLoaded = false);
    bool IsInQueue(const Object& object) const;
    bool IsEmpty() const;
    size_t Size() const;
    const dynamic_array<Item>& GetQueue(int group) const { return m_Queues[group]; }

    // Enters every queued object in the identifier map, under the creation lock.
    void RegisterObjectInstanceIDs();
    // The persistent manager's wake-up: each group sorted by ascending instance identifier; objects
    // destroyed meanwhile are skipped. Game objects wake under the loading-wake restriction.
    void PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode = static_cast<AwakeFromLoadMode>(3));
    // For callers that build their own queue: consistency checks, then groups in order with script
    // behaviours sorted by execution order (ties: higher instance identifier first).
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);

    void ExtractAllObjects(dynamic_array<int32_t>& out) const;
    void Clear();
    void ClearQueue(int group);

private:
    static void SortByInstanceID(dynamic_array<Item>& queue);
    static void CheckConsistency(dynamic_array<Item>& queue);
    static void Awake(dynamic_array<Item>& queue, AwakeFromLoadMode mode);

    dynamic_array<Item> m_Queues[kMaxQueues];
};
