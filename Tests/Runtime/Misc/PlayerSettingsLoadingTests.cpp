/*
 * Loads settings managers from a small data file and checks that each lands in its context slot,
 * or that a precise error comes back. The fixture writes hand-built records with a chosen build
 * version, runs the load and remembers what arrived, so that teardown can deal with it. It also
 * swaps the input manager's factory, which is global state. Saved slots and the factory are
 * therefore put back after each test.
 */
#include "Runtime/Misc/PlayerSettingsLoading.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Runtime/Misc/SettingsFileFixture.h"
#include "Tests/Runtime/Misc/SettingsRecordBytes.h"

namespace
{
// The input manager has no code in this build yet; a manager of its class with no fields stands in.
class StandInInputManager : public GlobalGameManager
{
public:
    StandInInputManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // Returns the InputManager type record, so by its type this object is an input manager.
    const RTTI* GetTypeInfoVirtualInternal() const override { return &ZeltaTypes::InputManager; }
};

Object* ProduceStandIn(MemLabelId label, ObjectCreationMode mode)
{
    return ZELTA_NEW(StandInInputManager, label)(label, mode);
}

class SettingsLoading : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        // The factory sits in a type record shared by the whole process, so it is saved before
        // being replaced and restored last in teardown.
        m_SavedFactory = ZeltaTypes::InputManager.factory;
        ZeltaTypes::InputManager.factory = &ProduceStandIn;
        ManagerContextInitializeClasses();
        for (int index : kSlots)
            m_SavedSlots[index] = GetManagerFromContext(index);
        // This preference lives outside the manager slots; clearing it keeps an earlier value from
        // influencing the quality index a test expects.
        PlayerPrefs::DeleteKey(QualitySettings::kPreferenceKey);
    }
    void TearDown() override
    {
        // The slots are restored before the base teardown, so none still points at a loaded object
        // by then.
        for (int index : kSlots)
            SetManagerPtrInContext(index, m_SavedSlots[index]);
        SettingsFileTest::TearDown();
        ZeltaTypes::InputManager.factory = m_SavedFactory;
    }

    // File IDs are one above the slot index: ID 1 belongs to slot 0, ID 7 to slot 6 and ID 20 to
    // slot 19. Only the build version varies between tests.
    std::vector<RawObject> Managers(const std::string& buildVersion) const
    {
        BuildSettingsValues build;
        build.version = buildVersion;
        RecordBytes startupMethods;
        for (int i = 0; i < 8; ++i)
            startupMethods.Int(0);
        return {
            {1, kClassPlayerSettings, PlayerSettingsBytes()},
            {2, kClassInputManager, {}},
            {7, kClassGraphicsSettings, DefaultGraphicsSettingsBytes()},
            {11, kClassBuildSettings, BuildSettingsBytes(build)},
            {12, kClassQualitySettings, DefaultQualitySettingsBytes()},
            {20, kClassRuntimeInitializeOnLoadManager, startupMethods.Bytes()},
        };
    }
    ZeltaStr LoadAndRemember(const char* path)
    {
        const ZeltaStr error = PlayerLoadSettingsAndInput(path);
        for (int index : kSlots)
        {
            // A failed load can leave slots empty. Objects that reached no slot are not collected
            // here, so a test has to add them itself.
            if (Object* object = GetManagerFromContext(index))
                m_Loaded.push_back(object);
        }
        return error;
    }

    static constexpr int kSlots[] = {0, 1, 6, 10, 11, 19};
    Object* m_SavedSlots[ManagerContext::kManagerCount] = {};
    RTTI::FactoryFunction m_SavedFactory = nullptr;
};

TEST_F(SettingsLoading, TheSettingsManagersFillTheirSlots)
{
    WriteRawFile("globalgamemanagers", Managers("5.5.5f1"), false);
    EXPECT_EQ(LoadAndRemember("globalgamemanagers"), "");
    for (int index : kSlots)
        EXPECT_NE(GetManagerFromContext(index), nullptr) << index;
    EXPECT_NE(GetPlayerSettingsPtr(), nullptr);
    EXPECT_NE(GetBuildSettingsPtr(), nullptr);
    EXPECT_EQ(GetQualitySettingsPtr()->GetCurrentIndex(), 5);
}

TEST_F(SettingsLoading, AWrongManagerIsNamedWithItsIndex)
{
    std::vector<RawObject> objects = Managers("5.5.5f1");
    // Element 1 of the list is the record with file ID 2, for slot 1. The error names slot index
    // 1, not the file ID.
    objects[1] = {2, kClassTimeManager, TimeManagerBytes()};
    WriteRawFile("globalgamemanagers", objects, false);
    EXPECT_EQ(
        LoadAndRemember("globalgamemanagers"),
        "Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built "
        "with mismatching\r\neditor and platform support versions.");
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kInputManager), nullptr);
    // The time manager never entered the input slot, so LoadAndRemember could not collect it; it
    // is found by its file ID instead.
    m_Loaded.push_back(
        PPtr<Object>(GetPersistentManager().GetInstanceIDFromPathAndFileID("globalgamemanagers", 2)));

    EXPECT_NE(LoadAndRemember("missing"), "");
}

// The version check used to end the host process; start-up now gets an error to report.
TEST_F(SettingsLoading, BuildSettingsFromAnOldEngineFailTheLoad)
{
    WriteRawFile("globalgamemanagers", Managers("1.6.0"), false);
    EXPECT_EQ(LoadAndRemember("globalgamemanagers"), "Incompatible build settings.");
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    // The refused build settings, file ID 11, are in no slot either and are added by hand.
    m_Loaded.push_back(
        PPtr<Object>(GetPersistentManager().GetInstanceIDFromPathAndFileID("globalgamemanagers", 11)));
}
} // namespace
