// The two black frames of the shut-down. A device that lost its state and cannot get it back skips
// the clears only; what follows them in the shut-down (device, SDL, the exit code) does not depend on
// them any more.
#include <gtest/gtest.h>

#include "PlatformDependent/STVPlayer/STVPlayerStartupSteps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
class FrameRecordingDevice : public NullGfxDevice
{
public:
    explicit FrameRecordingDevice(bool valid, bool restorable) : m_Valid(valid), m_Restorable(restorable) {}

    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        ++m_Clears;
        m_LastFlags = flags;
        m_LastColor = color;
        m_LastDepth = depth;
        m_LastStencil = stencil;
    }
    bool PresentFrame() override
    {
        ++m_Presents;
        return true;
    }
    bool IsValidState() override { return m_Valid; }
    bool HandleInvalidState() override { return m_Restorable; }

    bool m_Valid;
    bool m_Restorable;
    int m_Clears = 0;
    int m_Presents = 0;
    uint32_t m_LastFlags = 0;
    ColorRGBAf m_LastColor{1, 1, 1, 1};
    float m_LastDepth = 0.0f;
    int m_LastStencil = -1;
};

struct ShutdownCase
{
    bool valid;
    bool restorable;
    int clears;
    int presents;
};

TEST(STVPlayerShutdown, TwoBlackFramesUnlessTheDeviceCannotBeRestored)
{
    const ShutdownCase cases[] = {
        {true, false, 2, 2},  // a valid device
        {false, true, 2, 2},  // restored by HandleInvalidState
        {false, false, 0, 0}, // lost for good: no clear, and the caller goes on with the shut-down
    };
    for (const ShutdownCase& c : cases)
    {
        FrameRecordingDevice device(c.valid, c.restorable);
        SetGfxDevice(&device);
        ClearScreenForShutdown();
        SetGfxDevice(nullptr);
        EXPECT_EQ(device.m_Clears, c.clears) << c.valid << c.restorable;
        EXPECT_EQ(device.m_Presents, c.presents) << c.valid << c.restorable;
        EXPECT_FALSE(device.IsInsideFrame());
        if (c.clears > 0)
        {
            EXPECT_EQ(device.m_LastFlags, 7u);
            EXPECT_EQ(device.m_LastColor.a, 0.0f);
            EXPECT_EQ(device.m_LastColor.r, 0.0f);
            EXPECT_EQ(device.m_LastDepth, 1.0f);
            EXPECT_EQ(device.m_LastStencil, 0);
        }
    }
}
} // namespace
