#pragma once
// The stand-in host's shared state. Host calls may come from any thread (the player's main thread,
// tests injecting events), so every access holds m_Mutex.
// The standard library only: the host is not built from the engine (the player brings its own).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct TVHostState
{
    std::mutex m_Mutex;
    unsigned int m_PlatformVersion = 0;
    unsigned int m_AnnouncedVersion = 0;
    bool m_EventManagerPresent = true;
    uint32_t m_AvailableKinds = 0; // bit k: kind k can be delivered
    uint32_t m_EnabledKinds = 0;
    bool m_TouchStarted = false;
    int m_GestureState = 0;
    int m_GestureInstancesHeld = 0;
    std::string m_TimeOnTV;
    std::string m_UID;
    std::string m_DUID;
    int m_ServerType = 0;
    std::vector<void*> m_LiveBuffers;
    uint64_t m_BuffersAllocated = 0;
    uint64_t m_BuffersFreedByPlayer = 0;
    uint64_t m_BuffersReclaimed = 0;
    uint64_t m_InvalidFrees = 0;
    std::vector<std::string> m_Calls;

    TVHostState();
    ~TVHostState();

    // All of these expect m_Mutex to be held.
    void ResetToDefaults();
    void RecordCall(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsAvailable(int kind) const;
    bool IsEnabled(int kind) const;
    void* AllocateEventBuffer(size_t size);
    // Removes a live buffer and frees it; false when the host did not hand it out (or it is gone).
    bool ReleaseEventBuffer(void* buffer);
    void ReclaimAllBuffers();
};

TVHostState& GetTVHostState();

// The host's own complaints about how it is called, on standard error.
void TVHostDiagnostic(const char* text);

constexpr int kTVHostMaxKind = 31;
