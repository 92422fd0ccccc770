/*
 * Sorts loaded objects into wake-up groups and then calls their AwakeFromLoad group by group. Add
 * picks the group from the object's type, asking the installed override first and the rule table
 * second, and stores the object together with its instance identifier. The two public wake-up
 * methods differ in how they sort and in whether they check consistency, but both look each object
 * up again by identifier before waking it. Neither empties the groups, so a caller that reuses the
 * queue has to clear it first. The override and the execution order function are static and
 * therefore shared by all queues.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"

namespace
{
AwakeFromLoadQueue::QueueIndexOverride s_QueueIndexOverride = nullptr;
AwakeFromLoadQueue::ExecutionOrderFunction s_ExecutionOrder = nullptr;

struct GroupRule
{
    const RTTI* type;
    // An exact row matches this one type; the other rows also match every class derived from it. A
    // class derived from an exact row's type moves on to the later rows, so a subclass of Animator
    // ends in the component group if it derives from Component.
    bool exact;
    int group;
};

// Tested in this order, so that a derived class takes the first row that matches: script
// behaviours are components, colliders are behaviours, and so on.
const GroupRule* GetGroupRules(size_t& count)
{
    static const GroupRule kRules[] = {
        {&ZeltaTypes::Transform, false, AwakeFromLoadQueue::kTransformQueue},
        {&ZeltaTypes::VudoRuvoviroz, true, AwakeFromLoadQueue::kScriptBehaviourQueue},
        {&ZeltaTypes::GameObject, true, AwakeFromLoadQueue::kGameObjectQueue},
        {&ZeltaTypes::TerrainData, true, AwakeFromLoadQueue::kTerrainsQueue},
        {&ZeltaTypes::Animator, true, AwakeFromLoadQueue::kAnimatorQueue},
        {&ZeltaTypes::Rigidbody, true, AwakeFromLoadQueue::kRigidbodyQueue},
        {&ZeltaTypes::Rigidbody2D, true, AwakeFromLoadQueue::kRigidbodyQueue},
        {&ZeltaTypes::Collider2D, false, AwakeFromLoadQueue::kCollider2DQueue},
        {&ZeltaTypes::Canvas, true, AwakeFromLoadQueue::kCanvasQueue},
        {&ZeltaTypes::Component, false, AwakeFromLoadQueue::kComponentQueue},
        {&ZeltaTypes::GameManager, false, AwakeFromLoadQueue::kManagersQueue},
        {&ZeltaTypes::Material, true, AwakeFromLoadQueue::kMaterialQueue},
        {&ZeltaTypes::Shader, true, AwakeFromLoadQueue::kShaderQueue},
        {&ZeltaTypes::Texture, false, AwakeFromLoadQueue::kTextureQueue},
    };
    count = sizeof(kRules) / sizeof(kRules[0]);
    return kRules;
}
} // namespace

void AwakeFromLoadQueue::SetQueueIndexOverride(QueueIndexOverride function)
{
    s_QueueIndexOverride = function;
}

void AwakeFromLoadQueue::SetExecutionOrderFunction(ExecutionOrderFunction function)
{
    s_ExecutionOrder = function;
}

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
{
    for (dynamic_array<Item>& queue : m_Queues)
        queue = dynamic_array<Item>(label);
}

int AwakeFromLoadQueue::DetermineQueueIndex(const RTTI* type)
{
    if (s_QueueIndexOverride != nullptr)
    {
        const int group = s_QueueIndexOverride(type);
        // A result outside 0 to 13, such as -1, is no decision and falls through to the table.
        if (group >= 0 && group < kMaxQueues)
            return group;
    }
    size_t count = 0;
    const GroupRule* rules = GetGroupRules(count);
    for (size_t i = 0; i < count; ++i)
    {
        // A null type matches no row and IsDerivedFrom is not called on it, so it ends in the
        // asset group like any type without a row.
        const bool matches =
            rules[i].exact ? type == rules[i].type : type != nullptr && type->IsDerivedFrom(rules[i].type);
        if (matches)
            return rules[i].group;
    }
    return kAssetQueue;
}

void AwakeFromLoadQueue::Reserve(size_t size)
{
    // Each group gets the full size, because the split between groups is not known here:
    // Reserve(100) asks for room for 1400 items.
    for (dynamic_array<Item>& queue : m_Queues)
        queue.reserve(size);
}

// Both pointer and identifier are kept: the identifier finds the object again at wake-up, and the
// pointer shows whether it is still the same one. Duplicates are not filtered, so an object added
// twice is also woken twice.
void AwakeFromLoadQueue::Add(Object& object, const TypeTree* typeTree, bool safeLoaded)
{
    Item item;
    item.object = &object;
    item.instanceID = object.GetInstanceID();
    item.type = object.GetType();
    item.typeTree = typeTree;
    item.safeLoaded = safeLoaded;
    m_Queues[DetermineQueueIndex(item.type)].push_back(item);
}

bool AwakeFromLoadQueue::IsInQueue(const Object& object) const
{
    // Only the group the type maps to now is searched, so the answer relies on the override still
    // giving the group it gave when the object was added.
    const dynamic_array<Item>& queue = m_Queues[DetermineQueueIndex(object.GetType())];
    return std::any_of(queue.begin(), queue.end(), [&](const Item& item) { return item.object == &object; });
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    return Size() == 0;
}

size_t AwakeFromLoadQueue::Size() const
{
    size_t size = 0;
    for (const dynamic_array<Item>& queue : m_Queues)
        size += queue.size();
    return size;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    // The lock is held once across all groups, so the whole batch is registered in one go.
    LockObjectCreation();
    for (dynamic_array<Item>& queue : m_Queues)
    {
        for (Item& item : queue)
            Object::RegisterInstanceIDNoLock(item.object);
    }
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::SortByInstanceID(dynamic_array<Item>& queue)
{
    std::sort(queue.begin(), queue.end(),
              [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
}

void AwakeFromLoadQueue::Awake(dynamic_array<Item>& queue, AwakeFromLoadMode mode)
{
    for (const Item& item : queue)
    {
        // An earlier wake-up may have destroyed the object (a script destroying its siblings).
        Object* object = Object::IDToPointer(item.instanceID);
        // The identifier may by now belong to another object, so the pointers must match too. The
        // stored pointer is only compared, not followed, which is valid even if its object is
        // gone.
        if (object != nullptr && object == item.object)
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::CheckConsistency(dynamic_array<Item>& queue)
{
    for (const Item& item : queue)
    {
        Object* object = Object::IDToPointer(item.instanceID);
        if (object != nullptr && object == item.object)
            object->CheckConsistency();
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode)
{
    for (int group = 0; group < kMaxQueues; ++group)
    {
        SortByInstanceID(m_Queues[group]);
        if (group == kGameObjectQueue)
        {
            // The old restriction is put back right after this group, so later groups wake under
            // whatever the caller had in force.
            const int previous = SetExecutionRestrictions(kLoadingWakeInProgress);
            Awake(m_Queues[group], mode);
            SetExecutionRestrictions(previous);
        }
        else
        {
            Awake(m_Queues[group], mode);
        }
    }
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency)
{
    // Sorted before anything wakes: a wake-up may destroy a behaviour, and the order is asked of
    // the object itself.
    ExecutionOrderFunction order = s_ExecutionOrder;
    std::sort(m_Queues[kScriptBehaviourQueue].begin(), m_Queues[kScriptBehaviourQueue].end(),
              [order](const Item& a, const Item& b)
              {
                  // The function must give the same answer for an object throughout the sort,
                  // since std::sort needs a consistent ordering. Identifiers 8, 12 and 5 with
                  // orders 0, 0 and -10 come out as 5, 12, 8.
                  const int orderA = order != nullptr ? order(*a.object) : 0;
                  const int orderB = order != nullptr ? order(*b.object) : 0;
                  if (orderA != orderB)
                      return orderA < orderB;
                  return a.instanceID > b.instanceID;
              });
    if (checkConsistency)
    {
        // These two groups are checked before anything wakes; the remaining groups are checked
        // just before their own wake-up, when the groups ahead of them are already awake.
        CheckConsistency(m_Queues[kGameObjectQueue]);
        CheckConsistency(m_Queues[kTransformQueue]);
    }
    for (int group = 0; group < kMaxQueues; ++group)
    {
        if (checkConsistency && group != kGameObjectQueue && group != kTransformQueue)
            CheckConsistency(m_Queues[group]);
        Awake(m_Queues[group], mode);
    }
}

void AwakeFromLoadQueue::ExtractAllObjects(dynamic_array<int32_t>& out) const
{
    // Appends to the output without clearing it, in group order and, within a group, in its
    // current order, which a wake-up may have changed by sorting.
    for (const dynamic_array<Item>& queue : m_Queues)
    {
        for (const Item& item : queue)
            out.push_back(item.instanceID);
    }
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<Item>& queue : m_Queues)
        queue.clear();
}

void AwakeFromLoadQueue::ClearQueue(int group)
{
    if (group >= 0 && group < kMaxQueues)
        m_Queues[group].clear();
}
