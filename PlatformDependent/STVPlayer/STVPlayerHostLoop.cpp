/*
 * Runs the game's main loop on one thread. Each iteration lets the splash finish, takes over a
 * quit asked for by the host, and then steps input and the player, or only invokes the paused
 * callbacks. A quit is recorded in the input manager or, without one, in gAlreadyClosing, and
 * either ends the loop at the bottom of an iteration.
 */
#include "PlatformDependent/STVPlayer/STVPlayerHostLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "PlatformDependent/STVPlayer/STVInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerQuit.h"
#include "Runtime/Misc/SplashScreen.h"

bool gAlreadyClosing = false;

namespace
{
constexpr double kThrottleStepSeconds = 0.001;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

HostLoopClock s_Clock = {&SteadySeconds, &SleepSeconds};

bool IsQuitRequested()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->IsQuitRequested();
}

// The host's Quit, made on another thread, reaches the input manager here on the main thread.
void TakeHostQuitRequest()
{
    if (!IsPlayerQuitRequestedFromHost())
        return;
    if (InputManager* input = GetInputManagerPtr())
    {
        if (!input->IsQuitRequested())
            input->QuitApplication();
    }
    else
        gAlreadyClosing = true;
}

// Sleeps in 1 ms steps until the frame's budget is used up, 16.7 ms at 60 frames per second. Rates
// of 0 or less, and of 1000 or more, whose budget is no longer than one step, do not wait.
void Throttle(int targetFrameRate, double frameStart)
{
    if (targetFrameRate <= 0)
        return;
    const double budget = 1.0 / double(targetFrameRate);
    if (budget <= kThrottleStepSeconds)
        return;
    for (;;)
    {
        // A clock that went backwards counts as no time passed.
        const double elapsed = std::max(0.0, s_Clock.now() - frameStart);
        if (elapsed >= budget)
            return;
        s_Clock.sleep(kThrottleStepSeconds);
    }
}
} // namespace

void SetHostLoopClock(const HostLoopClock& clock)
{
    s_Clock.now = clock.now ? clock.now : &SteadySeconds;
    s_Clock.sleep = clock.sleep ? clock.sleep : &SleepSeconds;
}

void RunHostLoop()
{
    // The first scene is loaded by the splash, a Quit during it is seen once it is over.
    for (;;)
    {
        while (StepStartupSplash() == 1)
        {
        }
        const int targetFrameRate = GetTargetFrameRate();
        // Taken after the splash, so its time does not count against the first frame.
        const double frameStart = s_Clock.now();
        TakeHostQuitRequest();
        if (!gAlreadyClosing)
        {
            if (IsQuitRequested())
                gAlreadyClosing = true;
            else if (GetPlayerPause() == kPlayerPaused)
                GlobalCallbacks::Get().whilePaused.Invoke();
            else
            {
                // The pause takes hold here, but this iteration still runs a full frame; the next
                // one finds the player paused.
                if (GetPlayerPause() == kPlayerPausing)
                    SetPlayerPause(kPlayerPaused, true);
                InputProcess();
                PlayerLoop();
            }
        }
        // Asked again because the frame itself may have requested the quit.
        const bool quit = IsQuitRequested();
        Throttle(targetFrameRate, frameStart);
        if (gAlreadyClosing || quit)
            break;
    }
}
