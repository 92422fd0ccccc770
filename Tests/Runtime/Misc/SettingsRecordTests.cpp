// The settings records against the layout tables: defaults, a global managers file written by the
// engine's writer and read back, with and without type trees, and the keys of older tools.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GraphicsSettings.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Misc/EngineStateGuards.h"
#include "Tests/Runtime/Misc/SettingsFileFixture.h"
#include "Tests/Runtime/Misc/SettingsRecordBytes.h"

namespace
{
// Global managers file identifiers: manager slot + 1.
constexpr int64_t kPlayerSettingsFileID = 1;
constexpr int64_t kGraphicsSettingsFileID = 7;
constexpr int64_t kTimeManagerFileID = 8;
constexpr int64_t kBuildSettingsFileID = 11;
constexpr int64_t kQualitySettingsFileID = 12;

// These values serve both directions: TestObjects turns them into record bytes, and
// ExpectTestValues compares the loaded object's bytes with a second call of this function. The
// getter checks there repeat the literals by hand, so a value changed here has to be changed there
// too.
PlayerSettingsValues TestPlayerValues()
{
    PlayerSettingsValues v;
    // No getter check covers the two guid words, so the whole-record byte comparison is what
    // notices them being lost or swapped.
    v.guid[0] = 0xDEADBEEF;
    v.guid[3] = 7;
    v.orientation = 3;
    v.company = "Zelta Test Company";
    v.product = "Twelve";
    v.showSplash = false;
    v.splashOpacity = 0.25f;
    v.width = 1920;
    v.height = 1080;
    v.colorSpace = 1;
    v.mobileMT = true;
    // Six entries, one per log type index. The getter checks sample index 1, which holds 2, and
    // index 5, which holds 1.
    v.stackTraces = {0, 2, 1, 0, 2, 1};
    v.autorotate[1] = false;
    v.runInBackground = true;
    v.submitAnalytics = false;
    v.gpuSkinning = true;
    v.macFullscreenMode = 3;
    v.aspect16x9 = false;
    v.bundleIdentifier = "com.zelta.twelve";
    v.bundleVersion = "2.5.1";
    v.cloudProjectId = "cloud-42";
    v.cloudEnabled = true;
    return v;
}

BuildSettingsValues TestBuildValues()
{
    BuildSettingsValues v;
    // Full asset paths go into the record, while GetSceneName(0) is expected to give "Main",
    // without folder and extension.
    v.scenes = {"Assets/Scenes/Main.zelta", "Assets/Other.zelta"};
    v.plugins = {"libplugin.so"};
    // The soft shadow flag keeps its default of true, so a reader that mixed up the two
    // neighbouring shadow flags would fail the getter checks.
    v.hasShadows = false;
    v.usesOnMouseEvents = false;
    v.version = "5.5.5f1";
    v.authToken = "token";
    // Transform, and an identifier no class has.
    v.classHashes = {{kClassTransform, 0x10}, {99999, 0x40}};
    v.graphicsAPIs = {8, 11};
    return v;
}

// Builds the record bytes and checks what comes back, so each test decides just how the file is
// written and which type trees it carries.
class SettingsRecordTest : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // A quality level stored by an earlier run could change the current one, and the checks
        // expect index 5 and the default bytes.
        PlayerPrefs::DeleteKey(QualitySettings::kPreferenceKey);
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
    // loading of player settings that bring stack trace types of their own.
    StackTraceTypesGuard m_StackTraceTypes;

    // Builds fresh bytes on each call, so two calls give equal objects and no test can alter
    // another's input. File identifiers ascend, and the four time values are fixed step, maximum
    // step, time scale and maximum particle step.
    std::vector<RawObject> TestObjects() const
    {
        return {
            {kPlayerSettingsFileID, kClassPlayerSettings, PlayerSettingsBytes(TestPlayerValues())},
            {kGraphicsSettingsFileID, kClassGraphicsSettings, DefaultGraphicsSettingsBytes()},
            {kTimeManagerFileID, kClassTimeManager, TimeManagerBytes(0.01f, 0.25f, 2.0f, 0.05f)},
            {kBuildSettingsFileID, kClassBuildSettings, BuildSettingsBytes(TestBuildValues())},
            {kQualitySettingsFileID, kClassQualitySettings, DefaultQualitySettingsBytes()},
        };
    }

