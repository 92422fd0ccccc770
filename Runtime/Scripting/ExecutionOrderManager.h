#pragma once
// Per native type: the awake-from-load queue its objects wake in and the execution order its
// components run in; per script behaviour the order comes from its script (through a hook the
// behaviour class installs, so this table does not depend on it).
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesFwd.h"

class ExecutionOrderManager
{
public:
    static constexpr int kDefaultAwakeFromLoadQueue = 14;
    // Fills `order` for a script behaviour and returns true; false for any other object.
    using ScriptOrderFunction = bool (*)(Object& object, int& order);

    static ExecutionOrderManager& Get();

    int GetDefaultExecutionOrderFor(const RTTI* type) const;
    int GetCustomAwakeFromLoadQueueFor(const RTTI* type) const;
    // A type outside the registry is refused (and reported).
    void SetDefaultExecutionOrderFor(const RTTI* type, int awakeQueue, int order);

    // A script behaviour's script order; another existing object's type default; 0 for none.
    int GetScriptExecutionOrder(int32_t instanceID) const;
    // The same for an object known to be of `type` (no lookup of its class).
    int GetScriptExecutionOrder(int32_t instanceID, const RTTI* type) const;

    static void SetScriptOrderFunction(ScriptOrderFunction function);
    static ScriptOrderFunction GetScriptOrderFunction();

    // Ascending execution order; the second predicate breaks ties by descending instance identifier.
    static bool SortBehaviourByExecutionOrder(Object* a, Object* b);
    static bool SortBehaviourByExecutionOrderAndReverseInstanceID(Object* a, Object* b);

private:
    struct Entry
    {
        int awakeQueue = kDefaultAwakeFromLoadQueue;
        int order = 0;
    };
    const Entry* Find(const RTTI* type) const;

    std::vector<Entry> m_Entries;
};
