/*
 * Exercises InputManager in two ways. The query cases set keys, joystick positions and mouse
 * deltas, run a frame where axis values are needed, and read the answers by key code or axis name.
 * The serialization cases write a manager to bytes or load one from them, and compare the outcome
 * with hand-built data, with a second manager or with the type tree. Button names, field order and
 * padding belong to that stored form, so adding or moving an axis field shows up in both the byte
 * layout and the type tree.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Input/InputTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using InputManagerQueries = InputManagerTest;

TEST_F(InputManagerQueries, DefaultAxesInOrder)
{
    struct Expected
    {
        const char* name;
        int type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        int axis;
        bool invert;
    };
    const Expected expected[] = {
        {"Horizontal", 0, "right", "left", "d", "a", 0, false},
        {"Vertical", 0, "up", "down", "w", "s", 0, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 0, false},
        {"Fire3", 0, "left shift", "", "mouse 2", "", 0, false},
        {"Jump", 0, "space", "", "", "", 0, false},
        {"Mouse X", 1, "", "", "", "", 0, false},
        {"Mouse Y", 1, "", "", "", "", 1, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 2, false},
        {"Horizontal", 2, "", "", "", "", 0, false},
        {"Vertical", 2, "", "", "", "", 1, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 0, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 0, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 0, false},
        {"Jump", 0, "joystick button 3", "", "", "", 0, false},
        {"Submit", 0, "return", "", "joystick button 0", "", 0, false},
        {"Submit", 0, "enter", "", "space", "", 0, false},
        {"Cancel", 0, "escape", "", "joystick button 1", "", 0, false},
    };
    const InputManager::AxisList& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), std::size(expected));
    for (size_t i = 0; i < axes.size(); ++i)
    {
        const InputAxis& a = axes[i];
        const Expected& e = expected[i];
        EXPECT_EQ(a.GetName(), e.name) << i;
        EXPECT_EQ(a.m_Type, e.type) << i;
        EXPECT_EQ(KeyToString(a.m_PositiveButton), e.positive) << i;
        EXPECT_EQ(KeyToString(a.m_NegativeButton), e.negative) << i;
        EXPECT_EQ(KeyToString(a.m_AltPositiveButton), e.altPositive) << i;
        EXPECT_EQ(KeyToString(a.m_AltNegativeButton), e.altNegative) << i;
        EXPECT_EQ(a.m_Axis, e.axis) << i;
        EXPECT_EQ(a.m_Invert, e.invert) << i;
    }
    // The presets' numbers.
    EXPECT_EQ(axes[0].m_Gravity, 3.0f);
    EXPECT_EQ(axes[0].m_Sensitivity, 3.0f);
    EXPECT_TRUE(axes[0].m_Snap);
    // At 1000 per second the step for a 1 ms frame is already 1, so these buttons reach full
    // value, or fall back to 0, in a single frame of that length or longer.
    EXPECT_EQ(axes[2].m_Gravity, 1000.0f);
    EXPECT_EQ(axes[2].m_Sensitivity, 1000.0f);
    EXPECT_FALSE(axes[2].m_Snap);
    EXPECT_EQ(axes[6].m_Dead, 0.0f);
    EXPECT_EQ(axes[6].m_Sensitivity, 0.1f);
    EXPECT_EQ(axes[9].m_Dead, 0.19f);
    EXPECT_EQ(axes[9].m_Sensitivity, 1.0f);
}

TEST_F(InputManagerQueries, KeyPressedAndReleasedInOneFrame)
{
    const int space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false);
    // The key is already up again, but the press is remembered until InputEndFrame, so a tap
    // shorter than a frame isn't lost.
    EXPECT_TRUE(m_Input->GetKey(space));
    EXPECT_TRUE(m_Input->GetKeyDown(space));
    EXPECT_TRUE(m_Input->GetKeyUp(space));
    EXPECT_TRUE(m_Input->GetButtonDown("Jump"));
    EXPECT_TRUE(m_Input->GetButtonUp("Jump"));
    EXPECT_TRUE(m_Input->GetAnyKeyThisFrame());
    m_Input->InputEndFrame();
    EXPECT_FALSE(m_Input->GetKey(space));
    EXPECT_FALSE(m_Input->GetKeyDown(space));
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputManagerQueries, KeysOutsideTheTableAreIgnored)
{
    // Code 0 is what an unused button slot of an axis holds, so it must not read as pressed.
    for (int code : {0, -1, 570, 100000})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code)) << code;
    }
    EXPECT_FALSE(m_Input->GetAnyKey());
    // Valid slots are joysticks 0 to 11 and axes 0 to 27; 12 and 28 are the first values past the
    // upper ends.
    m_Input->SetJoystickPosition(12, 0, 1.0f);
    m_Input->SetJoystickPosition(0, 28, 1.0f);
    m_Input->SetJoystickPosition(-1, 0, 1.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, -1), 0.0f);
}

TEST_F(InputManagerQueries, SameNamedAxesAnswerTheLargerMagnitude)
{
    // "Horizontal" is both the arrow keys and joystick axis 0.
    m_Input->SetKeyState(StringToKey("left"), true);
    m_Input->SetJoystickPosition(3, 0, 0.595f);
    Frame(0.1f);
    // The arrow key has moved one step, 3 * 0.1 = 0.3 to the left, while the stick gives (0.595 -
    // 0.19) / 0.81 = 0.5, so the stick wins. Raw values skip the ramp, and there the key's -1 is
    // larger.
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    Frame(0.1f);
    // After the second step the key stands at -0.6 and overtakes the stick's 0.5.
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.6f, 1e-5f);
    // Joystick 0 took the largest of the real joysticks.
    m_Input->SetJoystickPosition(5, 1, -0.8f);
    m_Input->SetJoystickPosition(6, 1, 0.3f);
    Frame(0.1f);
    // Largest means by magnitude with the sign kept: -0.8 beats 0.3.
    EXPECT_FLOAT_EQ(m_Input->GetJoystickPosition(0, 1), -0.8f);
    EXPECT_EQ(m_Input->GetAxis("Nope"), 0.0f);
    EXPECT_FALSE(m_Input->GetButton("Nope"));
    EXPECT_FALSE(m_Input->HasAxisOrButton("Nope"));
    EXPECT_TRUE(m_Input->HasAxisOrButton("Submit"));
}

TEST_F(InputManagerQueries, ButtonsAndConfigureButton)
{
    m_Input->SetKeyState(StringToKey("joystick button 1"), true);
    EXPECT_TRUE(m_Input->GetButton("Cancel"));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire2"));
    int code = -1;
    // The any-joystick code is skipped.
    EXPECT_FALSE(m_Input->ConfigureButton(code));
    m_Input->SetKeyState(StringToKey("joystick 3 button 1"), true);
    m_Input->SetKeyState(StringToKey("z"), true);
    ASSERT_TRUE(m_Input->ConfigureButton(code));
    // Both new codes are down, and the keyboard key is the one reported rather than the joystick 3
    // button.
    EXPECT_EQ(code, StringToKey("z"));
    m_Input->InputEndFrame();
    // The keys are still held, but only presses from the current frame count.
    EXPECT_FALSE(m_Input->ConfigureButton(code));
}

TEST_F(InputManagerQueries, ResetInputAxesClearsEverything)
{
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->SetJoystickPosition(2, 4, 0.7f);
    m_Input->SetMouseDelta(Vector4f(1, 2, 0, 0));
    Frame(0.1f);
    ASSERT_NE(m_Input->GetAxis("Horizontal"), 0.0f);
    m_Input->ResetInputAxes();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    // No release was sent, so the reset itself has to drop the held key.
    EXPECT_FALSE(m_Input->GetKey(StringToKey("right")));
    EXPECT_EQ(m_Input->GetJoystickPosition(2, 4), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta().x, 0.0f);
}

TEST_F(InputManagerQueries, QuitFlagsMoveTogether)
{
    EXPECT_FALSE(m_Input->IsQuitRequested());
    // One call raises both flags, and CancelQuit has to lower both, or the two answers would
    // disagree.
    m_Input->QuitApplication();
    EXPECT_TRUE(m_Input->IsQuitRequested());
    EXPECT_TRUE(m_Input->ShouldQuit());
    m_Input->CancelQuit();
    EXPECT_FALSE(m_Input->IsQuitRequested());
    EXPECT_FALSE(m_Input->ShouldQuit());
}

// Serialized bytes written field by field.
struct ByteBuilder
{
    Bytes bytes;
    void Int(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    }
    void Float(float v)
    {
        int32_t i;
        std::memcpy(&i, &v, 4);
        Int(i);
    }
    void Byte(uint8_t v) { bytes.push_back(v); }
    // Pads with zeros up to a multiple of 4, counted from the start of the buffer; an aligned
    // buffer stays as it is.
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    // Length, characters, padding: "Steer" takes 4 + 5 + 3 = 12 bytes, and an empty string just
    // the 4 bytes of its length.
    void Str(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        Align();
    }
};

Bytes WriteManager(InputManager& manager)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    manager.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return ToBytes(data);
}

void ReadManager(InputManager& manager, const Bytes& bytes)
{
    dynamic_array<uint8_t> data = ToArray(bytes);
    MemoryCacheReader source(data);
    StreamedBinaryRead<false> transfer;
    CachedReader& reader = transfer.Init(kNoTransferInstructionFlags);
    reader.InitRead(source, 0, data.size());
    manager.VirtualRedirectTransfer(transfer);
    // Reading past the end would mean that the reader expects more fields or padding than the
    // writer produced.
    EXPECT_FALSE(reader.IsOutOfBounds());
}

using InputManagerSerialization = InputManagerTest;

TEST_F(InputManagerSerialization, AxisLayoutFieldByField)
{
    InputAxis axis = InputAxis::MakeAnalogKey(StringToKey("right"), StringToKey("left"), StringToKey("d"), 0);
    axis.SetName("Steer");
    axis.m_DescriptiveName = "Turn";
    axis.m_Invert = true;
    axis.m_Type = 2;
    axis.m_Axis = 5;
    axis.m_JoyNum = 3;
    m_Input->GetAxes().assign(1, axis);

    ByteBuilder expected;
    // The element count of the axis array comes first; with this one axis the whole result is 88
    // bytes.
    expected.Int(1);
    expected.Str("Steer");
    expected.Str("Turn");
    expected.Str("");
    // Buttons are stored by name, not by key code, and the negative one precedes the positive one
    // in both pairs.
    expected.Str("left");
    expected.Str("right");
    expected.Str("");
    expected.Str("d");
    expected.Float(3.0f);
    expected.Float(0.001f);
    expected.Float(3.0f);
    // Snap and invert take a byte each and share one padding step: 2 bytes of data, 2 zeros.
    expected.Byte(1);
    expected.Byte(1);
    expected.Align();
    expected.Int(2);
    expected.Int(5);
    expected.Int(3);
    EXPECT_EQ(WriteManager(*m_Input), expected.bytes);
}

TEST_F(InputManagerSerialization, DefaultsRoundTrip)
{
    const Bytes bytes = WriteManager(*m_Input);
    InputManager* copy = CreateObjectFromCode<InputManager>(kAwakeDefault);
    // Emptied so that axes the copy was created with can't pass for ones read from the bytes.
    copy->GetAxes().clear();
    ReadManager(*copy, bytes);
    ASSERT_EQ(copy->GetAxes().size(), m_Input->GetAxes().size());
    EXPECT_EQ(WriteManager(*copy), bytes);
    // Entry 17 is "Cancel"; its button travelled as a name and had to be turned back into a key
    // code.
    EXPECT_EQ(copy->GetAxes()[17].m_AltPositiveButton, StringToKey("joystick button 1"));
    DestroySingleObject(copy);
}

TEST_F(InputManagerSerialization, BadDeadZonesAndJoysticksFromDataAreCheckedOnLoad)
{
    // Fault mended: dead = 1 from a file gave NaN values, and a joystick number or axis from a file
    // indexed the 12 x 28 position array unchecked.
    InputAxis bad = InputAxis::MakeJoystick(40);
    bad.SetName("Bad");
    // Written straight to the field, because SetDeadZone would bring the value below 1 before it
    // reached the bytes.
    bad.m_Dead = 1.0f;
    bad.m_JoyNum = 20;
    InputAxis deadOne = InputAxis::MakeJoystick(0);
    deadOne.SetName("DeadOne");
    deadOne.m_Dead = 1.0f;
    deadOne.m_JoyNum = 1;
    m_Input->GetAxes().assign({bad, deadOne});
    const Bytes bytes = WriteManager(*m_Input);

    // Has to exist before the load, since the messages are logged while the data is read.
    LogCapture log;
    ReadManager(*m_Input, bytes);
    EXPECT_TRUE(log.Contains("Input axis 'Bad': joystick number 20 is outside 0..11"));
    EXPECT_TRUE(log.Contains("Input axis 'Bad': joystick axis 40 is outside 0..27"));
    EXPECT_TRUE(log.Contains("Input axis 'DeadOne': dead zone 1 is outside [0, 1)"));
    const InputManager::AxisList& axes = m_Input->GetAxes();
    EXPECT_LT(axes[1].m_Dead, 1.0f);
    // Out-of-range joysticks keep their numbers (written back unchanged) and read 0.
    EXPECT_EQ(axes[0].m_JoyNum, 20);
    EXPECT_EQ(axes[0].m_Axis, 40);
    m_Input->SetJoystickPosition(1, 0, 1.0f);
    Frame(0.1f);
    EXPECT_EQ(m_Input->GetAxis("Bad"), 0.0f);
    EXPECT_TRUE(std::isfinite(m_Input->GetAxis("DeadOne")));
    // At full deflection the rescale is (1 - dead) / (1 - dead), which is 1 for whatever dead zone
    // below 1 the load put in.
    EXPECT_EQ(m_Input->GetAxis("DeadOne"), 1.0f);
}
} // namespace

namespace
{
TEST_F(InputManagerSerialization, TypeTreeNamesTypesAndVersions)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, kNoTransferInstructionFlags);
    ASSERT_GT(tree.GetNodeCount(), 5u);
    EXPECT_STREQ(tree.GetString(tree.GetNode(0).m_TypeStrOffset), "InputManager");
    EXPECT_EQ(tree.GetNode(0).m_Version, 2);
    // The fields of one InputAxis (level 4: Base / m_Axes / Array / data / field), in order.
    std::vector<std::pair<std::string, std::string>> fields;
    int axisVersion = 0;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        const std::string type = tree.GetString(node.m_TypeStrOffset);
        // Checking the type as well makes sure the version comes from the axis element and not
        // from another node on this level.
        if (node.m_Level == 3 && type == "InputAxis")
            axisVersion = node.m_Version;
        // Nodes that describe a string's own contents lie deeper, so a string field is listed
        // once.
        if (node.m_Level == 4)
            fields.emplace_back(tree.GetString(node.m_NameStrOffset), type);
    }
    EXPECT_EQ(axisVersion, 3);
    // Same order as the bytes in AxisLayoutFieldByField; a field added, moved or retyped has to
    // change in both places.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_Name", "string"},
        {"descriptiveName", "string"},
        {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"},
        {"positiveButton", "string"},
        {"altNegativeButton", "string"},
        {"altPositiveButton", "string"},
        {"gravity", "float"},
        {"dead", "float"},
        {"sensitivity", "float"},
        {"snap", "bool"},
        {"invert", "bool"},
        {"type", "int"},
        {"axis", "int"},
        {"joyNum", "int"},
    };
    EXPECT_EQ(fields, expected);
}
} // namespace
