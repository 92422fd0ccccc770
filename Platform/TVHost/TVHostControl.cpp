#include "Platform/TVHost/TVHostControl.h"

#include <cstring>

#include "Platform/TVHost/TVHostState.h"

// ResetToDefaults does not lock by itself, so the lock is taken here. std::mutex is not recursive:
// the state's methods must not lock it again.
void TVHostControl_Reset(void)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.ResetToDefaults();
}

void TVHostControl_SetPlatformVersion(unsigned int version)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_PlatformVersion = version;
}

unsigned int TVHostControl_GetAnnouncedVersion(void)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    return state.m_AnnouncedVersion;
}

void TVHostControl_SetEventManagerPresent(int present)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_EventManagerPresent = present != 0;
}

void TVHostControl_SetAvailableKinds(const int* kinds, int count)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    // The mask is rebuilt from zero, so a null or empty list leaves no kind available. For {3, 7}
    // it becomes 0x88.
    state.m_AvailableKinds = 0;
    for (int i = 0; kinds != nullptr && i < count; ++i)
    {
        // The range test keeps the shift within the 32 bits of the mask.
        if (kinds[i] >= 0 && kinds[i] <= kTVHostMaxKind)
            state.m_AvailableKinds |= 1u << kinds[i];
    }
    // A kind that is no longer available stops delivering.
    state.m_EnabledKinds &= state.m_AvailableKinds;
}

int TVHostControl_IsKindEnabled(int kind)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    return state.IsEnabled(kind);
}

int TVHostControl_IsTouchStarted(void)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    return state.m_TouchStarted;
}

void TVHostControl_SetGestureState(int gestureState)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_GestureState = gestureState;
}

int TVHostControl_GetGestureInstancesHeld(void)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    return state.m_GestureInstancesHeld;
}

void TVHostControl_SetOpenAPIValues(const char* timeOnTV, const char* uid, const char* duid, int serverType)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    // Assigning a null pointer to a std::string is undefined, hence the fallback. The strings keep
    // their own copies, so the caller's texts need not outlive the call.
    state.m_TimeOnTV = timeOnTV != nullptr ? timeOnTV : "";
    state.m_UID = uid != nullptr ? uid : "";
    state.m_DUID = duid != nullptr ? duid : "";
    state.m_ServerType = serverType;
}

void TVHostControl_GetBufferStats(TVHostBufferStats* stats)
{
    if (stats == nullptr)
        return;
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    // One lock covers all five reads, so the figures belong to the same moment.
    stats->allocated = state.m_BuffersAllocated;
    stats->freedByPlayer = state.m_BuffersFreedByPlayer;
    stats->reclaimedByHost = state.m_BuffersReclaimed;
    stats->outstanding = state.m_LiveBuffers.size();
    stats->invalidFrees = state.m_InvalidFrees;
}

int TVHostControl_GetCallCount(void)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    return static_cast<int>(state.m_Calls.size());
}

int TVHostControl_GetCall(int index, char* buffer, size_t size)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    // The index is checked here even if the caller has just asked for the count, since the log can
    // be cleared between the two calls.
    if (index < 0 || static_cast<size_t>(index) >= state.m_Calls.size() || buffer == nullptr)
        return 0;
    const std::string& call = state.m_Calls[index];
    // The terminator counts too: "GP_Start" has 8 characters and needs a size of at least 9. On
    // failure the buffer is left untouched.
    if (call.size() + 1 > size)
        return 0;
    std::memcpy(buffer, call.c_str(), call.size() + 1);
    return 1;
}

void TVHostControl_ClearCallLog(void)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.m_Calls.clear();
}
