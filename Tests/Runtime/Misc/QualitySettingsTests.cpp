/*
 * Checks how the quality settings pick a level, force out-of-range values back into range, keep
 * the choice in a preference, and pass changes on to the screen and to installed handlers. The
 * fixture gives each test a newly created settings object and registers a counting screen as the
 * global screen manager, so a test calls a setter and then reads the counter or the current level.
 * The preference, the screen manager and the handler table are shared by the whole process, so
 * they are put back after use. Clamping is checked both directly on a single level and through the
 * setters of the settings object.
 */
#include "Runtime/Misc/QualitySettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// Reports a fixed 1280x720 screen and counts how often the settings ask for the resolution to be
// applied again.
class CountingScreen : public ScreenManager
{
public:
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    Resolution GetCurrentResolution() const override { return Resolution{1280, 720, 60}; }
    int GetWidth() const override { return 1280; }
    int GetHeight() const override { return 720; }
    void ReapplyRequestedResolution() override
    {
        ++m_Reapplied;
        // The base call still has to run, because one test also checks that a resolution request
        // is pending afterwards.
        ScreenManager::ReapplyRequestedResolution();
    }
    int m_Reapplied = 0;
};

class QualitySettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        // Waking reads this preference, so a value left by an earlier run has to go before the
        // object is created. Otherwise the tests would not start from level 5.
        PlayerPrefs::DeleteKey(QualitySettings::kPreferenceKey);
        m_Quality = CreateObjectFromCode<QualitySettings>(kAwakeDefault);
        // The pointer is kept only to read the counter. Teardown goes through ReleaseScreenManager
        // and does not delete the screen itself.
        m_Screen = ZELTA_NEW(CountingScreen, kMemManager)();
        InitScreenManager(m_Screen);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Quality);
        ReleaseScreenManager();
        PlayerPrefs::DeleteKey(QualitySettings::kPreferenceKey);
    }

    QualitySettings* m_Quality = nullptr;
    CountingScreen* m_Screen = nullptr;
};

TEST_F(QualitySettingsTest, LevelSelectionClampsStoresThePreferenceAndMatchesNamesExactly)
{
    ASSERT_EQ(m_Quality->GetLevelCount(), 6);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    // With six levels the highest index is 5, so 99 becomes 5. The clamped value is what reaches
    // the preference, and the -1 fallback below would expose a missing key.
    m_Quality->SetCurrentIndex(99, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(QualitySettings::kPreferenceKey, -1), 5);
    // Stepping past either end stays there and does not wrap round: 5 stays 5 here, and 0 stays 0
    // further down.
    m_Quality->IncreaseLevel(false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    m_Quality->SetCurrentIndex(-4, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    m_Quality->DecreaseLevel(false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);

    // A name that differs only in case is refused, and the failed call leaves level 0 selected.
    EXPECT_FALSE(m_Quality->SetCurrent("fantastic", false));
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    EXPECT_TRUE(m_Quality->SetCurrent("Fantastic", false));
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    const QualitySettings::StringList names = m_Quality->GetQualitySettingsNames();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "Fastest");
    EXPECT_EQ(names[4], "Beautiful");

    // The preference chooses the level when the settings wake.
    PlayerPrefs::SetInt(QualitySettings::kPreferenceKey, 2);
    m_Quality->AwakeFromLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 2);
    PlayerPrefs::SetInt(QualitySettings::kPreferenceKey, 40);
    // A stored index goes through the same clamp as a direct selection, so 40 wakes as level 5.
    m_Quality->AwakeFromLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
}

TEST_F(QualitySettingsTest, OnlyAntiAliasingAndVSyncChangesReachTheScreen)
{
    // Three copies of one level, so the two edits below are the sole differences: level 1 has
    // another lodBias, and level 2 has another vSyncCount.
    QualitySettings::Levels levels(3, GetDefaultQualitySetting(3));
    levels[1].lodBias = 1.7f;
    levels[2].vSyncCount = 2;
    m_Quality->SetLevels(levels);
    m_Quality->SetCurrentIndex(0, true);
    // Selecting level 0 may already have counted, so the counter starts again from here.
    m_Screen->m_Reapplied = 0;
    m_Quality->SetCurrentIndex(1, true);
    EXPECT_EQ(m_Screen->m_Reapplied, 0);
    // The vSync count differs here, but with false as the second argument the screen is left
    // alone. The step back to level 1 with true does reach it.
    m_Quality->SetCurrentIndex(2, false);
    EXPECT_EQ(m_Screen->m_Reapplied, 0);
    m_Quality->SetCurrentIndex(1, true);
    EXPECT_EQ(m_Screen->m_Reapplied, 1);
    EXPECT_TRUE(m_Screen->HasResolutionRequest());
    // Setting the value already in force is not a change, so the count stays at 1.
    m_Quality->SetAntiAliasing(m_Quality->GetCurrent().antiAliasing);
    EXPECT_EQ(m_Screen->m_Reapplied, 1);
    // 5 is rounded down to 4 before it is stored, and since that differs from the old value the
    // screen is asked once more.
    m_Quality->SetAntiAliasing(5);
    EXPECT_EQ(m_Screen->m_Reapplied, 2);
    EXPECT_EQ(m_Quality->GetCurrent().antiAliasing, 4);
}

