/*
 * Turns the host's sensor events into the acceleration, gravity, rotation rate and attitude that
 * the getters return. SetGyroEnabled switches the host's events on and off, ProcessSensors updates
 * the shared readings and gives the event's buffers back, and Update puts the readings to rest.
 * Only gyroscope samples move the time that Update checks, so accelerometer samples alone do not
 * keep the readings alive.
 */
#include "PlatformDependent/STVPlayer/STVSensors.h"

#include "Platform/SDL/SDLEvents.h"
#include "Platform/TVHost/GPEventManager.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "PlatformDependent/STVPlayer/STVInputHooks.h"
#include "PlatformDependent/STVPlayer/STVInputState.h"
#include "Runtime/Logging/LogAssert.h"

using GPlayerEventManager::IGPEventManager;

namespace
{
enum SensorKind
{
    kSensorAccelerometer = 2,
    kSensorGyroscope = 3,
};
} // namespace

void FreeSensorEventBuffers(const SDL_Event& event)
{
    // Both buffers belong to the player once delivered; a record without one carries null there.
    if (event.sensor.values != nullptr)
        GP_FreeUserEvent(event.sensor.values);
    if (event.sensor.extra != nullptr)
        GP_FreeUserEvent(event.sensor.extra);
}

void STVSensors::ResetReadings()
{
    s_Acceleration = Vector3f();
    s_Gravity = Vector3f();
    s_RotationRate = Vector3f();
    s_Attitude = Quaternionf::identity;
    // The time of the last sample is kept, but with this flag cleared the next sample integrates
    // over zero time.
    s_HasGyroSample = false;
}

void STVSensors::Init()
{
    s_Enabled = false;
    ResetReadings();
}

void STVSensors::ProcessSensors(const SDL_Event& event)
{
    const float* values = static_cast<const float*>(event.sensor.values);
    const int kind = event.sensor.sensor;
    if (values == nullptr)
    {
        ErrorString("STVSensors: sensor event without a value buffer");
    }
    else if (kind == kSensorAccelerometer)
    {
        // Rearranges the host's axes and divides by 9.8 to get units of g: values (0, 0, 9.8)
        // become (0, 1, 0).
        const Vector3f reading = Vector3f(-values[0], values[2], -values[1]) / 9.8f;
        printf_console("GP_EVENT_SENSOR_ACCELEROMETER: %2.2f %2.2f %2.2f\n", reading.x, reading.y, reading.z);
        // A low-pass filter separates gravity, and the acceleration is what remains, so gravity
        // has to be updated first. From rest, a steady reading of 1 gives gravity 0.2 and
        // acceleration 0.8, then 0.36 and 0.64: a constant pull moves over into gravity.
        s_Gravity = reading * 0.2f + s_Gravity * 0.8f;
        s_Acceleration = reading - s_Gravity;
    }
    else if (kind == kSensorGyroscope)
    {
        const Vector3f rate(-values[0], values[2], -values[1]);
        printf_console("GP_EVENT_SENSOR_GYROSCOPE: %2.2f %2.2f %2.2f\n", rate.x, rate.y, rate.z);
        s_RotationRate = rate;
        const double now = STVTimeSinceStartup();
        // The first sample after a pause has no interval to integrate over: the time of the last
        // sample before the pause would turn it into one huge rotation.
        double dt = 0.0;
        if (s_HasGyroSample && now - s_LastGyroTime <= kRestTimeout && now > s_LastGyroTime)
            dt = now - s_LastGyroTime;
        const float speed = Magnitude(rate);
        // Normalises the axis, except at speeds up to 0.01, where dividing by a value near zero is
        // avoided. A speed of 2 over 0.02 s turns the attitude by an angle of 0.04.
        const Vector3f axis = speed > 0.01f ? rate / speed : rate;
        s_Attitude = s_Attitude * AxisAngleToQuaternion(axis, speed * static_cast<float>(dt));
        s_LastGyroTime = now;
        s_HasGyroSample = true;
    }
    else
    {
        printf_console("STVSensors: Unhandled Event %d\n", kind);
    }
    // Reached from each branch, so the buffers also go back for an unhandled kind or a missing
    // value buffer.
    FreeSensorEventBuffers(event);
}

void STVSensors::Update()
{
    if (STVTimeSinceStartup() - s_LastGyroTime > kRestTimeout)
        ResetReadings();
}

void STVSensors::Disable()
{
    SetGyroEnabled(0, false);
}

bool STVSensors::IsGyroAvailable()
{
    return STVInput::GetAirMouseConnected();
}

void STVSensors::SetGyroEnabled(int, bool on)
{
    // A repeated call with the same state neither touches the host nor switches the touch pad and
    // gesture modes.
    if (on == s_Enabled)
        return;
    IGPEventManager* events = IGPEventManager::GP_GetInstance();
    if (on)
    {
        // Stays false unless the host offers at least one of the two sensors, so after a failed
        // attempt a later call tries again instead of returning early above.
        s_Enabled = false;
        STVInput::SetTouchPadMode(STVInput::kTouchPadOff);
        STVInput::SetGestureMode(STVInput::kGestureOff);
        if (events == nullptr)
            return;
        printf_console("Checking Accel..\n");
        if (events->GP_QueryEvent(GPlayerEventManager::kGPEventKindAccelerometer))
        {
            printf_console("Enabling Accel..\n");
            events->GP_EnableEvent(GPlayerEventManager::kGPEventKindAccelerometer);
            s_Enabled = true;
        }
        printf_console("Checking Gyro..\n");
        if (events->GP_QueryEvent(GPlayerEventManager::kGPEventKindGyroscope))
        {
            printf_console("Enabling Gyro..\n");
            events->GP_EnableEvent(GPlayerEventManager::kGPEventKindGyroscope);
            s_Enabled = true;
        }
    }
    else
    {
        printf_console("Disabling Accel / Gyro..\n");
        s_Enabled = false;
        if (events == nullptr)
            return;
        events->GP_DisableEvent(GPlayerEventManager::kGPEventKindAccelerometer);
        events->GP_DisableEvent(GPlayerEventManager::kGPEventKindGyroscope);
    }
}
