/*
 * Implements the host's event switches and the release of event buffers on top of the one shared
 * TVHostState. Each entry point takes the state's mutex and records the call before checking
 * anything, so refused calls are recorded too. Enabled kinds are bits in a mask; touch also has a
 * started flag, so its order is enable, then GP_Start.
 */
#include "Platform/TVHost/GPEventManager.h"

#include "Platform/TVHost/TVHostState.h"

namespace GPlayerEventManager
{
namespace
{
class HostEventManager : public IGPEventManager
{
public:
    bool GP_QueryEvent(int kind) override
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("GP_QueryEvent %d", kind);
        return state.IsAvailable(kind);
    }

    bool GP_EnableEvent(int kind) override
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("GP_EnableEvent %d", kind);
        // Checked before the shift below, so an unavailable kind leaves the mask untouched.
        if (!state.IsAvailable(kind))
            return false;
        // The kind is the bit number: touch (3) sets 0x8 and gyroscope (9) sets 0x200. Enabling a
        // kind twice leaves the mask the same, but for touch it still clears the started flag.
        state.m_EnabledKinds |= 1u << kind;
        // Each enabling of the touch source needs its own start.
        if (kind == kGPEventKindTouch)
            state.m_TouchStarted = false;
        return true;
    }

    bool GP_DisableEvent(int kind) override
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("GP_DisableEvent %d", kind);
        if (!state.IsAvailable(kind))
            return false;
        // Clears only this kind's bit. Disabling an available kind that is already off still
        // returns true.
        state.m_EnabledKinds &= ~(1u << kind);
        if (kind == kGPEventKindTouch)
            state.m_TouchStarted = false;
        return true;
    }

    bool GP_Start() override
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("GP_Start");
        // Starting before touch is enabled fails and leaves the flag as it was.
        if (!state.IsEnabled(kGPEventKindTouch))
            return false;
        state.m_TouchStarted = true;
        return true;
    }
};
} // namespace

IGPEventManager* IGPEventManager::GP_GetInstance()
{
    static HostEventManager s_Manager;
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("GP_GetInstance");
    // The manager is a static object that callers do not own; the presence flag is read on each
    // call, so the answer can change.
    return state.m_EventManagerPresent ? &s_Manager : nullptr;
}
} // namespace GPlayerEventManager

void GP_FreeUserEvent(void* buffer)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("GP_FreeUserEvent");
    if (buffer == nullptr)
    {
        ++state.m_InvalidFrees;
        TVHostDiagnostic("GP_FreeUserEvent: null buffer ignored");
        return;
    }
    // A successful release also ends the host's record of the buffer, so a second free of it lands
    // here. Each call to this function raises exactly one of the two counters.
    if (!state.ReleaseEventBuffer(buffer))
    {
        ++state.m_InvalidFrees;
        TVHostDiagnostic("GP_FreeUserEvent: the buffer was not handed out by the host, or was already freed");
        return;
    }
    ++state.m_BuffersFreedByPlayer;
}
