#include "PlatformDependent/STVPlayer/STVSensors.h"

#include <cmath>

#include "Tests/PlatformDependent/STVPlayer/STVInputTestSupport.h"

namespace
{
class STVSensorsTest : public STVInputTest
{
protected:
    void SetUp() override
    {
        STVInputTest::SetUp();
        SetKinds({3, 7, 8, 9});
        STVSensors::SetGyroEnabled(0, true);
        ASSERT_TRUE(STVSensors::IsGyroEnabled(0));
    }

    // One sensor sample delivered by the host at the given time, then one input pass.
    void Sample(int kind, float x, float y, float z, double time)
    {
        STVTestClock::Now() = time;
        ASSERT_EQ(TVHostControl_InjectSensor(kind, x, y, z), kTVHostInjectDelivered);
        InputProcess();
    }

    static float AngleDegrees(const Quaternionf& q)
    {
        return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * 180.0f / 3.14159265f;
    }
};

TEST_F(STVSensorsTest, ConstantRotationIntegratesToNinetyDegrees)
{
    // pi/2 rad/s about the device's z axis (the engine's y) at 100 Hz for one second.
    const double start = STVTestClock::Now();
    for (int i = 0; i <= 100; ++i)
        Sample(3, 0.0f, 0.0f, 3.14159265f / 2.0f, start + i * 0.01);
    EXPECT_NEAR(AngleDegrees(STVSensors::GetAttitude(0)), 90.0f, 0.5f);
    EXPECT_NEAR(STVSensors::GetGyroRotationRate(0).y, 3.14159265f / 2.0f, 1e-5f);
    EXPECT_EQ(STVSensors::GetGyroRotationRateUnbiased(0).y, STVSensors::GetGyroRotationRate(0).y);
    TVHostBufferStats stats;
    TVHostControl_GetBufferStats(&stats);
    EXPECT_EQ(stats.outstanding, 0u);
    EXPECT_EQ(stats.freedByPlayer, 202u);
}

TEST_F(STVSensorsTest, FirstSampleAfterAPauseDoesNotRotate)
{
    // Fault mended: the first gyroscope sample integrated over the time since the last one, however old.
    Sample(3, 0.0f, 0.0f, 1.0f, 10.0);
    Sample(3, 0.0f, 0.0f, 1.0f, 15.0);
    EXPECT_NEAR(AngleDegrees(STVSensors::GetAttitude(0)), 0.0f, 1e-3f);
    Sample(3, 0.0f, 0.0f, 1.0f, 15.05);
    EXPECT_NEAR(AngleDegrees(STVSensors::GetAttitude(0)), 0.05f * 180.0f / 3.14159265f, 1e-2f);
}

TEST_F(STVSensorsTest, GravityConvergesAndAccelerationIsTheRest)
{
    // The readings rest without gyroscope samples, so the remote sends both (here a still one).
    const double start = STVTestClock::Now();
    for (int i = 0; i < 60; ++i)
    {
        ASSERT_EQ(TVHostControl_InjectSensor(3, 0.0f, 0.0f, 0.0f), kTVHostInjectDelivered);
        Sample(2, 0.0f, 0.0f, 9.8f, start + i * 0.01);
    }
    // Reading (-x, z, -y) / 9.8 = (0, 1, 0); each sample moves gravity a fifth of the way.
    EXPECT_NEAR(STVSensors::GetGravity(0).y, 1.0f, 1e-4f);
    EXPECT_NEAR(STVSensors::GetAcceleration().y, 0.0f, 1e-4f);
    ASSERT_EQ(TVHostControl_InjectSensor(3, 0.0f, 0.0f, 0.0f), kTVHostInjectDelivered);
    Sample(2, -9.8f, 0.0f, 9.8f, start + 0.6);
    EXPECT_NEAR(STVSensors::GetGravity(0).x, 0.2f, 1e-4f);
    EXPECT_NEAR(STVSensors::GetUserAcceleration(0).x, 0.8f, 1e-4f);
}

TEST_F(STVSensorsTest, ReadingsRestAfterATenthOfASecond)
{
    Sample(3, 1.0f, 0.0f, 0.0f, 50.0);
    Sample(3, 1.0f, 0.0f, 0.0f, 50.05);
    ASSERT_GT(AngleDegrees(STVSensors::GetAttitude(0)), 1.0f);
    STVTestClock::Now() = 50.14;
    InputProcess();
    EXPECT_GT(AngleDegrees(STVSensors::GetAttitude(0)), 1.0f);
    STVTestClock::Now() = 50.16;
    InputProcess();
    EXPECT_EQ(AngleDegrees(STVSensors::GetAttitude(0)), 0.0f);
    EXPECT_EQ(STVSensors::GetGyroRotationRate(0).x, 0.0f);
}

TEST_F(STVSensorsTest, EnablingAndDisablingTheSensors)
{
    EXPECT_TRUE(TVHostControl_IsKindEnabled(8));
    EXPECT_TRUE(TVHostControl_IsKindEnabled(9));
    EXPECT_TRUE(STVSensors::IsGyroAvailable());
    // A touch-pad mode change turns them off.
    ASSERT_TRUE(STVInput::SetTouchPadMode(1));
    EXPECT_FALSE(STVSensors::IsGyroEnabled(0));
    EXPECT_FALSE(TVHostControl_IsKindEnabled(8));
    SetKinds({9});
    STVSensors::SetGyroEnabled(0, true);
    EXPECT_TRUE(STVSensors::IsGyroEnabled(0));
    EXPECT_FALSE(TVHostControl_IsKindEnabled(8));
    EXPECT_EQ(STVInput::GetTouchPadMode(), 0);
    EXPECT_FALSE(STVSensors::IsGyroAvailable());
    EXPECT_EQ(STVSensors::GetGyroUpdateInterval(0), 0.0f);
}

TEST_F(STVSensorsTest, EventsWithoutBuffersAndOfOtherKinds)
{
    // A record whose buffers are null is reported and frees nothing.
    SDL_Event event = {};
    event.sensor.type = SDL_HOSTSENSOREVENT;
    event.sensor.sensor = 3;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    LogCapture log;
    InputProcess();
    Sample(5, 1.0f, 2.0f, 3.0f, STVTestClock::Now() + 0.01);
    EXPECT_TRUE(log.Contains("sensor event without a value buffer"));
    EXPECT_TRUE(log.Contains("STVSensors: Unhandled Event 5"));
    TVHostBufferStats stats;
    TVHostControl_GetBufferStats(&stats);
    EXPECT_EQ(stats.invalidFrees, 0u);
    EXPECT_EQ(stats.outstanding, 0u);
}
} // namespace