    // Every record of `name` read back as the test wrote it, field for field.
    void ExpectTestValues(const std::string& name)
    {
        // An ASSERT in this helper leaves the helper alone, not the test that called it, so
        // callers make it their last step. Getters are checked first because they name the wrong
        // field, then the bytes of the whole record.
        PlayerSettings* player = Load<PlayerSettings>(name, kPlayerSettingsFileID);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetCompanyName(), "Zelta Test Company");
        EXPECT_EQ(player->GetProductName(), "Twelve");
        EXPECT_EQ(player->GetDefaultScreenOrientation(), 3);
        EXPECT_FALSE(player->GetShowZeltaSplashScreen());
        EXPECT_FLOAT_EQ(player->GetSplashScreenOverlayOpacity(), 0.25f);
        EXPECT_EQ(player->GetDefaultScreenWidth(), 1920);
        EXPECT_EQ(player->GetDefaultScreenHeight(), 1080);
        EXPECT_EQ(player->GetColorSpace(), 1);
        EXPECT_TRUE(player->GetMTRenderingRuntime());
        EXPECT_EQ(player->GetStackTraceType(1), 2);
        EXPECT_EQ(player->GetStackTraceType(5), 1);
        EXPECT_FALSE(player->GetAutoRotationAllowed(1));
        EXPECT_TRUE(player->GetAutoRotationAllowed(2));
        EXPECT_TRUE(player->GetRunInBackground());
        EXPECT_FALSE(player->GetSubmitAnalytics());
        EXPECT_TRUE(player->GetGPUSkinning());
        EXPECT_EQ(player->GetMacFullscreenMode(), 3);
        EXPECT_FALSE(player->GetSupportedAspectRatios().m_16x9);
        EXPECT_EQ(player->GetBundleIdentifier(), "com.zelta.twelve");
        EXPECT_EQ(player->GetBundleVersion(), "2.5.1");
        EXPECT_EQ(player->GetCloudProjectId(), "cloud-42");
        // Writing the object out again catches what the getters above don't touch: a field that
        // was skipped, reordered or altered on load changes these bytes.
        EXPECT_EQ(BytesOf(*player), PlayerSettingsBytes(TestPlayerValues()));

        BuildSettings* build = Load<BuildSettings>(name, kBuildSettingsFileID);
        ASSERT_NE(build, nullptr);
        EXPECT_TRUE(build->IsCompatibleVersion());
        EXPECT_EQ(build->GetNumScenesInBuildSettings(), 2);
        EXPECT_EQ(build->GetSceneName(0), "Main");
        EXPECT_EQ(build->GetPreloadedPlugins().size(), 1u);
        EXPECT_FALSE(build->GetHasShadows());
        EXPECT_TRUE(build->GetHasSoftShadows());
        EXPECT_FALSE(build->GetUsesOnMouseEvents());
        EXPECT_EQ(build->GetAuthToken(), "token");
        EXPECT_EQ(build->GetGraphicsAPIs().size(), 2u);
        // Only the first byte is compared, which is the number given for Transform in
        // TestBuildValues.
        EXPECT_EQ(build->GetHashOfType(TypeOf<Transform>()).bytes[0], 0x10);
        EXPECT_EQ(BytesOf(*build), BuildSettingsBytes(TestBuildValues()));

