// The input pass over a full queue of remote events against a bare drain of the same queue, and an
// axis query by name against reading the value it answers from a plain array.
#include <benchmark/benchmark.h>

#include "Platform/SDL/SDLEvents.h"
#include "PlatformDependent/STVPlayer/STVInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"

namespace
{
// The queue holds 128 records; 512 events are four fills of it.
constexpr int kEventCount = 512;
constexpr int kQueueCapacity = SDL_MAXEVENTS;

InputManager& BenchmarkInputManager()
{
    static InputManager* s_Input = []
    {
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        InputManager* input = CreateObjectFromCode<InputManager>();
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        return input;
    }();
    return *s_Input;
}

void FillQueue(int count)
{
    // Remote keys and pointer motion alternate, as a person pressing arrows while pointing does.
    for (int i = 0; i < count; ++i)
    {
        SDL_Event event = {};
        if (i % 2 == 0)
        {
            event.key.type = (i / 2) % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.sym = SDLK_TV_UP + (i / 4) % 4;
        }
        else
        {
            event.motion.type = SDL_MOUSEMOTION;
            event.motion.x = static_cast<uint16_t>(i % 1280);
            event.motion.y = static_cast<uint16_t>(i % 720);
            event.motion.xrel = 1;
        }
        SDL_PushEvent(&event);
    }
}

void InputProcessEvents_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        int drained = 0;
        for (int done = 0; done < kEventCount; done += kQueueCapacity)
        {
            state.PauseTiming();
            FillQueue(kQueueCapacity);
            state.ResumeTiming();
            SDL_Event event;
            while (SDL_PollEvent(&event) == 1)
                drained += event.type;
        }
        benchmark::DoNotOptimize(drained);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventCount);
}
BENCHMARK(InputProcessEvents_Baseline)->Name("InputProcessEvents.Baseline");

void InputProcessEvents_InputProcess(benchmark::State& state)
{
    InputManager& input = BenchmarkInputManager();
    InputInit();
    for (auto _ : state)
    {
        for (int done = 0; done < kEventCount; done += kQueueCapacity)
        {
            state.PauseTiming();
            FillQueue(kQueueCapacity);
            state.ResumeTiming();
            InputProcess();
        }
        input.InputEndFrame();
        benchmark::DoNotOptimize(input.GetMousePosition());
    }
    InputShutdown();
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventCount);
}
BENCHMARK(InputProcessEvents_InputProcess)->Name("InputProcessEvents.InputProcess");

void GetAxis_Baseline(benchmark::State& state)
{
    // The value GetAxis("Horizontal") answers, kept where a caller could read it directly.
    float values[18] = {};
    values[9] = 0.5f;
    int index = 9;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(index);
        float value = values[index];
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(GetAxis_Baseline)->Name("GetAxis.Baseline");

void GetAxis_Horizontal(benchmark::State& state)
{
    InputManager& input = BenchmarkInputManager();
    const ZeltaStr name("Horizontal");
    input.SetJoystickPosition(1, 0, 0.5f);
    input.ProcessInput();
    for (auto _ : state)
    {
        float value = input.GetAxis(name);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(GetAxis_Horizontal)->Name("GetAxis.Horizontal");
} // namespace
