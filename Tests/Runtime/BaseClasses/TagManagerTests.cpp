/*
 * Checks how the tag manager maps names to numbers and back for tags, layers and sorting layers,
 * first with the built-in entries and then after a load from an in-memory reader. Every test works
 * on its own manager, created in set-up and destroyed in teardown, so names registered by one test
 * do not reach the next.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"

#include <gtest/gtest.h>

#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// Hands fixed values to a reading transfer, as a file would.
struct FakeReader
{
    TagManager::StringList tags;
    TagManager::StringList layers;
    TagManager::SortingLayerList sortingLayers;

    bool IsReading() const { return true; }
    void Transfer(TagManager::StringList& value, const char* name)
    {
        // Tags and layers share one list type, so the name alone tells them apart; any name other
        // than "tags" gets the layers.
        value = ZeltaStr(name) == "tags" ? tags : layers;
    }
    void Transfer(TagManager::SortingLayerList& value, const char*) { value = sortingLayers; }
};

class Tags : public testing::Test
{
protected:
    void SetUp() override
    {
        // The type records must be registered before an object can be created from them.
        EnsureObjectModelForTests();
        m_Manager = CreateObjectFromCode<TagManager>(kAwakeDefault);
    }
    void TearDown() override { DestroySingleObject(m_Manager); }
    TagManager* m_Manager = nullptr;
};

TEST_F(Tags, DefaultTagsAndLayers)
{
    EXPECT_EQ(m_Manager->StringToTag("Untagged"), 0);
    EXPECT_EQ(m_Manager->StringToTag("MainCamera"), 5);
    EXPECT_EQ(m_Manager->StringToTag("Nope"), -1);
    // An unknown name gives -1, while a number without a name gives an empty string.
    EXPECT_EQ(m_Manager->TagToString(4), "");
    EXPECT_EQ(m_Manager->TagToString(7), "GameController");
    EXPECT_EQ(m_Manager->StringToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(m_Manager->LayerToString(5), "UI");
    EXPECT_EQ(m_Manager->LayerToString(3), "");
    LogCapture log;
    // Fault mended: negative indices were not bounds-checked.
    EXPECT_EQ(m_Manager->LayerToString(32), "");
    EXPECT_EQ(m_Manager->LayerToString(-1), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 2u);
    EXPECT_EQ(m_Manager->GetSortingLayerCount(), 1);
}

TEST_F(Tags, DuplicateRegistrationsWarnAndKeepTheFirst)
{
    LogCapture log;
    // The two clashes differ: "Player" is a taken name, already at 6, while layer 4 is a taken
    // number, already "Water". Both warnings quote the name being registered.
    m_Manager->RegisterTag(9, "Player");
    m_Manager->RegisterLayer(4, "Lava");
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Player already registered"));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask for name: Lava already registered"));
    EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
    EXPECT_EQ(m_Manager->LayerToString(4), "Water");
}

TEST_F(Tags, LoadingUserTagsLayersAndSortingLayers)
{
    FakeReader reader;
    reader.tags = {"Enemy", "Boss"};
    reader.layers.assign(32, "");
    // Layer 0 is built in and must keep its name after the load, while 8 is free for the user.
    reader.layers[0] = "Hacked";
    reader.layers[8] = "Ground";
    // A sorting layer's value is its distance from Default, here at index 1: A is -1, Default 0
    // and B 1. Value 2 would be index 3, past the end, and gives Default's identifier 0; value -5
    // gives the first index.
    reader.sortingLayers = {{"A", 5}, {"Default", 0}, {"B", 7}};
    m_Manager->Transfer(reader);
    EXPECT_EQ(m_Manager->StringToTag("Enemy"), 20000);
    EXPECT_EQ(m_Manager->TagToString(20001), "Boss");
    EXPECT_EQ(m_Manager->GetTags(), (TagManager::StringList{"Enemy", "Boss"}));
    EXPECT_EQ(m_Manager->LayerToString(0), "Default");
    EXPECT_EQ(m_Manager->LayerToString(8), "Ground");
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(5), -1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(7), 1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(99), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromValue(-1), 5u);
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromValue(2), 0u);
    EXPECT_EQ(m_Manager->GetSortingLayerIndexFromValue(-5), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromName("B"), 1);
    EXPECT_TRUE(m_Manager->IsSortingLayerUniqueIDValid(7));
    EXPECT_FALSE(m_Manager->IsSortingLayerUniqueIDValid(8));

    // A list without Default gets one put in front, hence two layers. Loading the same tags again
    // must replace them, so Enemy stays 20000.
    reader.sortingLayers = {{"A", 5}};
    m_Manager->Transfer(reader);
    ASSERT_EQ(m_Manager->GetSortingLayerCount(), 2);
    EXPECT_EQ(m_Manager->GetSortingLayerName(0), "Default");
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(m_Manager->StringToTag("Enemy"), 20000);
}
} // namespace