        TimeManager* time = Load<TimeManager>(name, kTimeManagerFileID);
        ASSERT_NE(time, nullptr);
        EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.01f);
        EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 0.25f);
        EXPECT_FLOAT_EQ(time->GetTimeScale(), 2.0f);
        EXPECT_FLOAT_EQ(time->GetMaximumParticleDeltaTime(), 0.05f);
        // The inverse is not among the four values handed to TimeManagerBytes, so it has to be
        // derived after reading: 1 / 0.01 = 100.
        EXPECT_FLOAT_EQ(time->GetFixedTimeHolder().m_InvDeltaTime, 100.0f);
        EXPECT_EQ(BytesOf(*time), TimeManagerBytes(0.01f, 0.25f, 2.0f, 0.05f));

        QualitySettings* quality = Load<QualitySettings>(name, kQualitySettingsFileID);
        ASSERT_NE(quality, nullptr);
        // Indices count from zero, so 5 is the sixth level.
        EXPECT_EQ(quality->GetCurrentIndex(), 5);
        EXPECT_EQ(quality->GetCurrent().name, "Fantastic");
        EXPECT_EQ(BytesOf(*quality), DefaultQualitySettingsBytes());

        GraphicsSettings* graphics = Load<GraphicsSettings>(name, kGraphicsSettingsFileID);
        ASSERT_NE(graphics, nullptr);
        EXPECT_EQ(graphics->GetBuiltinShaderSettings(GraphicsSettings::kLensFlare).m_Mode, 1);
        EXPECT_EQ(BytesOf(*graphics), DefaultGraphicsSettingsBytes());
    }
};

// Checks objects made in code, with no file involved. The byte builders called without values
// supply the expected defaults, so a default changed on one side alone shows up here.
TEST_F(SettingsRecordTest, DefaultsOfEveryRecordMatchTheLayoutTables)
{
    struct Case
    {
        const char* name;
        // Each factory returns its own class, and std::function converts that to Object*, which
        // lets one loop handle all the records.
        std::function<Object*()> create;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"PlayerSettings", [] { return CreateObjectFromCode<PlayerSettings>(kAwakeDefault); },
         PlayerSettingsBytes()},
        {"BuildSettings", [] { return CreateObjectFromCode<BuildSettings>(kAwakeDefault); },
         BuildSettingsBytes()},
        {"QualitySettings", [] { return CreateObjectFromCode<QualitySettings>(kAwakeDefault); },
         DefaultQualitySettingsBytes()},
        {"GraphicsSettings", [] { return CreateObjectFromCode<GraphicsSettings>(kAwakeDefault); },
         DefaultGraphicsSettingsBytes()},
        {"TimeManager", [] { return CreateObjectFromCode<TimeManager>(kAwakeDefault); }, TimeManagerBytes()},
    };
    for (const Case& c : cases)
    {
        Object* object = c.create();
        // EXPECT and not ASSERT: after a mismatch the object must still be destroyed, and the
        // remaining records still get their check.
        EXPECT_EQ(BytesOf(*object), c.expected) << c.name;
        DestroySingleObject(object);
    }
}

TEST_F(SettingsRecordTest, GlobalManagersFileWithoutTypeTreesReadsAndWritesBackIdentically)
{
    // The last argument leaves the type trees out, so the reader has nothing but its own field
    // order and alignment to go by. One field too many or too few would shift everything behind
    // it.
    WriteRawFile("globalgamemanagers", TestObjects(), false);
    ExpectTestValues("globalgamemanagers");
}

TEST_F(SettingsRecordTest, GlobalManagersFileWithTypeTreesFromTheEngineWriter)
{
    // Two passes: the hand-built bytes are loaded as live objects, then the engine's writer stores
    // those under the same identifiers in a second file, and that one is checked.
    WriteRawFile("source", TestObjects(), false);
    std::vector<std::pair<int64_t, Object*>> objects;
    // The loop keeps the temporary vector alive until it ends, so the references into it stay
    // valid. Loading as plain Object works for each of the five classes.
    for (const RawObject& raw : TestObjects())
        objects.emplace_back(raw.fileID, Load<Object>("source", raw.fileID));
    // Checked before the writer receives the pointers. The test stops here if any object failed to
    // load.
    for (const auto& object : objects)
        ASSERT_NE(object.second, nullptr);
    WriteObjectsFile("globalgamemanagers", objects);
    ExpectTestValues("globalgamemanagers");
}

