/*
 * Runs behaviours from lists keyed by execution order. AddBehaviour only fills pending lists;
 * Update merges them into the live ones, then walks the map in key order and hands each behaviour
 * to the subclass's CallBehaviour.
 */
#include "Runtime/Mono/BehaviourManager.h"

#include "Runtime/Utilities/NeverDestroyed.h"

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(Node& node, int executionOrder)
{
    m_Lists[executionOrder].pending.PushBack(node);
}

// Must not be called during an Update pass: a live list can look empty while the walk still refers
// to it and holds its remaining nodes.
void BaseBehaviourManager::ReleaseEmptyLists()
{
    for (auto bucket = m_Lists.begin(); bucket != m_Lists.end();)
    {
        if (bucket->second.live.IsEmpty() && bucket->second.pending.IsEmpty())
            bucket = m_Lists.erase(bucket);
        else
            ++bucket;
    }
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& bucket : m_Lists)
        bucket.second.live.Append(bucket.second.pending);
}

void BaseBehaviourManager::Update()
{
    IntegrateLists();
    // A call may add a bucket for a new order; map iterators survive that, and its live list stays
    // empty until the next pass.
    for (auto& bucket : m_Lists)
    {
        SafeIterator<Behaviour> walk(bucket.second.live);
        while (Behaviour* behaviour = walk.Next())
            CallBehaviour(*behaviour);
    }
}

size_t BaseBehaviourManager::GetBehaviourCount() const
{
    size_t count = 0;
    for (const auto& bucket : m_Lists)
        count += bucket.second.live.Count() + bucket.second.pending.Count();
    return count;
}

BehaviourManager& GetBehaviourManager()
{
    static NeverDestroyed<BehaviourManager> s_Manager;
    return s_Manager.Get();
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    static NeverDestroyed<FixedBehaviourManager> s_Manager;
    return s_Manager.Get();
}

LateBehaviourManager& GetLateBehaviourManager()
{
    static NeverDestroyed<LateBehaviourManager> s_Manager;
    return s_Manager.Get();
}
