#pragma once
// The per-phase lists of behaviours the player loop calls: Update, FixedUpdate and LateUpdate. Each
// execution order has a live list and a pending one; behaviours added during a pass wait on the
// pending list until the next pass, and within one order they run in the order they were added.
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/IntrusiveList.h"

class BaseBehaviourManager
{
public:
    using Node = ListNode<Behaviour>;

    virtual ~BaseBehaviourManager();

    void AddBehaviour(Node& node, int executionOrder);
    static void RemoveBehaviour(Node& node) { node.RemoveFromList(); }
    // Appends every pending list to the end of its live list.
    void IntegrateLists();
    // Integrates, then calls each live behaviour in ascending execution order.
    void Update();
    // Behaviours on the live and pending lists.
    size_t GetBehaviourCount() const;
    // Drops the lists of execution orders no behaviour uses any more (engine clean-up).
    void ReleaseEmptyLists();

protected:
    virtual void CallBehaviour(Behaviour& behaviour) = 0;

private:
    struct Lists
    {
        List<Behaviour> live;
        List<Behaviour> pending;
    };
    using Buckets =
        std::map<int, Lists, std::less<int>, stl_allocator<std::pair<const int, Lists>, kMemScriptManagerId>>;
    Buckets m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
protected:
    void CallBehaviour(Behaviour& behaviour) override { behaviour.Update(); }
};

class FixedBehaviourManager : public BaseBehaviourManager
{
protected:
    void CallBehaviour(Behaviour& behaviour) override { behaviour.FixedUpdate(); }
};

class LateBehaviourManager : public BaseBehaviourManager
{
protected:
    void CallBehaviour(Behaviour& behaviour) override { behaviour.LateUpdate(); }
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
