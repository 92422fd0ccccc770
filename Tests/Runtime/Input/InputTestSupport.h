#pragma once
// An input manager made from code and put in the manager table, as start-up does, for one test.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Input/InputFrameTime.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

inline float& TestDeltaTime()
{
    static float s_DeltaTime = 0.0f;
    return s_DeltaTime;
}

class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        m_Input = CreateObjectFromCode<InputManager>(kAwakeDefault);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        TestDeltaTime() = 0.0f;
        SetInputDeltaTimeFunction([] { return TestDeltaTime(); });
    }
    void TearDown() override
    {
        SetInputDeltaTimeFunction(nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }

    // One player-loop frame: the axes update, then the frame's edges are cleared.
    void Frame(float deltaTime)
    {
        TestDeltaTime() = deltaTime;
        m_Input->ProcessInput();
    }

    InputManager* m_Input = nullptr;
};
