// Internal calls of ZeltaEngine.Time.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// Builds one property getter. Function is pasted into the C++ name, Name only feeds the label of
// the check, and Expression is evaluated where the local time is in scope, which is why the uses
// below can write time.GetDeltaTime(). For example, (FrameCount, frameCount, int,
// time.GetFrameCount()) yields int Time_Get_Custom_PropFrameCount() with the label
// "get_frameCount".
#define ZELTA_TIME_GETTER(Function, Name, Type, Expression)                                                  \
    Type Time_Get_Custom_Prop##Function()                                                                    \
    {                                                                                                        \
        SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_" #Name);                                           \
        const TimeManager& time = GetTimeManager();                                                          \
        return Type(Expression);                                                                             \
    }

// Type must equal the managed property's type, because the result is converted to it before it
// crosses: float for the times and the scale, int for the frame count and capture framerate.
ZELTA_TIME_GETTER(Time, time, float, time.GetCurTime())
ZELTA_TIME_GETTER(DeltaTime, deltaTime, float, time.GetDeltaTime())
ZELTA_TIME_GETTER(FixedTime, fixedTime, float, time.GetFixedTime())
ZELTA_TIME_GETTER(FixedDeltaTime, fixedDeltaTime, float, time.GetFixedDeltaTime())
ZELTA_TIME_GETTER(UnscaledTime, unscaledTime, float, time.GetUnscaledTime())
ZELTA_TIME_GETTER(UnscaledDeltaTime, unscaledDeltaTime, float, time.GetUnscaledDeltaTime())
ZELTA_TIME_GETTER(SmoothDeltaTime, smoothDeltaTime, float, time.GetSmoothDeltaTime())
ZELTA_TIME_GETTER(TimeSinceLevelLoad, timeSinceLevelLoad, float, time.GetTimeSinceLevelLoad())
ZELTA_TIME_GETTER(RealtimeSinceStartup, realtimeSinceStartup, float, time.GetRealtime())
ZELTA_TIME_GETTER(FrameCount, frameCount, int, time.GetFrameCount())
ZELTA_TIME_GETTER(TimeScale, timeScale, float, time.GetTimeScale())
ZELTA_TIME_GETTER(CaptureFramerate, captureFramerate, int, time.GetCaptureFramerate())
#undef ZELTA_TIME_GETTER

void Time_Set_Custom_PropTimeScale(float value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("set_timeScale");
    // The scale is handed over as it is; any limit on it has to come from SetTimeScale.
    GetTimeManager().SetTimeScale(value);
}

void Time_Set_Custom_PropCaptureFramerate(int value)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("set_captureFramerate");
    // Negative rates are folded into 0, so the manager receives no value below zero from scripts:
    // -5 becomes 0, while 30 stays 30.
    GetTimeManager().SetCaptureFramerate(value > 0 ? value : 0);
}
} // namespace

void ExportTimeBindings()
{
    // Only timeScale and captureFramerate have a setter entry. Each setter directly follows its
    // getter, and kFunctions has to interleave them the same way.
    static const char* const kNames[] = {
        "ZeltaEngine.Time::get_time",
        "ZeltaEngine.Time::get_deltaTime",
        "ZeltaEngine.Time::get_fixedTime",
        "ZeltaEngine.Time::get_fixedDeltaTime",
        "ZeltaEngine.Time::get_unscaledTime",
        "ZeltaEngine.Time::get_unscaledDeltaTime",
        "ZeltaEngine.Time::get_smoothDeltaTime",
        "ZeltaEngine.Time::get_timeSinceLevelLoad",
        "ZeltaEngine.Time::get_realtimeSinceStartup",
        "ZeltaEngine.Time::get_frameCount",
        "ZeltaEngine.Time::get_timeScale",
        "ZeltaEngine.Time::set_timeScale",
        "ZeltaEngine.Time::get_captureFramerate",
        "ZeltaEngine.Time::set_captureFramerate",
        nullptr,
    };
    // A getter and setter exchanged here would still compile, as the casts drop the parameter
    // lists; reading the property would then run the setter. Compare both lists line by line after
    // an edit.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Time_Get_Custom_PropTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropDeltaTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropFixedTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropFixedDeltaTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropUnscaledTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropUnscaledDeltaTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropSmoothDeltaTime),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropTimeSinceLevelLoad),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropRealtimeSinceStartup),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropFrameCount),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropTimeScale),
        reinterpret_cast<const void*>(&Time_Set_Custom_PropTimeScale),
        reinterpret_cast<const void*>(&Time_Get_Custom_PropCaptureFramerate),
        reinterpret_cast<const void*>(&Time_Set_Custom_PropCaptureFramerate),
        nullptr,
    };
    // The tables are static, and a repeated call simply registers the same pairs again.
    RegisterInternalCallTable(kNames, kFunctions);
}
