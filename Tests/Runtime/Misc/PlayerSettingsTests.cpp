/*
 * Checks how player settings react to values outside their range and to combinations that would
 * leave nothing enabled. Each test gets a new settings object and captures the log, because a
 * refused value shows up as a message plus an unchanged or fallback result, not as an exception.
 * Stack trace types also reach a process-wide setting, so teardown resets that along with
 * destroying the object.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Logging/StackTraceLogType.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
class PlayerSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        m_Settings = CreateObjectFromCode<PlayerSettings>(kAwakeDefault);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }

    PlayerSettings* m_Settings = nullptr;
};

// Scripts pass any integer as the log type; it indexes a table of six.
TEST_F(PlayerSettingsTest, StackTraceTypesRefuseLogTypesOutsideTheTable)
{
    m_Settings->SetStackTraceType(kLogTypeWarning, kStackTraceLogFull);
    EXPECT_EQ(m_Settings->GetStackTraceType(kLogTypeWarning), kStackTraceLogFull);
    // Setting the type on the object also changes the global one, which is why the fixture resets
    // it in teardown.
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceLogFull);
    // -1 and 6 lie just outside the valid range of 0 to 5; the others are far from it.
    for (int logType : {-1, 6, 1000, -100000})
    {
        // A new capture per value keeps messages from earlier rounds out of the count. The two
        // expected come from one set and one get.
        LogCapture log;
        m_Settings->SetStackTraceType(logType, kStackTraceLogNone);
        EXPECT_EQ(m_Settings->GetStackTraceType(logType), kStackTraceLogNone);
        EXPECT_EQ(log.Count("is out of range (0 to 5)."), 2u) << logType;
    }
    EXPECT_EQ(m_Settings->GetStackTraceTypes().size(), 6u);
    LogCapture log;
    m_Settings->SetStackTraceType(kLogTypeError, 7);
    EXPECT_TRUE(log.Contains("Stack trace type 7 is out of range (0 to 2)."));
    // The refused 7 left the previous type in place.
    EXPECT_EQ(m_Settings->GetStackTraceType(kLogTypeError), kStackTraceLogScriptOnly);
}

TEST_F(PlayerSettingsTest, AutoRotationKeepsOneOrientationAllowed)
{
    {
        LogCapture log;
        EXPECT_FALSE(m_Settings->GetAutoRotationAllowed(4));
        EXPECT_TRUE(log.Contains("orientation out of range"));
    }
    {
        LogCapture log;
        m_Settings->SetAutoRotationAllowed(-1, false);
        EXPECT_TRUE(log.Contains("orientation out of range, ignoring"));
    }
    for (int orientation = 1; orientation < 4; ++orientation)
        m_Settings->SetAutoRotationAllowed(orientation, false);
    // Captured only after orientations 1 to 3 are off, so the message must come from switching off
    // the last one, 0.
    LogCapture log;
    m_Settings->SetAutoRotationAllowed(0, false);
    EXPECT_TRUE(log.Contains("all orientations are disabled for auto-rotation. Enabling Portrait"));
    EXPECT_TRUE(m_Settings->GetAutoRotationAllowed(0));
    // With a fixed orientation none need be allowed.
    m_Settings->SetDefaultScreenOrientation(1);
    m_Settings->SetAutoRotationAllowed(0, false);
    EXPECT_FALSE(m_Settings->GetAutoRotationAllowed(0));
}

TEST_F(PlayerSettingsTest, SupportedResolutionsByAspectRatio)
{
    // This is a reference into the settings, so changing a flag affects the next query without a
    // setter.
    AspectRatios& ratios = m_Settings->GetSupportedAspectRatios();
    EXPECT_TRUE(m_Settings->DoesSupportResolution(1920, 1080));
    ratios.m_16x9 = false;
    EXPECT_FALSE(m_Settings->DoesSupportResolution(1920, 1080));
    EXPECT_TRUE(m_Settings->DoesSupportResolution(1000, 700)); // no ratio matches: "Others"
    // A zero width matches no ratio and follows the "Others" flag: accepted here, refused once
    // that flag is off.
    EXPECT_TRUE(m_Settings->DoesSupportResolution(0, 700));
    ratios.m_Others = false;
    EXPECT_FALSE(m_Settings->DoesSupportResolution(1000, 700));
    EXPECT_FALSE(m_Settings->DoesSupportResolution(0, 700));
    // 1024x768 is 4:3, 1280x1024 is 5:4 and 1680x1050 is 16:10. Each has its own flag, so they
    // stay supported with 16:9 and "Others" off.
    EXPECT_TRUE(m_Settings->DoesSupportResolution(1024, 768));
    EXPECT_TRUE(m_Settings->DoesSupportResolution(1280, 1024));
    EXPECT_TRUE(m_Settings->DoesSupportResolution(1680, 1050));
}
} // namespace
