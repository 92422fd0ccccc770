/*
 * Checks the orders the manager gives to native types and to script objects, and how its
 * comparators sort a mixed list. Script orders come from an installable function, here one that
 * parses the order out of a component's tag; an object which that function declines gets its
 * type's default instead. Manager and function are shared state, so the test sets both at the
 * start and puts both back before it ends.
 */
#include "Runtime/Scripting/ExecutionOrderManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// Script behaviours stand in as the recording components, whose tag holds their script order.
bool TaggedOrder(Object& object, int& order)
{
    // Returning false tells the manager that the object has no script order, which is how the
    // plain asset below ends up with its type's -20.
    if (!object.IsDerivedFrom(&RecordingComponent::s_Type))
        return false;
    // std::stoi throws on text that is not a number, so a component needs its tag set before the
    // manager asks for its order.
    order = std::stoi(static_cast<RecordingComponent&>(object).m_Tag);
    return true;
}

TEST(ExecutionOrderManager, TypeDefaultsScriptOrdersAndTies)
{
    EnsureObjectModelForTests();
    ExecutionOrderManager& manager = ExecutionOrderManager::Get();
    EXPECT_EQ(manager.GetCustomAwakeFromLoadQueueFor(&TestObject::s_Type), 14);
    EXPECT_EQ(manager.GetDefaultExecutionOrderFor(&TestObject::s_Type), 0);
    manager.SetDefaultExecutionOrderFor(&TestObject::s_Type, 3, -20);
    EXPECT_EQ(manager.GetCustomAwakeFromLoadQueueFor(&TestObject::s_Type), 3);
    EXPECT_EQ(manager.GetDefaultExecutionOrderFor(&TestObject::s_Type), -20);
    EXPECT_EQ(manager.GetDefaultExecutionOrderFor(nullptr), 0);

    // The script behaviour class installs its own function; it is put back at the end.
    struct RestoreOrderFunction
    {
        // Restoring from a destructor also covers the ASSERT below, which leaves the test early
        // when it fails.
        ExecutionOrderManager::ScriptOrderFunction function;
        ~RestoreOrderFunction() { ExecutionOrderManager::SetScriptOrderFunction(function); }
    } restore{ExecutionOrderManager::GetScriptOrderFunction()};
    ExecutionOrderManager::SetScriptOrderFunction(TaggedOrder);
    TestObject* asset = CreateObjectFromCode<TestObject>();
    std::vector<RecordingComponent*> scripts;
    for (const char* order : {"5", "-1", "5", "0"})
    {
        scripts.push_back(CreateObjectFromCode<RecordingComponent>());
        scripts.back()->m_Tag = order;
    }
    EXPECT_EQ(manager.GetScriptExecutionOrder(scripts[0]->GetInstanceID()), 5);
    EXPECT_EQ(manager.GetScriptExecutionOrder(asset->GetInstanceID()), -20) << "its type's default";
    EXPECT_EQ(manager.GetScriptExecutionOrder(asset->GetInstanceID(), &TestObject::s_Type), -20);
    EXPECT_EQ(manager.GetScriptExecutionOrder(987654), 0) << "a missing object";

    std::vector<Object*> sorted = {scripts[0], scripts[1], asset, scripts[2], scripts[3]};
    std::stable_sort(sorted.begin(), sorted.end(),
                     ExecutionOrderManager::SortBehaviourByExecutionOrderAndReverseInstanceID);
    // -20, -1, 0, then the two of order 5 with the higher identifier first (objects made by code get
    // ever lower identifiers, so the earlier one).
    ASSERT_GT(scripts[0]->GetInstanceID(), scripts[2]->GetInstanceID());
    const std::vector<Object*> expected = {asset, scripts[1], scripts[3], scripts[0], scripts[2]};
    EXPECT_EQ(sorted, expected);
    EXPECT_TRUE(ExecutionOrderManager::SortBehaviourByExecutionOrder(scripts[1], scripts[0]));
    // Both have order 5, so neither goes before the other; this comparator leaves ties open where
    // the sorting one goes on to the identifiers.
    EXPECT_FALSE(ExecutionOrderManager::SortBehaviourByExecutionOrder(scripts[0], scripts[2]));

    ExecutionOrderManager::SetScriptOrderFunction(nullptr);
    // Queue 14 and order 0 are the values read at the start of the test.
    manager.SetDefaultExecutionOrderFor(&TestObject::s_Type, 14, 0);
    for (RecordingComponent* script : scripts)
        DestroySingleObject(script);
    DestroySingleObject(asset);
}
} // namespace
