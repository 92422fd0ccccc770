/*
 * Checks the table that holds one manager per slot: the type each slot gets from its class name,
 * the refusal of indices outside the table, and the life of the tag manager in its slot. The
 * fixture remembers which tag manager existed before a test and destroys a different one found
 * afterwards, so tests may replace or create it freely.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
class ManagerTable : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        ManagerContextInitializeClasses();
        // Read straight from the table, because GetTagManager would create a manager and hide that
        // there was none.
        m_TagManagerBefore = GetManagerFromContext(ManagerContext::kTagManager);
    }
    // GetTagManager() makes the manager on first use; one made here goes again.
    void TearDown() override
    {
        Object* now = GetManagerFromContext(ManagerContext::kTagManager);
        if (now != nullptr && now != m_TagManagerBefore)
            DestroySingleObject(now);
    }
    Object* m_TagManagerBefore = nullptr;
};

TEST_F(ManagerTable, SlotTypesComeFromTheRegisteredClassNames)
{
    struct Slot
    {
        int index;
        const char* name;
        bool registered;
    };
    // A slot can have a name without a registered class. ZeltaAdsManager is such a case, and its
    // type must be null.
    for (const Slot& slot :
         {Slot{ManagerContext::kPlayerSettings, "PlayerSettings", true},
          {ManagerContext::kTagManager, "TagManager", true},
          {ManagerContext::kDelayedCallManager, "DelayedCallManager", true},
          {ManagerContext::kZeltaAdsManager, "ZeltaAdsManager", false},
          {ManagerContext::kRuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager", true},
          {ManagerContext::kNavMeshSettings, "NavMeshSettings", true}})
    {
        EXPECT_STREQ(ManagerContext::GetManagerClassName(slot.index), slot.name);
        const RTTI* type = GetManagerContext().GetManagerType(slot.index);
        if (slot.registered)
        {
            // A missing type ends the test before its name is read.
            ASSERT_NE(type, nullptr) << slot.name;
            EXPECT_STREQ(type->GetName(), slot.name);
        }
        else
            EXPECT_EQ(type, nullptr) << slot.name;
    }
}

// Fault: an index from outside the table was used unchecked.
TEST_F(ManagerTable, IndicesOutsideTheTableAreRefused)
{
    LogCapture log;
    for (int index : {-1, static_cast<int>(ManagerContext::kManagerCount), 1000})
    {
        // The manager passed in is a real one, so the index alone is the reason for the refusal.
        SetManagerPtrInContext(index, &GetTagManager());
        EXPECT_EQ(GetManagerFromContext(index), nullptr) << index;
        EXPECT_EQ(GetGameManagerIfExists(index), nullptr) << index;
    }
    // Three indices with three calls each give 9 messages. The count itself is tested as an index
    // because it is the first one past the end.
    EXPECT_EQ(log.Count("is outside the manager table"), 9u);
}

// The tag manager is reached through its slot; a destroyed manager leaves the table instead of
// being handed out after it was freed.
TEST_F(ManagerTable, TagManagerLivesInItsSlotAndLeavesItWhenDestroyed)
{
    TagManager& first = GetTagManager();
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTagManager), &first);
    EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kTagManager), &first);
    EXPECT_EQ(&GetTagManager(), &first);

    TagManager* loaded = CreateObjectFromCode<TagManager>(kAwakeDefault);
    // Replacing the slot's content does not destroy the earlier manager, so the test does that
    // itself below.
    SetManagerPtrInContext(ManagerContext::kTagManager, loaded);
    EXPECT_EQ(&GetTagManager(), loaded);
    // The slot already holds the other manager, so destroying this one must not empty it.
    DestroySingleObject(&first);
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTagManager), loaded);
    DestroySingleObject(loaded);
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTagManager), nullptr);
    // With the slot empty, the next use creates a new manager that already knows its built-in
    // tags.
    EXPECT_EQ(GetTagManager().StringToTag("MainCamera"), 5);
}
} // namespace
