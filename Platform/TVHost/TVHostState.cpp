/*
 * Holds the host's single state object and the bookkeeping for event buffers and the call log. A
 * buffer enters the live list in AllocateEventBuffer and leaves it either singly through
 * ReleaseEventBuffer or together with the rest in ReclaimAllBuffers. Construction and a later
 * reset share ResetToDefaults, so both start from the same values.
 */
#include "Platform/TVHost/TVHostState.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

TVHostState::TVHostState()
{
    ResetToDefaults();
}

TVHostState::~TVHostState()
{
    // Buffers the player never released must not outlive the library.
    ReclaimAllBuffers();
}

void TVHostState::ResetToDefaults()
{
    m_PlatformVersion = 1001;
    m_AnnouncedVersion = 0;
    m_EventManagerPresent = true;
    m_AvailableKinds = (1u << 3) | (1u << 7);
    m_EnabledKinds = 0;
    m_TouchStarted = false;
    m_GestureState = 0;
    m_GestureInstancesHeld = 0;
    m_TimeOnTV = "2024-01-01 00:00:00";
    m_UID = "zelta-user";
    m_DUID = "zelta-device-0001";
    m_ServerType = 0;
    // This adds to the reclaimed count, so it must run before the counters are zeroed; otherwise a
    // fresh state would start with a non-zero count.
    ReclaimAllBuffers();
    m_BuffersAllocated = 0;
    m_BuffersFreedByPlayer = 0;
    m_BuffersReclaimed = 0;
    m_InvalidFrees = 0;
    m_Calls.clear();
}

void TVHostState::RecordCall(const char* format, ...)
{
    char text[128];
    va_list arguments;
    va_start(arguments, format);
    // Longer entries are cut to 127 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    m_Calls.emplace_back(text);
}

bool TVHostState::IsAvailable(int kind) const
{
    // The range is tested before the shift, because shifting by a negative amount or by 32 and
    // more is undefined.
    return kind >= 0 && kind <= kTVHostMaxKind && (m_AvailableKinds & (1u << kind)) != 0;
}

bool TVHostState::IsEnabled(int kind) const
{
    return kind >= 0 && kind <= kTVHostMaxKind && (m_EnabledKinds & (1u << kind)) != 0;
}

void* TVHostState::AllocateEventBuffer(size_t size)
{
    void* buffer = std::calloc(1, size);
    m_LiveBuffers.push_back(buffer);
    ++m_BuffersAllocated;
    return buffer;
}

bool TVHostState::ReleaseEventBuffer(void* buffer)
{
    // The search compares addresses only, so a foreign pointer is never dereferenced or freed. The
    // last entry then fills the gap, which means the list keeps no order.
    auto found = std::find(m_LiveBuffers.begin(), m_LiveBuffers.end(), buffer);
    if (buffer == nullptr || found == m_LiveBuffers.end())
        return false;
    *found = m_LiveBuffers.back();
    m_LiveBuffers.pop_back();
    std::free(buffer);
    return true;
}

void TVHostState::ReclaimAllBuffers()
{
    for (void* buffer : m_LiveBuffers)
        std::free(buffer);
    m_BuffersReclaimed += m_LiveBuffers.size();
    m_LiveBuffers.clear();
}

TVHostState& GetTVHostState()
{
    // Built on the first call; the language makes that initialisation thread-safe.
    static TVHostState s_State;
    return s_State;
}

void TVHostDiagnostic(const char* text)
{
    std::fprintf(stderr, "TVHost: %s\n", text);
}
