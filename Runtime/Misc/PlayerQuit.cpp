#include "Runtime/Misc/PlayerQuit.h"

#include <atomic>

namespace
{
// Constant-initialised: valid before any static constructor and after every static destructor.
constinit std::atomic<bool> s_QuitRequested{false};
} // namespace

void RequestPlayerQuitFromHost()
{
    s_QuitRequested.store(true, std::memory_order_release);
}

bool IsPlayerQuitRequestedFromHost()
{
    return s_QuitRequested.load(std::memory_order_acquire);
}

void ResetPlayerQuitRequestFromHost()
{
    s_QuitRequested.store(false, std::memory_order_release);
}