TEST_F(QualitySettingsTest, ConsistencyAndSettersClampEveryField)
{
    // An empty list is replaced by one level named Good, so there is still a current level to
    // read. The index falls from 5 to 0 to stay inside the shorter list.
    QualitySettings::Levels empty;
    m_Quality->SetLevels(empty);
    ASSERT_EQ(m_Quality->GetLevelCount(), 1);
    EXPECT_EQ(m_Quality->GetCurrent().name, "Good");
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);

    // Each case spoils one field through a plain function and names that field with a member
    // pointer, so one loop can check them all.
    struct Case
    {
        void (*set)(QualitySetting&);
        int QualitySetting::*field;
        int expected;
    };
    // Unsupported values drop to the next supported one below: 3 samples become 2, 3 cascades
    // become 2 and 3 blend weights become 2. Values beyond an end stop at that end, as with 16
    // samples giving 8 or 0 cascades giving 1.
    const Case cases[] = {
        {[](QualitySetting& q) { q.antiAliasing = 3; }, &QualitySetting::antiAliasing, 2},
        {[](QualitySetting& q) { q.antiAliasing = 16; }, &QualitySetting::antiAliasing, 8},
        {[](QualitySetting& q) { q.antiAliasing = 1; }, &QualitySetting::antiAliasing, 0},
        {[](QualitySetting& q) { q.shadowCascades = 3; }, &QualitySetting::shadowCascades, 2},
        {[](QualitySetting& q) { q.shadowCascades = 0; }, &QualitySetting::shadowCascades, 1},
        {[](QualitySetting& q) { q.blendWeights = 3; }, &QualitySetting::blendWeights, 2},
        {[](QualitySetting& q) { q.blendWeights = 9; }, &QualitySetting::blendWeights, 4},
        {[](QualitySetting& q) { q.textureQuality = 12; }, &QualitySetting::textureQuality, 10},
        {[](QualitySetting& q) { q.vSyncCount = 3; }, &QualitySetting::vSyncCount, 2},
        {[](QualitySetting& q) { q.maximumLODLevel = 9; }, &QualitySetting::maximumLODLevel, 7},
        {[](QualitySetting& q) { q.pixelLightCount = -2; }, &QualitySetting::pixelLightCount, 0},
        {[](QualitySetting& q) { q.shadows = 5; }, &QualitySetting::shadows, 2},
    };
    for (const Case& c : cases)
    {
        // A new level for each case keeps one correction from hiding another.
        QualitySetting level = GetDefaultQualitySetting(3);
        c.set(level);
        level.CheckConsistency();
        EXPECT_EQ(level.*c.field, c.expected);
    }
    QualitySetting level = GetDefaultQualitySetting(3);
    level.lodBias = 0.0f;
    level.shadowDistance = -5.0f;
    level.CheckConsistency();
    EXPECT_FLOAT_EQ(level.lodBias, 0.01f);
    EXPECT_EQ(level.shadowDistance, 0.0f);
    // NaN compares false with everything, so a bare "less than the minimum" test would let it
    // through. It has to end at the minimum of 0.01 like zero does.
    level.lodBias = NAN;
    level.CheckConsistency();
    EXPECT_FLOAT_EQ(level.lodBias, 0.01f);

    // The time slice is held between 1 and 33, and the buffer size below between 2 and 512.
    m_Quality->SetAsyncUploadTimeSlice(0);
    EXPECT_EQ(m_Quality->GetCurrent().asyncUploadTimeSlice, 1);
    m_Quality->SetAsyncUploadTimeSlice(50);
    EXPECT_EQ(m_Quality->GetCurrent().asyncUploadTimeSlice, 33);
    m_Quality->SetAsyncUploadBufferSize(1);
    EXPECT_EQ(m_Quality->GetCurrent().asyncUploadBufferSize, 2);
    m_Quality->SetAsyncUploadBufferSize(1000);
    EXPECT_EQ(m_Quality->GetCurrent().asyncUploadBufferSize, 512);
    Vector3f split(-1.0f, 0.5f, 2.0f);
    // The vector is passed by reference and corrected in place, so the caller sees the clamped
    // split too: (-1, 0.5, 2) becomes (0, 0.5, 1).
    m_Quality->SetShadowCascade4Split(split);
    EXPECT_EQ(split.x, 0.0f);
    EXPECT_EQ(split.z, 1.0f);
    EXPECT_EQ(m_Quality->GetCurrent().shadowCascade4Split.y, 0.5f);
    m_Quality->SetShadowCascades(3);
    EXPECT_EQ(m_Quality->GetCurrent().shadowCascades, 2);
    m_Quality->SetShadowDistance(-1.0f);
    EXPECT_EQ(m_Quality->GetShadowDistanceForRendering(), 0.0f);
    m_Quality->SetLODBias(0.0f);
    EXPECT_FLOAT_EQ(m_Quality->GetCurrent().lodBias, 0.01f);
}

// The handlers below are lambdas without captures, so they report through these variables. The
// tests expect no -1, which makes a handler that was not called stand out.
int gAnisoLimit = -1;
int gMaximumLOD = -1;

TEST_F(QualitySettingsTest, ApplyingALevelReachesTheInstalledHandlers)
{
    // This is a reference to the shared table, so the lambdas stay installed until the table is
    // reset at the end of the test.
    QualitySettingsHandlers& handlers = GetQualitySettingsHandlers();
    handlers.setAnisoLimit = [](int limit) { gAnisoLimit = limit; };
    handlers.setMaximumLODLevel = [](int level) { gMaximumLOD = level; };
    m_Quality->SetCurrentIndex(0, false);
    EXPECT_EQ(gAnisoLimit, 0);
    m_Quality->SetCurrentIndex(4, false);
    EXPECT_EQ(gAnisoLimit, 2);
    m_Quality->SetMaximumLODLevel(3);
    EXPECT_EQ(gMaximumLOD, 3);
    // The checks above are EXPECTs, which do not leave the test on failure, so this reset still
    // runs after a failed check.
    handlers = QualitySettingsHandlers();
}
} // namespace
