#pragma once
// Script behaviours on game objects, driven frame by frame through the player loop's behaviour and
// delayed-call steps with a fake clock. Scripts write into `Log()` through TestLog.Add.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

class ScriptClock : public DelayedCallClock
{
public:
    double GetCurTime() const override { return m_Time; }
    double GetFixedTime() const override { return m_Time; }
    double GetDynamicTime() const override { return m_Time; }
    int GetFrameCount() const override { return m_Frame; }
    double m_Time = 0.0;
    int m_Frame = 0;
};

inline std::vector<std::string>& ScriptLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline void TestLog_CUSTOM_Add(MonoString* entry)
{
    ScriptLog().push_back(ScriptingStringToZeltaStr(entry).c_str());
}

inline int TestLog_CUSTOM_ActiveCoroutines(MonoObject* behaviour)
{
    Object* object = ScriptingObjectToObject(behaviour);
    if (object == nullptr || !object->IsDerivedFrom<VudoRuvoviroz>())
        return -1;
    return int(static_cast<VudoRuvoviroz*>(object)->GetActiveCoroutines().Count());
}

class ScriptFixture : public GameObjectFixture
{
protected:
    static constexpr double kFrameTime = 0.1;

    void SetUp() override
    {
        EnsureMonoForTests();
        GameObjectFixture::SetUp();
        static const bool s_Registered = []
        {
            mono_add_internal_call("TestLog::Add", reinterpret_cast<const void*>(&TestLog_CUSTOM_Add));
            mono_add_internal_call("TestLog::ActiveCoroutines",
                                   reinterpret_cast<const void*>(&TestLog_CUSTOM_ActiveCoroutines));
            return true;
        }();
        (void)s_Registered;
        ScriptLog().clear();
        FindInstanceIDsOfType(TypeOf<MonoScript>(), m_ScriptsBefore, true);
        m_ManagerBefore = GetManagerFromContext(ManagerContext::kDelayedCallManager);
        GetDelayedCallManager().SetClock(&m_Clock);
    }

    void TearDown() override
    {
        GameObjectFixture::TearDown();
        GetDelayedCallManager().ClearAll();
        GetDelayedCallManager().SetClock(nullptr);
        if (&GetDelayedCallManager() != m_ManagerBefore)
            DestroySingleObject(&GetDelayedCallManager());
        // Scripts made for the fixture classes go with the test.
        InstanceIDList scripts;
        FindInstanceIDsOfType(TypeOf<MonoScript>(), scripts, true);
        for (int32_t id : scripts)
        {
            if (std::find(m_ScriptsBefore.begin(), m_ScriptsBefore.end(), id) == m_ScriptsBefore.end())
                DestroySingleObject(Object::IDToPointer(id));
        }
        GetScriptingManager().CollectGarbage();
        Coroutine::ProcessFinalizedWrappers();
    }

    VudoRuvoviroz* AddScript(GameObject& gameObject, const char* className, ZeltaStr* error = nullptr)
    {
        return static_cast<VudoRuvoviroz*>(
            AddComponent(gameObject, kClassVudoRuvoviroz,
                         reinterpret_cast<ScriptingClass*>(FixtureClass(className)), error));
    }

    // One frame as the player loop runs it: start-up calls, one fixed step, update, late update and
    // the end of the frame.
    void RunFrame()
    {
        ++m_Clock.m_Frame;
        m_Clock.m_Time += kFrameTime;
        DelayedCallManager& delayed = GetDelayedCallManager();
        delayed.Update(kDelayedCallStartup);
        gPlayerLoopCallbacks.FixedUpdateBehaviours();
        delayed.Update(kDelayedCallFixedStep);
        gPlayerLoopCallbacks.UpdateBehaviours();
        delayed.Update(kDelayedCallFrame);
        gPlayerLoopCallbacks.LateUpdateBehaviours();
        delayed.Update(kDelayedCallFrame);
        delayed.Update(kDelayedCallEndOfFrame);
    }

    std::vector<std::string> TakeScriptLog()
    {
        std::vector<std::string> log;
        log.swap(ScriptLog());
        return log;
    }

    ScriptClock m_Clock;
    Object* m_ManagerBefore = nullptr;
    InstanceIDList m_ScriptsBefore;
};