// Records written by older tools carry some player settings under former keys.
TEST_F(SettingsRecordTest, FormerPlayerSettingsKeysReadThroughTypeTrees)
{
    // The model is needed just to describe the current layout. It is destroyed before the player
    // settings are loaded from the file.
    PlayerSettings* model = CreateObjectFromCode<PlayerSettings>(kAwakeDefault);
    TypeTree tree;
    GenerateTypeTree(*model, tree, kTransferPersistentIDs);
    DestroySingleObject(model);
    // Each pair is the current key followed by the former one.
    const std::pair<const char*, const char*> renames[] = {
        {"defaultScreenWidthWeb", "defaultWebScreenWidth"},
        {"bundleIdentifier", "iPhoneBundleIdentifier"},
        {"bundleVersion", "iPhoneBundleVersion"},
        {"submitAnalytics", "enableHWStatistics"},
    };
    int renamed = 0;
    // Walks the direct children of the root, so a nested field that happened to share one of these
    // names would stay as it is.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        for (const auto& rename : renames)
        {
            if (it.Name() == rename.first)
            {
                // The new name matches no current key in the table, so going on through the inner
                // loop can't rename the same node twice.
                tree.AssignNameString(it, rename.second);
                ++renamed;
            }
        }
    }
    // Guards the test itself: a key that was not found would keep its current name, and the record
    // would then read correctly without the former key being tried.
    ASSERT_EQ(renamed, 4);

    // Renaming changes neither the order nor the size of the fields, so the ordinary byte builder
    // still produces data that fits the altered tree.
    PlayerSettingsValues values = TestPlayerValues();
    values.bundleIdentifier = "com.zelta.old";
    values.bundleVersion = "0.9";
    values.submitAnalytics = false;
    WriteRawFile("globalgamemanagers",
                 {{kPlayerSettingsFileID, kClassPlayerSettings, PlayerSettingsBytes(values), &tree}}, true);
    PlayerSettings* player = Load<PlayerSettings>("globalgamemanagers", kPlayerSettingsFileID);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetBundleIdentifier(), "com.zelta.old");
    EXPECT_EQ(player->GetBundleVersion(), "0.9");
    EXPECT_FALSE(player->GetSubmitAnalytics());
    EXPECT_EQ(player->GetProductName(), "Twelve");
    // Also covers the web screen width, the one renamed key without a getter check above. Written
    // back, the record has the current layout again.
    EXPECT_EQ(BytesOf(*player), PlayerSettingsBytes(values));
}

// Feeds values outside the accepted ranges through a real load, because the corrections are
// expected on the loaded object and not on the bytes in the file.
TEST_F(SettingsRecordTest, PlayerSettingsConsistencyAfterReading)
{
    PlayerSettingsValues values;
    // Three entries where six are expected. The given ones are kept and the missing ones filled
    // with 1, which makes {2, 2, 2, 1, 1, 1}.
    values.stackTraces = {2, 2, 2};
    values.macFullscreenMode = 0;
    values.colorSpace = 5;
    values.landscapeAspect = -3.0f;
    values.splashOpacity = -1.0f;
    WriteRawFile("globalgamemanagers",
                 {{kPlayerSettingsFileID, kClassPlayerSettings, PlayerSettingsBytes(values)}}, false);
    PlayerSettings* player = Load<PlayerSettings>("globalgamemanagers", kPlayerSettingsFileID);
    ASSERT_NE(player, nullptr);
    const std::vector<int> expected = {2, 2, 2, 1, 1, 1};
    EXPECT_EQ(std::vector<int>(player->GetStackTraceTypes().begin(), player->GetStackTraceTypes().end()),
              expected);
    // Mode 0 becomes 1 and colour space 5 becomes 1, while the negative aspect of -3 and opacity
    // of -1 both end at 0.
    EXPECT_EQ(player->GetMacFullscreenMode(), 1);
    EXPECT_EQ(player->GetColorSpace(), 1);
    EXPECT_EQ(player->GetSplashScreen().m_SplashScreenBackgroundLandscapeAspect, 0.0f);
    EXPECT_EQ(player->GetSplashScreenOverlayOpacity(), 0.0f);
}

