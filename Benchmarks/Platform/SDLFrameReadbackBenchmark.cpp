// Presenting a 1280x720 frame and reading it back on llvmpipe, against copying the same 3.7 MB in
// memory: the floor that later rendering benchmarks compare with.
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/SDLVideo.h"
#include "Platform/SDL/ZeltaSDLControl.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string.h>
#include <vector>

namespace
{
// Times copying a full RGBA frame between two memory blocks and, separately, swapping buffers and
// reading the frame back through OpenGL ES. The second opens a headless video mode and clears once
// before timing, so no drawing calls are made in the loop. Both count the same bytes per
// iteration, so their reported rates compare directly.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The cast comes first so that the whole product is computed in size_t: 1280 * 720 * 4 = 3,686,400
// bytes.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

void FrameReadbackBaseline(benchmark::State& state)
{
    std::vector<uint8_t> source(kFrameBytes, 0x5A);
    std::vector<uint8_t> target(kFrameBytes);
    for (auto _ : state)
    {
        memcpy(target.data(), source.data(), kFrameBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void FrameReadbackSwapAndReadPixels(benchmark::State& state)
{
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
    SDL_Init(SDL_INIT_VIDEO);
    // These attributes describe the context that SDL_SetVideoMode creates, so they must be set
    // before it.
    SDL_GLES_SetAttribute(SDL_GLES_RED_SIZE, 8);
    SDL_GLES_SetAttribute(SDL_GLES_GREEN_SIZE, 8);
    SDL_GLES_SetAttribute(SDL_GLES_BLUE_SIZE, 8);
    SDL_GLES_SetAttribute(SDL_GLES_ALPHA_SIZE, 8);
    SDL_GLES_SetAttribute(SDL_GLES_DEPTH_SIZE, 24);
    SDL_GLES_SetAttribute(SDL_GLES_STENCIL_SIZE, 8);
    if (SDL_SetVideoMode(kWidth, kHeight, 32, SDL_OPENGLES) == nullptr)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> target(kFrameBytes);
    for (auto _ : state)
    {
        SDL_GLES_SwapBuffers();
        // A row is 5,120 bytes, a multiple of GL's default pack alignment of 4, so no padding is
        // added and the frame fills target exactly.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, target.data());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
    SDL_Quit();
}
} // namespace

BENCHMARK(FrameReadbackBaseline)->Name("FrameReadback.Baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameReadbackSwapAndReadPixels)
    ->Name("FrameReadback.SwapAndReadPixels")
    ->Unit(benchmark::kMicrosecond);
