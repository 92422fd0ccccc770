// Texture upload: Texture2D::UploadToGfxDevice of a 256 x 256 RGBA32 image with its mip chain
// against raw glTexImage2D of the same levels, on the same headless context in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Graphics/GLESBenchmarkDevice.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Uploads one generated mip chain again and again, first by direct glTexImage2D calls and then
// through a Texture2D object, both on the shared benchmark device. Pixel generation and texture
// setup happen before the timed loops, and each pass ends in glFinish so that it includes the
// completed upload.
constexpr int kSize = 256;

// Nine levels run from 256 down to 1, which makes 87381 pixels or 349524 bytes.
std::vector<uint8_t> Pixels()
{
    std::vector<uint8_t> pixels(size_t(ComputeMipChainSize(kTexFormatRGBA32, kSize, kSize, 9)));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    return pixels;
}

void RawUpload(benchmark::State& state)
{
    GfxDeviceGLES* device = GetBenchmarkGLESDevice();
    if (!device)
        return state.SkipWithError("no OpenGL ES device");
    ApiGLES& gl = device->GetApi();
    const std::vector<uint8_t> pixels = Pixels();
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    for (auto _ : state)
    {
        gl.glBindTexture(GL_TEXTURE_2D, name);
        size_t offset = 0;
        for (int level = 0, size = kSize; level < 9; ++level, size /= 2)
        {
            gl.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels.data() + offset);
            // Levels lie back to back, largest first: level 1 starts at 256 * 256 * 4 = 262144.
            offset += size_t(size) * size_t(size) * 4;
        }
        gl.glFinish();
    }
    gl.glDeleteTextures(1, &name);
    // The raw binds and the deletion bypassed the device's cached state.
    device->InvalidateState();
    state.SetBytesProcessed(int64_t(state.iterations() * pixels.size()));
}

void TextureUpload(benchmark::State& state)
{
    GfxDeviceGLES* device = GetBenchmarkGLESDevice();
    if (!device)
        return state.SkipWithError("no OpenGL ES device");
    const std::vector<uint8_t> pixels = Pixels();
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
    // The last argument asks for a mip chain, so the texture's storage has to match the nine
    // levels loaded next.
    texture->InitTexture(kSize, kSize, kTexFormatRGBA32, true);
    texture->LoadRawTextureData(pixels.data(), pixels.size());
    for (auto _ : state)
    {
        // Repeats the upload from pixel data loaded once, so that the load is not timed.
        texture->UploadToGfxDevice();
        device->GetApi().glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * pixels.size()));
}
} // namespace

BENCHMARK(RawUpload)->Name("TextureUpload.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(TextureUpload)->Name("TextureUpload.Texture2D")->Unit(benchmark::kMicrosecond)->Repetitions(5);