// Data from an engine too old used to end the whole host process in the middle of reading.
TEST_F(SettingsRecordTest, BuildSettingsFromAnOldEngineAreRefusedWithoutEndingTheProcess)
{
    struct Case
    {
        const char* version;
        bool compatible;
    };
    // The two middle versions lie on either side of the limit: the last 4.x sample is refused and
    // the first alpha of 5.0.0 is accepted.
    const Case cases[] = {{"1.6.0", false}, {"4.9.9f9", false}, {"5.0.0a1", true}, {"5.5.5f1", true}};
    // Identifiers are handed out in table order, 1 to 4. The reading loop starts again at 1 and
    // walks the same table, so each object meets its own case.
    int64_t fileID = 1;
    std::vector<RawObject> objects;
    for (const Case& c : cases)
    {
        BuildSettingsValues values;
        values.version = c.version;
        objects.push_back({fileID++, kClassBuildSettings, BuildSettingsBytes(values)});
    }
    WriteRawFile("builds", objects, false);
    fileID = 1;
    for (const Case& c : cases)
    {
        // A new capture for each case, or the message logged for 4.9.9f9 would still be found when
        // 5.0.0a1 is checked.
        LogCapture log;
        BuildSettings* build = Load<BuildSettings>("builds", fileID++);
        // A refused record still yields an object. The refusal shows in IsCompatibleVersion and in
        // the log.
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->IsCompatibleVersion(), c.compatible) << c.version;
        EXPECT_EQ(log.Contains("Incompatible build settings."), !c.compatible) << c.version;
    }
}

TEST_F(SettingsRecordTest, ClassHashesOfUnknownClassesKeepTheirHashUnderAStub)
{
    // The keys of the class hash table are class records in the layout.
    BuildSettings* model = CreateObjectFromCode<BuildSettings>(kAwakeDefault);
    TypeTree tree;
    GenerateTypeTree(*model, tree, kTransferPersistentIDs);
    DestroySingleObject(model);
    int classKeys = 0;
    // Goes through the flat node list and not the root's children, because the keys sit deeper,
    // inside the pairs of the table.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (node.Type() == "Type*" && node.Name() == "first")
            ++classKeys;
    }
    EXPECT_EQ(classKeys, 1);

    WriteRawFile("globalgamemanagers",
                 {{kBuildSettingsFileID, kClassBuildSettings, BuildSettingsBytes(TestBuildValues())}}, false);
    BuildSettings* build = Load<BuildSettings>("globalgamemanagers", kBuildSettingsFileID);
    ASSERT_NE(build, nullptr);
    // TypeOf can't name identifier 99999, as no class has it, so the stub serves as the key for
    // asking after its hash.
    const RTTI* stub = RTTI::GetDeserializationStubForPersistentTypeID(99999);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(build->GetHashOfType(stub).bytes[0], 0x40);
    // The test hashes count upward from their first byte: 0x40 + 15 = 0x4F. The last byte shows
    // that all 16 were kept.
    EXPECT_EQ(build->GetHashOfType(stub).bytes[15], 0x4F);
    // A class that is not in the table gives a zero hash, not an error, and so does an unknown
    // script below.
    EXPECT_TRUE(build->GetHashOfType(TypeOf<GameObject>()).IsZero());
    Hash128 script;
    script.bytes[0] = 1;
    EXPECT_TRUE(build->GetHashOfScript(script).IsZero());
    Hash128 layout;
    layout.bytes[3] = 9;
    // The same key that gave zero a moment ago now has to return the stored layout hash.
    build->SetScriptHash(script, layout);
    EXPECT_EQ(build->GetHashOfScript(script), layout);
}
} // namespace
