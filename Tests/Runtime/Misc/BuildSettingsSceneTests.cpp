/*
 * Checks how a scene is found in the build settings by name or path, and how asset paths and
 * display paths are converted into each other. The fixture builds a fresh settings object with two
 * scenes for each lookup test and destroys it afterwards. The conversion test uses free functions
 * and needs no object.
 */
#include "Runtime/Misc/BuildSettings.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
class SceneLookup : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        m_Build = CreateObjectFromCode<BuildSettings>(kAwakeDefault);
        // The position in this list is the index that the lookups return: Main is 0 and Other is
        // 1.
        m_Build->SetScenes({"Assets/Scenes/Main.zelta", "Assets/Other.zelta"});
    }
    void TearDown() override { DestroySingleObject(m_Build); }

    BuildSettings* m_Build = nullptr;
};

TEST_F(SceneLookup, ByNamePathAndDisplayPath)
{
    // Case is ignored, and a scene answers to its bare name, its display path or its full path.
    // Partial names do not match, and neither does a file name with its extension but without its
    // folder.
    const std::pair<const char*, int> cases[] = {
        {"main", 0},  {"MAIN", 0}, {"Scenes/Main", 0}, {"assets/other.zelta", 1},
        {"Other", 1}, {"Mai", -1}, {"Main.zelta", -1}, {"Scenes/Mai", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Build->GetSceneIndex(c.first), c.second) << c.first;
    // The path name is built from the index, not taken from the asset path.
    EXPECT_EQ(m_Build->GetScenePathName(1), "level1");
    EXPECT_EQ(m_Build->GetScenePathName(2), "");
    EXPECT_EQ(m_Build->GetScenePathName("other"), "level1");
    EXPECT_EQ(m_Build->GetSceneName(-1), "");
    EXPECT_EQ(m_Build->GetSceneName(0), "Main");
    EXPECT_EQ(m_Build->GetNumScenesInBuildSettings(), 2);
}

TEST_F(SceneLookup, CheckedLookupLogsAMissingLevel)
{
    LogCapture log;
    EXPECT_EQ(m_Build->GetSceneIndexChecked("Missing"), -1);
    EXPECT_TRUE(log.Contains("Level Missing couldn't be found because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build "
                             "Settings..."));
    // A second capture keeps the successful lookup apart from the message logged above.
    LogCapture quiet;
    EXPECT_EQ(m_Build->GetSceneIndexChecked("main"), 0);
    EXPECT_EQ(quiet.Text(), "");
}

TEST(ScenePaths, DisplayPathConversions)
{
    const std::pair<const char*, const char*> toDisplay[] = {
        {"Assets/Scenes/Main.zelta", "Scenes/Main"},
        {"assets/X.zelta", "X"},
        {"Other/Scene.zelta", "Other/Scene"},
        // Only a whole first component counts as the prefix.
        {"AssetsMore/Scene.zelta", "AssetsMore/Scene"},
    };
    for (const auto& c : toDisplay)
        EXPECT_EQ(ConvertScenePathToDisplayScenePath(c.first), c.second) << c.first;
    // Just the missing parts are added, and both are recognised in either case, so
    // "Assets/X.ZELTA" comes back unchanged.
    const std::pair<const char*, const char*> toPath[] = {
        {"Scenes/Main", "Assets/Scenes/Main.zelta"},
        {"Assets/X.ZELTA", "Assets/X.ZELTA"},
        {"assets/Y", "assets/Y.zelta"},
    };
    for (const auto& c : toPath)
        EXPECT_EQ(ConvertDisplayScenePathToScenePath(c.first), c.second) << c.first;
}
} // namespace
