/*
 * Decides in which order objects run and in which queue they wake after loading. Defaults are
 * stored per native type in a vector indexed by the runtime type index, and absent slots read as
 * the standard values. An installed hook is asked first for an object's order, and the type's
 * default applies when it declines. The sort predicates use the same rule.
 */
#include "Runtime/Scripting/ExecutionOrderManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// While this is null, script objects too get the default of their native type.
ExecutionOrderManager::ScriptOrderFunction s_ScriptOrder = nullptr;

int OrderOf(Object& object)
{
    int order = 0;
    if (s_ScriptOrder != nullptr && s_ScriptOrder(object, order))
        return order;
    return ExecutionOrderManager::Get().GetDefaultExecutionOrderFor(object.GetType());
}
} // namespace

ExecutionOrderManager& ExecutionOrderManager::Get()
{
    static NeverDestroyed<ExecutionOrderManager> s_Manager;
    return s_Manager.Get();
}

const ExecutionOrderManager::Entry* ExecutionOrderManager::Find(const RTTI* type) const
{
    if (type == nullptr)
        return nullptr;
    const uint32_t index = type->GetRuntimeTypeIndex();
    // The vector reaches only as far as the highest index set so far, so a registered type may
    // well have no slot.
    return index < m_Entries.size() ? &m_Entries[index] : nullptr;
}

int ExecutionOrderManager::GetDefaultExecutionOrderFor(const RTTI* type) const
{
    const Entry* entry = Find(type);
    return entry != nullptr ? entry->order : 0;
}

int ExecutionOrderManager::GetCustomAwakeFromLoadQueueFor(const RTTI* type) const
{
    const Entry* entry = Find(type);
    return entry != nullptr ? entry->awakeQueue : kDefaultAwakeFromLoadQueue;
}

// Sets both values at once; a caller that wants to change only one must pass the current value of
// the other.
void ExecutionOrderManager::SetDefaultExecutionOrderFor(const RTTI* type, int awakeQueue, int order)
{
    // Indices are assigned when the registry is built; a type without one has no slot.
    if (type == nullptr || type->GetRuntimeTypeIndex() >= RTTI::kMaxRuntimeTypeCount)
    {
        ErrorString(Format("No execution order can be set for the type '%s': it is not registered",
                           type != nullptr ? type->className : "null"));
        return;
    }
    const uint32_t index = type->GetRuntimeTypeIndex();
    // Growing fills the gap with default entries: setting index 5 in an empty table creates slots
    // 0 to 5, and 0 to 4 hold queue 14 and order 0.
    if (m_Entries.size() <= index)
        m_Entries.resize(index + 1);
    m_Entries[index] = Entry{awakeQueue, order};
}

int ExecutionOrderManager::GetScriptExecutionOrder(int32_t instanceID) const
{
    Object* object = nullptr;
    {
        // The lock covers only the lookup from identifier to pointer and is released before the
        // hook is called.
        Mutex::AutoLock lock(gCreateObjectMutex);
        object = Object::IDToPointer(instanceID);
    }
    return object != nullptr ? OrderOf(*object) : 0;
}

int ExecutionOrderManager::GetScriptExecutionOrder(int32_t instanceID, const RTTI* type) const
{
    Object* object = nullptr;
    {
        Mutex::AutoLock lock(gCreateObjectMutex);
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr)
        return 0;
    int order = 0;
    if (s_ScriptOrder != nullptr && s_ScriptOrder(*object, order))
        return order;
    // The default comes from the type passed in, not from the object's own, so the two should
    // agree.
    return GetDefaultExecutionOrderFor(type);
}

void ExecutionOrderManager::SetScriptOrderFunction(ScriptOrderFunction function)
{
    s_ScriptOrder = function;
}

ExecutionOrderManager::ScriptOrderFunction ExecutionOrderManager::GetScriptOrderFunction()
{
    return s_ScriptOrder;
}

bool ExecutionOrderManager::SortBehaviourByExecutionOrder(Object* a, Object* b)
{
    // The strict comparison returns false for equal orders, as standard sorting requires; both
    // pointers must be non-null.
    return OrderOf(*a) < OrderOf(*b);
}

bool ExecutionOrderManager::SortBehaviourByExecutionOrderAndReverseInstanceID(Object* a, Object* b)
{
    const int orderA = OrderOf(*a);
    const int orderB = OrderOf(*b);
    if (orderA != orderB)
        return orderA < orderB;
    // With equal orders, identifier 12 sorts before 7, so distinct objects get a fixed order.
    return a->GetInstanceID() > b->GetInstanceID();
}
