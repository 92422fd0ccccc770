#pragma once
// Control of the stand-in game host, for tests and the host program: what the host answers, which
// events it injects, and what the player did with it (every host call in order, buffer accounting).
// A C interface so that callers in other libraries share no allocator with the host library.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Back to the defaults: platform version 1001, an event manager offering kinds 3 and 7 (a remote of
    // type 1), gesture state 0 (working), fixed open-API values, nothing enabled, empty call log. Buffers
    // the player still holds are reclaimed.
    void TVHostControl_Reset(void);

    void TVHostControl_SetPlatformVersion(unsigned int version);
    // The version the player announced with Set_USE_GP_Pfm_VER, 0 before it did.
    unsigned int TVHostControl_GetAnnouncedVersion(void);
    // Without an event manager GP_GetInstance answers null.
    void TVHostControl_SetEventManagerPresent(int present);
    // Replaces the set of available event kinds; kinds outside 0..31 are ignored.
    void TVHostControl_SetAvailableKinds(const int* kinds, int count);
    int TVHostControl_IsKindEnabled(int kind);
    // Kind 3 delivers only once started after its latest enabling.
    int TVHostControl_IsTouchStarted(void);

    void TVHostControl_SetGestureState(int state);
    // Gesture instances handed out and not yet released.
    int TVHostControl_GetGestureInstancesHeld(void);

    // Null texts are stored as "".
    void TVHostControl_SetOpenAPIValues(const char* timeOnTV, const char* uid, const char* duid,
                                        int serverType);

    // Results of an injection.
    enum TVHostInjectResult
    {
        kTVHostInjectDelivered = 1,
        kTVHostInjectNotEnabled = 0, // the kind that carries this event is not enabled: dropped
        kTVHostInjectRefused = -1,   // the event queue refused it (full, or no queue yet)
    };

    // A sensor event (SDL type 23): sensorKind 2 accelerometer (needs kind 8), 3 gyroscope (needs kind 9),
    // any other value needs kind 8 or 9. The first buffer holds x, y, z; the second the host's timestamp
    // in milliseconds as a 64-bit integer. Both buffers belong to the player once delivered.
    int TVHostControl_InjectSensor(int sensorKind, float x, float y, float z);
    // A raw touch-pad event (SDL type 22): state (2 release, 3 move, ...) and position 0..1024. Delivered
    // when kind 7 is enabled, or kind 3 is enabled and started.
    int TVHostControl_InjectTouchPad(int state, uint16_t x, uint16_t y);

    struct TVHostHand
    {
        int32_t valid;
        uint16_t state; // 2 or 4: the hand is closed
        uint16_t x;     // 0..1920
        uint16_t y;     // 0..1080
    };
    // A two-hand event (SDL type 21), delivered when kind 6 is enabled.
    int TVHostControl_InjectTwoHand(const struct TVHostHand* first, const struct TVHostHand* second);

    struct TVHostBufferStats
    {
        uint64_t allocated;       // buffers handed out in sensor events
        uint64_t freedByPlayer;   // released through GP_FreeUserEvent
        uint64_t reclaimedByHost; // taken back by the host (event not delivered, or reset)
        uint64_t outstanding;     // handed out and not yet released
        uint64_t invalidFrees;    // GP_FreeUserEvent of null, of a foreign pointer or a second time
    };
    void TVHostControl_GetBufferStats(struct TVHostBufferStats* stats);

    // Every host call in order, such as "Get_GPlayer_Platform_Version", "Set_USE_GP_Pfm_VER 1001",
    // "GP_GetInstance", "GP_QueryEvent 3", "GP_EnableEvent 3", "GP_Start", "GP_FreeUserEvent",
    // "Gesture.GetInstance", "Gesture.GetState", "Gesture.ReleaseInstance", "OpenAPI.GetInstance",
    // "OpenAPI.GetTimeOnTV", "OpenAPI.GetUID", "OpenAPI.GetDUID", "OpenAPI.GetServerType".
    int TVHostControl_GetCallCount(void);
    // Copies entry `index` with its terminator; false when the index is out of range or it does not fit.
    int TVHostControl_GetCall(int index, char* buffer, size_t size);
    void TVHostControl_ClearCallLog(void);

#ifdef __cplusplus
}
#endif
