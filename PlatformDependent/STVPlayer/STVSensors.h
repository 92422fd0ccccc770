#pragma once
// The motion remote's accelerometer and gyroscope, delivered by the host as sensor events (SDL type
// 23) while host event kinds 8 and 9 are enabled. Main thread only.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

union SDL_Event;

class STVSensors
{
public:
    // A gyroscope sample further than this from the previous one starts a new integration, and
    // without samples for this long the readings return to rest.
    static constexpr double kRestTimeout = 0.1;

    // Clears the enabled flag and puts every reading at rest.
    static void Init();
    // One sensor event: reads the host's buffer of three floats, then hands both buffers back.
    static void ProcessSensors(const SDL_Event& event);
    // Once per input pass: readings go back to rest without recent gyroscope samples.
    static void Update();
    // Sensors off (as SetGyroEnabled(0, false)).
    static void Disable();

    static bool IsGyroAvailable();
    // The index of these queries names a gyroscope; this platform has one, so it is ignored.
    static Vector3f GetAcceleration() { return s_Acceleration; }
    static Vector3f GetUserAcceleration(int) { return s_Acceleration; }
    static Vector3f GetGravity(int) { return s_Gravity; }
    static Vector3f GetGyroRotationRate(int) { return s_RotationRate; }
    static Vector3f GetGyroRotationRateUnbiased(int) { return s_RotationRate; }
    static Quaternionf GetAttitude(int) { return s_Attitude; }
    static float GetGyroUpdateInterval(int) { return 0.0f; }
    static void SetGyroUpdateInterval(int, float) {}
    static bool IsGyroEnabled(int) { return s_Enabled; }
    static void SetGyroEnabled(int index, bool on);

private:
    static void ResetReadings();

    static inline Vector3f s_Acceleration;
    static inline Vector3f s_Gravity;
    static inline Vector3f s_RotationRate;
    static inline Quaternionf s_Attitude = Quaternionf::identity;
    static inline double s_LastGyroTime = 0.0;
    static inline bool s_HasGyroSample = false;
    static inline bool s_Enabled = false;
};
