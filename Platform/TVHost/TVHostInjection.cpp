// Injected host events: the host checks that the carrying kind is enabled, hands out the buffers of
// sensor events, and takes them back itself when the event never reaches the player.
#include "Platform/TVHost/TVHostControl.h"

#include <cstring>

#include "Platform/TVHost/GPEventManager.h"
#include "Platform/TVHost/TVHostDelivery.h"
#include "Platform/TVHost/TVHostState.h"

using namespace GPlayerEventManager;

namespace
{
// Layout of the second sensor buffer: a single 64-bit integer.
struct SensorTimestamp
{
    uint64_t m_Milliseconds;
};

// Call this without holding the state's mutex: a refused event makes it lock that mutex to take
// the buffers back. A refused sensor event adds 2 to the reclaimed count, while touch and two-hand
// records carry null buffers and add nothing.
int Deliver(const TVHostEventRecord& record)
{
    if (TVHostDeliverEvent(record))
        return kTVHostInjectDelivered;
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    for (void* buffer : {record.m_Buffer1, record.m_Buffer2})
    {
        // A buffer that is no longer live, for instance after a reset in between, gives false here
        // and is not counted again.
        if (buffer != nullptr && state.ReleaseEventBuffer(buffer))
            ++state.m_BuffersReclaimed;
    }
    return kTVHostInjectRefused;
}
} // namespace

int TVHostControl_InjectSensor(int sensorKind, float x, float y, float z)
{
    TVHostEventRecord record;
    record.m_Type = 23;
    record.m_SensorKind = static_cast<uint8_t>(sensorKind);
    {
        // One lock spans the check and both allocations, so the kind cannot be disabled in
        // between. The block ends before Deliver, which may need the same mutex.
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        const bool accelerometer = state.IsEnabled(kGPEventKindAccelerometer);
        const bool gyroscope = state.IsEnabled(kGPEventKindGyroscope);
        const bool enabled = sensorKind == 2   ? accelerometer
                             : sensorKind == 3 ? gyroscope
                                               : accelerometer || gyroscope;
        // Leaving before the first allocation means a dropped event has no buffers to take back.
        if (!enabled)
            return kTVHostInjectNotEnabled;
        const float reading[3] = {x, y, z};
        record.m_Buffer1 = state.AllocateEventBuffer(sizeof(reading));
        std::memcpy(record.m_Buffer1, reading, sizeof(reading));
        // The stamp is taken from the allocation counter after the first buffer was counted: 1 for
        // the first sensor event after a reset, 3 for the second, so it rises with each event.
        SensorTimestamp stamp = {state.m_BuffersAllocated};
        record.m_Buffer2 = state.AllocateEventBuffer(sizeof(stamp));
        std::memcpy(record.m_Buffer2, &stamp, sizeof(stamp));
    }
    return Deliver(record);
}

int TVHostControl_InjectTouchPad(int touchState, uint16_t x, uint16_t y)
{
    TVHostEventRecord record;
    record.m_Type = 22;
    record.m_TouchState = touchState;
    record.m_TouchX = x;
    record.m_TouchY = y;
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        // The started flag counts only together with an enabled touch kind, while the raw
        // touch-pad kind delivers without any start.
        const bool touch = state.IsEnabled(kGPEventKindTouch) && state.m_TouchStarted;
        if (!touch && !state.IsEnabled(kGPEventKindRawTouchPad))
            return kTVHostInjectNotEnabled;
    }
    return Deliver(record);
}

int TVHostControl_InjectTwoHand(const TVHostHand* first, const TVHostHand* second)
{
    TVHostEventRecord record;
    record.m_Type = 21;
    // A null hand keeps the record's zeroed entry, which is delivered as a hand that is not valid.
    if (first != nullptr)
        record.m_Hands[0] = *first;
    if (second != nullptr)
        record.m_Hands[1] = *second;
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        if (!state.IsEnabled(kGPEventKindHandGesture))
            return kTVHostInjectNotEnabled;
    }
    return Deliver(record);
}
