/*
 * Checks how an InputAxis turns raw input into a value, frame by frame. A case feeds keys, a
 * joystick position or a mouse delta into the fixture's InputManager, calls Update with a frame
 * time, then reads the result from the axis. Rows of a table share the manager but get a new axis
 * each, so key state carries over between rows while axis values don't.
 */
#include "Runtime/Input/InputAxis.h"

#include <cmath>

#include "Tests/Runtime/Input/InputTestSupport.h"

namespace
{
using InputAxisUpdate = InputManagerTest;

struct JoystickCase
{
    const char* what;
    float raw;
    float sensitivity;
    float dead;
    bool invert;
    float expected;
};

TEST_F(InputAxisUpdate, JoystickDeadZoneClampAndInvert)
{
    // Past the dead zone the size is (|raw| - dead) / (1 - dead), with the sign kept: (0.595 -
    // 0.19) / 0.81 = 0.5 and (0.55 - 0.1) / 0.9 = 0.5. With sensitivity 2, 0.6 becomes 1.2, is
    // clamped to 1 and stays 1 after rescaling.
    const JoystickCase cases[] = {
        {"inside the dead zone", 0.1f, 1.0f, 0.19f, false, 0.0f},
        {"rescaled past the dead zone", 0.595f, 1.0f, 0.19f, false, 0.5f},
        {"negative side", -0.595f, 1.0f, 0.19f, false, -0.5f},
        {"clamped before the dead zone", 2.0f, 1.0f, 0.19f, false, 1.0f},
        {"clamped negative", -3.0f, 1.0f, 0.19f, false, -1.0f},
        {"sensitivity applies first", 0.6f, 2.0f, 0.19f, false, 1.0f},
        {"inverted", 0.595f, 1.0f, 0.19f, true, -0.5f},
        {"dead zone 0.1", 0.55f, 1.0f, 0.1f, false, 0.5f},
        {"dead zone 0.1, below", 0.099f, 1.0f, 0.1f, false, 0.0f},
    };
    for (const JoystickCase& c : cases)
    {
        InputAxis axis = InputAxis::MakeJoystick(3);
        axis.m_JoyNum = 4;
        axis.m_Sensitivity = c.sensitivity;
        axis.m_Dead = c.dead;
        axis.m_Invert = c.invert;
        m_Input->SetJoystickPosition(4, 3, c.raw);
        // Two frames: an inverted axis must not flip its stored value back and forth.
        axis.Update(0.016f, *m_Input);
        axis.Update(0.016f, *m_Input);
        EXPECT_NEAR(axis.GetValue(), c.expected, 1e-5f) << c.what;
    }
}

struct ButtonCase
{
    const char* what;
    bool positive;
    bool negative;
    bool snap;
    bool invert;
    float start;
    float expected;
    // The held direction without smoothing: 1, -1, or 0 when both or neither key is held, with the
    // sign turned by invert.
    float expectedRaw;
};

TEST_F(InputAxisUpdate, ButtonAxesMoveSnapAndFallBack)
{
    // Sensitivity 3 and gravity 3, one frame of 0.1 s: a step of 0.3 either way.
    const ButtonCase cases[] = {
        {"positive from rest", true, false, true, false, 0.0f, 0.3f, 1.0f},
        {"positive snaps from the other side", true, false, true, false, -0.5f, 0.0f, 1.0f},
        {"positive without snap gets gravity too", true, false, false, false, -0.5f, 0.1f, 1.0f},
        {"positive clamps at 1", true, false, true, false, 0.9f, 1.0f, 1.0f},
        {"negative from rest", false, true, true, false, 0.0f, -0.3f, -1.0f},
        {"negative snaps", false, true, true, false, 0.5f, 0.0f, -1.0f},
        {"negative clamps at -1", false, true, true, false, -0.9f, -1.0f, -1.0f},
        {"both held freezes", true, true, true, false, 0.4f, 0.4f, 0.0f},
        {"gravity stops at zero", false, false, true, false, 0.2f, 0.0f, 0.0f},
        {"gravity from below stops at zero", false, false, true, false, -0.2f, 0.0f, 0.0f},
        {"gravity moves", false, false, true, false, -0.5f, -0.2f, 0.0f},
        {"inverted positive", true, false, true, true, 0.0f, -0.3f, -1.0f},
    };
    // Without snap, a press against the current value gets both steps, -0.5 + 0.3 + 0.3 = 0.1;
    // with snap the value lands on 0 for that frame. Gravity can't cross zero: 0.2 - 0.3 gives 0,
    // not -0.1.
    for (const ButtonCase& c : cases)
    {
        InputAxis axis = InputAxis::MakeAnalogKey(StringToKey("right"), StringToKey("left"), 0, 0);
        axis.m_Snap = c.snap;
        axis.m_Invert = c.invert;
        axis.SetValue(c.invert ? -c.start : c.start);
        // A key pressed and released within one frame still counts as held, so the previous row's
        // frame must end before this row releases its keys.
        m_Input->InputEndFrame();
        m_Input->SetKeyState(StringToKey("right"), c.positive);
        m_Input->SetKeyState(StringToKey("left"), c.negative);
        axis.Update(0.1f, *m_Input);
        EXPECT_NEAR(axis.GetValue(), c.expected, 1e-5f) << c.what;
        EXPECT_EQ(axis.GetRawValue(), c.expectedRaw) << c.what;
    }
}

// The value goes 0, -0.3, -0.6. If the inverted result were fed back as the starting point, the
// second step would undo the first.
TEST_F(InputAxisUpdate, InvertedButtonKeepsGoingOverFrames)
{
    InputAxis axis = InputAxis::MakeAnalogKey(StringToKey("right"), StringToKey("left"), 0, 0);
    axis.m_Invert = true;
    m_Input->SetKeyState(StringToKey("right"), true);
    axis.Update(0.1f, *m_Input);
    axis.Update(0.1f, *m_Input);
    EXPECT_NEAR(axis.GetValue(), -0.6f, 1e-5f);
}

// Indexes 2 and 3 are crossed over: axis 2 reads the fourth component, 9 * 0.1 = 0.9, and axis 3
// the third, 7 * 0.1 = 0.7.
TEST_F(InputAxisUpdate, MouseAxesPickTheirDeltaComponent)
{
    m_Input->SetMouseDelta(Vector4f(5.0f, -2.0f, 7.0f, 9.0f));
    const std::pair<int, float> cases[] = {{0, 5.0f}, {1, -2.0f}, {2, 9.0f}, {3, 7.0f}};
    for (const auto& [index, raw] : cases)
    {
        InputAxis axis = InputAxis::MakeMouse(index);
        axis.Update(0.1f, *m_Input);
        EXPECT_FLOAT_EQ(axis.GetValue(), raw * 0.1f) << "axis " << index;
    }
}

TEST_F(InputAxisUpdate, DeadZoneIsKeptBelowOne)
{
    // Fault mended: a dead zone of 1 divided by zero and turned joystick values into NaN.
    const float cases[] = {1.0f, 5.0f, -0.5f, NAN};
    for (float dead : cases)
    {
        InputAxis axis = InputAxis::MakeJoystick(0);
        axis.SetDeadZone(dead);
        // NaN fails both comparisons, so this pair also proves that a NaN input was replaced by a
        // number.
        EXPECT_GE(axis.GetDeadZone(), 0.0f);
        EXPECT_LT(axis.GetDeadZone(), 1.0f);
        m_Input->SetJoystickPosition(1, 0, 0.9999999f);
        axis.m_JoyNum = 1;
        axis.Update(0.1f, *m_Input);
        EXPECT_TRUE(std::isfinite(axis.GetValue())) << dead;
    }
}

TEST(InputAxisName, HashIsStableAndSpreads)
{
    // A literal and a ZeltaStr with the same text must hash alike, or a lookup by literal would
    // miss the axis.
    EXPECT_EQ(HashInputAxisName("Horizontal"), HashInputAxisName(ZeltaStr("Horizontal")));
    EXPECT_NE(HashInputAxisName("Fire1"), HashInputAxisName("Fire2"));
    InputAxis axis(ZeltaStr("Jump"));
    EXPECT_TRUE(axis.HasName("Jump", HashInputAxisName("Jump")));
    EXPECT_FALSE(axis.HasName("jump", HashInputAxisName("jump")));
}
} // namespace
