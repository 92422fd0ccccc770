// Binding a material's pass: Material::SetPassFast against raw glUseProgram with the same uniforms
// (the matrix, the colour) and texture, alternating two materials so every call changes something.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Graphics/GLESBenchmarkDevice.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// GetSetup builds one shader, a one-texel texture and two materials that differ in colour, and
// both benchmarks reuse them. RawSetPass takes the GL program and texture name out of those
// objects and issues the calls itself, while MaterialSetPass goes through the materials. Both
// drive the same device, so its record of GL state has to be invalidated wherever raw calls have
// bypassed it. Without a device, or if the first pass fails, both report an error and measure
// nothing.
constexpr int kPasses = 1000;

// Both stages share one string; the VERTEX and FRAGMENT defines select which half is compiled.
const char* kSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 vUV;
void main() { vUV = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Color; }
#endif
)";

struct Setup
{
    Shader* shader = nullptr;
    Material* materials[2] = {};
    TextureID texture;
    bool ok = false;
};

Setup& GetSetup()
{
    static Setup s;
    // A non-null shader means a build was already attempted, so a failed one is not repeated. If
    // no device was found, both fields are still unset and the next call asks again.
    if (s.ok || s.shader)
        return s;
    GfxDeviceGLES* device = GetBenchmarkGLESDevice();
    if (!device)
        return s;
    GpuProgramDesc desc;
    desc.source = kSource;
    // Unit 0 matches the GL_TEXTURE0 that the baseline activates.
    desc.samplers.push_back({"_MainTex", 0});
    std::vector<uint8_t> entry;
    WriteGlesProgramData(kShaderGpuProgramGLES2, desc, entry);
    ShaderPlatformBlobs blobs;
    AddPlatformBlob(blobs, kShaderCompPlatformGLES3Plus, BuildProgramBlock({entry}));
    s.shader = CreateObjectFromCode<Shader>(kAwakeDefault);
    s.shader->CreateFromBlob(blobs, {{"", 0}}, kGfxRendererOpenGLES3x);
    s.texture = device->CreateTextureID();
    // One RGBA texel with all channels at full value, four bytes in total, so the fragment result
    // is simply _Color.
    const uint32_t texel = 0xFFFFFFFFu;
    device->UploadTexture2D(s.texture, kTexDim2D, reinterpret_cast<const uint8_t*>(&texel), 4, 1, 1,
                            kTexFormatRGBA32, 1, kTexColorSpaceLinear);
    for (int i = 0; i < 2; ++i)
    {
        s.materials[i] = Material::CreateMaterial(s.shader);
        // Only red differs, 0 for the first material and 1 for the second, which is enough to make
        // every switch upload a new colour.
        s.materials[i]->SetColor("_Color", ColorRGBAf(float(i), 0.5f, 0.25f, 1));
        s.materials[i]->SetTexture("_MainTex", s.texture);
    }
    s.ok = s.materials[0]->SetPassFast(*device); // compiles the program once
    return s;
}

void RawSetPass(benchmark::State& state)
{
    Setup& s = GetSetup();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    GfxDeviceGLES& device = *GetBenchmarkGLESDevice();
    ApiGLES& gl = device.GetApi();
    const Tessark::SubProgram* sub =
        s.shader->GetProgram().GetMatchingSubProgram(ShaderKeywordSet(), &device);
    // The program exists because GetSetup already ran a successful SetPassFast; its name and
    // uniform locations are fetched once, outside the timed loop.
    const GLuint program = static_cast<GlslGpuProgramGLES*>(sub->gpuProgram)->GetProgram();
    const GLint mvp = gl.glGetUniformLocation(program, "glstate_matrix_mvp");
    const GLint color = gl.glGetUniformLocation(program, "_Color");
    const GLuint texture = device.FindTexture(s.texture)->name;
    // Row i repeats the colour of material i, so both benchmarks upload the same values.
    const float colors[2][4] = {{0, 0.5f, 0.25f, 1}, {1, 0.5f, 0.25f, 1}};
    const Matrix4x4f matrix = Matrix4x4f::identity;
    for (auto _ : state)
    {
        for (int i = 0; i < kPasses; ++i)
        {
            gl.glUseProgram(program);
            gl.glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix.GetPtr());
            // The low bit of the counter alternates the rows: pass 0 uses red 0, pass 1 red 1,
            // pass 2 red 0 again.
            gl.glUniform4fv(color, 1, colors[i & 1]);
            gl.glActiveTexture(GL_TEXTURE0);
            gl.glBindTexture(GL_TEXTURE_2D, texture);
        }
        // Waits for the GL to finish, so queued work is charged to the iteration that issued it;
        // the wait is shared by 1000 passes.
        gl.glFinish();
    }
    // The calls above changed program, uniforms and texture without the device's knowledge, so
    // what it remembers must be discarded before it is used again.
    device.InvalidateState();
    state.SetItemsProcessed(state.iterations() * kPasses);
}

void MaterialSetPass(benchmark::State& state)
{
    Setup& s = GetSetup();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    GfxDeviceGLES& device = *GetBenchmarkGLESDevice();
    // Starts from unknown state, so the first pass cannot skip a binding on the strength of
    // earlier work.
    device.InvalidateState();
    for (auto _ : state)
    {
        for (int i = 0; i < kPasses; ++i)
            s.materials[i & 1]->SetPassFast(device);
        device.GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
}
} // namespace

// Five repetitions make the library report mean, median and deviation beside the single runs.
BENCHMARK(RawSetPass)->Name("SetPass.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(MaterialSetPass)->Name("SetPass.SetPassFast")->Unit(benchmark::kMicrosecond)->Repetitions(5);
