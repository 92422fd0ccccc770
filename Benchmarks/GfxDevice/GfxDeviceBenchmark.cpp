// The OpenGL ES device against raw GL loops on the same headless context in the same run.
//   GfxDrawsMinimal: 10,000 small draws with one matrix uniform each; the baseline issues only the
//     calls that change something (the uniform and the draw).
//   GfxDrawsNaive: the same draws; the baseline sets program, texture, buffers and state again for
//     every draw, as a straightforward renderer would. The device variant is the same in both groups.
//   GfxBatching: dynamic batching of small meshes against a raw loop doing the same copy, transform,
//     upload and draw.
//   GfxBufferUpdate: UpdateBuffer against raw glBufferData of the same size.
// Each runs five times: the ratio uses the best of each (the machine is shared and llvmpipe's
// rasteriser threads compete with everything else on it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"
#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
// Compares work sent through the GLES device with hand-written GL calls, all on one lazily built
// scene that holds the device, a program, a textured quad, state objects and a grid of matrices.
// Raw variants take the native GL names out of the device's own objects and call InvalidateState
// when they are done, because their calls bypass the device's state cache. Device variants
// invalidate before they begin, then use the device's interface. Draw and batching passes wait for
// completion inside the timed loop, while buffer updates wait after it.
const int kDraws = 10000;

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
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV); }
#endif
)";

// Owns the device through the unique_ptr; the program, buffers and state objects are plain
// pointers to things that device created, so they are usable only while it lives.
struct Scene
{
    std::unique_ptr<GfxDeviceGLES> device;
    GpuProgram* program = nullptr;
    GpuProgramParameters params;
    GfxBuffer* vb = nullptr;
    GfxBuffer* ib = nullptr;
    TextureID texture;
    VertexDeclaration decl;
    ChannelAssigns channels;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    std::vector<Matrix4x4f> matrices;
    // Stays false if either the device or the program could not be created. Benchmarks test it
    // before they use the other members.
    bool ok = false;
};

// Kept until the process ends: the device must not be destroyed after the memory manager at exit.
Scene& GetScene()
{
    static Scene& s = *new Scene();
    // A device without a program also returns here, with ok still false. If device creation
    // failed, both tests fail and the next call tries again.
    if (s.device || s.ok)
        return s;
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
    SDL_Init(SDL_INIT_VIDEO);
    GfxDeviceGLESOptions options;
    options.context.defaultScreenWidth = 64;
    options.context.defaultScreenHeight = 64;
    s.device.reset(CreateGLESGfxDevice(kGfxRendererOpenGLES3x, kGfxLevelES3, options));
    if (!s.device)
        return s;
    GfxDeviceGLES& d = *s.device;
    GpuProgramDesc desc;
    desc.source = kSource;
    s.program = d.CreateGpuProgram(desc, s.params);
    // Each row is x, y, z, u, v: five floats, hence the stride of 20 bytes and the texture
    // coordinate at byte 12. The quad is 0.02 wide, the same as the grid step of the matrices
    // below.
    const float quad[4][5] = {{-0.01f, -0.01f, 0, 0, 0},
                              {-0.01f, 0.01f, 0, 0, 1},
                              {0.01f, 0.01f, 0, 1, 1},
                              {0.01f, -0.01f, 0, 1, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    s.vb = d.CreateVertexBuffer();
    s.ib = d.CreateIndexBuffer();
    d.UpdateBuffer(s.vb, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(quad), quad);
    d.UpdateBuffer(s.ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(indices), indices);
    s.texture = d.CreateTextureID();
    // On a little-endian machine 0xFF0000FF is stored as FF 00 00 FF, opaque red in RGBA32; the
    // others are green, blue and white.
    const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    d.UploadTexture2D(s.texture, kTexDim2D, reinterpret_cast<const uint8_t*>(texels), sizeof(texels), 2, 2,
                      kTexFormatRGBA32, 1, kTexColorSpaceLinear);
    s.decl.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    s.decl.channels[kShaderChannelTexCoord0] = {0, 12, kVertexFormatFloat, 2};
    s.channels.Assign(kShaderChannelVertex);
    s.channels.Assign(kShaderChannelTexCoord0);
    GfxDepthState depth;
    // Passes redraw the same quads at z = 0 with no clear between them. Less-or-equal lets an
    // equal depth through, where a strict less would reject the repeats and leave less to
    // rasterise.
    depth.depthFunc = kFuncLEqual;
    s.depth = d.CreateDepthState(depth);
    GfxBlendState blend;
    blend.renderTarget[0].srcBlend = kBlendSrcAlpha;
    blend.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    s.blend = d.CreateBlendState(blend);
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    s.raster = d.CreateRasterState(raster);
    for (int i = 0; i < kDraws; ++i)
    {
        Matrix4x4f m;
        // Lays the quads out 100 to a row in steps of 0.02 from -1. Draw 250 is column 50, row 2,
        // at (0, -0.96); draw 9999 ends at (0.98, 0.98).
        m.SetTranslate(Vector3f(float(i % 100) * 0.02f - 1.0f, float(i / 100) * 0.02f - 1.0f, 0));
        s.matrices.push_back(m);
    }
    s.ok = s.program != nullptr;
    return s;
}

// Gets the GL name behind a device buffer. The cast is unchecked, so the buffer must come from the
// GLES device; GetScene has already filled both buffers that are passed here.
GLuint NativeBuffer(GfxBuffer* b)
{
    return static_cast<DrawBufferGLES*>(b)->m_Data->GetBuffer();
}

// The state a raw loop sets once; the device's cache is told that outside code touched GL.
void RawSetup(Scene& s, ApiGLES& gl, GLint& mvp)
{
    const GLuint program = static_cast<GlslGpuProgramGLES*>(s.program)->GetProgram();
    gl.glUseProgram(program);
    // Written back to the caller, who needs it for the matrix upload. A result of -1 would make GL
    // ignore that upload silently.
    mvp = gl.glGetUniformLocation(program, "glstate_matrix_mvp");
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, s.device->FindTexture(s.texture)->name);
    gl.glBindBuffer(GL_ARRAY_BUFFER, NativeBuffer(s.vb));
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, NativeBuffer(s.ib));
    // Attributes 0 and 1 are taken to be the position and the texture coordinate; their locations
    // are not queried. The pointers are byte offsets into the buffer bound to GL_ARRAY_BUFFER at
    // this moment, so the bind above has to come first.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    gl.glEnableVertexAttribArray(0);
    gl.glEnableVertexAttribArray(1);
    gl.glEnable(GL_BLEND);
    // The colour factors match the blend state built in GetScene. Change both together, or the raw
    // and device variants blend differently.
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDisable(GL_CULL_FACE);
}

void RawMinimal(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    ApiGLES& gl = s.device->GetApi();
    GLint mvp = -1;
    for (auto _ : state)
    {
        // Inside the timed pass, but its cost is spread over 10,000 draws.
        RawSetup(s, gl, mvp);
        for (int i = 0; i < kDraws; ++i)
        {
            // With transpose off, GL reads the 16 floats as column-major, so GetPtr has to supply
            // them in that order.
            gl.glUniformMatrix4fv(mvp, 1, GL_FALSE, s.matrices[i].GetPtr());
            // The null pointer means offset 0 in the bound element buffer, which holds the six
            // indices of the quad.
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // Blocks until GL has executed the draws, so the pass measures finished work and not just
        // queued commands.
        gl.glFinish();
    }
    // The cache still describes the state from before the raw calls; without this the device could
    // skip a call it needs.
    s.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

// Differs from RawMinimal in one thing: the whole setup runs again before each draw.
void RawNaive(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    ApiGLES& gl = s.device->GetApi();
    GLint mvp = -1;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            RawSetup(s, gl, mvp);
            gl.glUniformMatrix4fv(mvp, 1, GL_FALSE, s.matrices[i].GetPtr());
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    s.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

// Registered twice below, once beside each raw baseline, so both groups compare against the same
// device code.
void ThroughDevice(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    GfxDeviceGLES& d = *s.device;
    d.InvalidateState();
    // With view and projection both identity, the world matrix alone places each quad, as the
    // uploaded matrix does in the raw loops.
    d.SetViewMatrix(Matrix4x4f::identity);
    d.SetProjectionMatrix(Matrix4x4f::identity);
    GfxTextureParam tex;
    tex.textureID = s.texture;
    // The name must match the sampler declared in kSource, because the result is dereferenced
    // directly.
    tex.samplerUnit = s.params.FindTexture("_MainTex")->samplerUnit;
    VertexStreamSource stream{s.vb, 20};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    for (auto _ : state)
    {
        // Every draw asks for its whole state, as the render loop does; the cache drops repeats.
        for (int i = 0; i < kDraws; ++i)
        {
            d.SetShaders(s.program, &s.params, nullptr);
            d.SetTextures(kShaderFragment, 1, &tex);
            d.SetBlendState(s.blend);
            d.SetDepthState(s.depth);
            d.SetRasterState(s.raster);
            d.SetWorldMatrix(s.matrices[i]);
            d.DrawBuffers(s.ib, &stream, 1, &range, 1, s.decl, s.channels);
        }
        d.FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}

// Batching: 200 meshes of 24 vertices (6 quads) each.
const int kMeshes = 200;
// Must be a multiple of 4, since it is divided into quads. The whole batch has 200 * 24 = 4800
// vertices, which 16-bit indices can address.
const int kMeshVertices = 24;
// Five packed floats, 20 bytes, laid out as the scene's vertex declaration describes: position at
// 0, texture coordinate at 12.
struct BatchVertex
{
    float pos[3];
    float uv[2];
};
// Bits 0 and 1 of the index choose x and y, and z rises by 0.001 per vertex. Vertex 6 gets
// position (0, 0.01, 0.006) and texture coordinate (0, 1).
std::vector<BatchVertex> MakeMesh()
{
    std::vector<BatchVertex> v(kMeshVertices);
    for (int i = 0; i < kMeshVertices; ++i)
        v[i] = {{float(i % 2) * 0.01f, float(i / 2 % 2) * 0.01f, float(i) * 0.001f},
                {float(i % 2), float(i / 2 % 2)}};
    return v;
}
// Consecutive indices, four to a quad. The raw loop expands them to triangles itself; the device
// receives them as kPrimitiveQuads.
std::vector<uint16_t> MakeQuadIndices()
{
    std::vector<uint16_t> q(kMeshVertices);
    for (int i = 0; i < kMeshVertices; ++i)
        q[i] = uint16_t(i);
    return q;
}

void BatchingRaw(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    ApiGLES& gl = s.device->GetApi();
    const std::vector<BatchVertex> mesh = MakeMesh();
    const std::vector<uint16_t> quads = MakeQuadIndices();
    // Allocated once outside the timed loop and overwritten in each pass. The index array holds
    // 4800 / 4 * 6 = 7200 entries.
    std::vector<BatchVertex> vertices(size_t(kMeshes) * kMeshVertices);
    std::vector<uint16_t> indices(size_t(kMeshes) * kMeshVertices / 4 * 6);
    GLuint buffers[2];
    gl.glGenBuffers(2, buffers);
    GLint mvp = -1;
    for (auto _ : state)
    {
        for (int m = 0; m < kMeshes; ++m)
        {
            const Matrix4x4f& matrix = s.matrices[m];
            BatchVertex* out = &vertices[size_t(m) * kMeshVertices];
            // Copies whole vertices first so the texture coordinates come along; the positions are
            // then transformed in place.
            std::memcpy(out, mesh.data(), sizeof(BatchVertex) * kMeshVertices);
            for (int v = 0; v < kMeshVertices; ++v)
            {
                Vector3f p(out[v].pos[0], out[v].pos[1], out[v].pos[2]);
                p = matrix.MultiplyPoint3(p);
                // Relies on Vector3f being exactly three packed floats; a larger type would
                // overwrite uv.
                std::memcpy(out[v].pos, &p, sizeof(p));
            }
            uint16_t* ib = &indices[size_t(m) * kMeshVertices / 4 * 6];
            for (int q = 0; q < kMeshVertices / 4; ++q)
            {
                // Rebases the quad onto its mesh's vertices. Mesh 3, quad 2 gives 3 * 24 + 8 = 80,
                // so the six indices are 80, 81, 82, 80, 82, 83.
                const uint16_t b = uint16_t(m * kMeshVertices + quads[q * 4]);
                const uint16_t e[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                       b, uint16_t(b + 2), uint16_t(b + 3)};
                std::memcpy(ib + q * 6, e, sizeof(e));
            }
        }
        // Binds the scene's own quad buffers, so it has to run before the batch buffers are bound.
        // The attribute pointers are then set again below, because each keeps the buffer that was
        // bound when it was set.
        RawSetup(s, gl, mvp);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(BatchVertex)), vertices.data(),
                        GL_STREAM_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                        GL_STREAM_DRAW);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
        // The positions were already transformed on the CPU, so the shader must not move them
        // again.
        gl.glUniformMatrix4fv(mvp, 1, GL_FALSE, Matrix4x4f::identity.GetPtr());
        gl.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        gl.glFinish();
    }
    gl.glDeleteBuffers(2, buffers);
    s.device->InvalidateState();
    // Items are vertices here, 4800 per pass, not draws.
    state.SetItemsProcessed(state.iterations() * kMeshes * kMeshVertices);
}

void BatchingDevice(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    GfxDeviceGLES& d = *s.device;
    d.InvalidateState();
    const std::vector<BatchVertex> mesh = MakeMesh();
    const std::vector<uint16_t> quads = MakeQuadIndices();
    GfxTextureParam tex;
    tex.textureID = s.texture;
    tex.samplerUnit = 0;
    d.SetViewMatrix(Matrix4x4f::identity);
    d.SetProjectionMatrix(Matrix4x4f::identity);
    for (auto _ : state)
    {
        d.SetShaders(s.program, &s.params, nullptr);
        d.SetTextures(kShaderFragment, 1, &tex);
        d.SetBlendState(s.blend);
        d.SetDepthState(s.depth);
        d.SetRasterState(s.raster);
        // Reserves room for all 4800 vertices and 4800 quad indices up front, so the meshes added
        // below must not exceed these totals.
        d.BeginDynamicBatching(s.channels, sizeof(BatchVertex), kMeshes * kMeshVertices, s.decl,
                               kMeshes * kMeshVertices, kMeshes * kMeshVertices, kPrimitiveQuads);
        // The scene's matrices are pure translations, which is why the no-scale transform type
        // holds for each mesh and for the batch.
        for (int m = 0; m < kMeshes; ++m)
            d.DynamicBatchMesh(s.matrices[m], reinterpret_cast<const uint8_t*>(mesh.data()), 0, kMeshVertices,
                               quads.data(), kMeshVertices, kTransformTypeNoScale);
        d.EndDynamicBatching(kTransformTypeNoScale);
        d.FinishRendering();
        GetBufferManagerGLES().AdvanceFrame();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kMeshVertices);
}

const size_t kUpdateBytes = 64 * 1024;

void BufferUpdateRaw(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    ApiGLES& gl = s.device->GetApi();
    std::vector<uint8_t> data(kUpdateBytes, 1);
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (auto _ : state)
    {
        // Changes one byte so that successive uploads differ; the value wraps from 255 to 0.
        data[0]++;
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), data.data(), GL_DYNAMIC_DRAW);
    }
    // Outside the timed loop, so the figure covers the upload calls and not a wait after each one.
    gl.glFinish();
    gl.glDeleteBuffers(1, &buffer);
    s.device->InvalidateState();
    state.SetBytesProcessed(int64_t(state.iterations() * kUpdateBytes));
}

void BufferUpdateDevice(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    GfxDeviceGLES& d = *s.device;
    d.InvalidateState();
    std::vector<uint8_t> data(kUpdateBytes, 1);
    GfxBuffer* b = d.CreateVertexBuffer();
    for (auto _ : state)
    {
        data[0]++;
        d.UpdateBuffer(b, kGfxBufferModeDynamic, kGfxBufferLabelDefault, data.size(), data.data());
    }
    // Waits once after timing, as the raw variant does, before the buffer is deleted.
    d.FinishRendering();
    d.DeleteBuffer(b);
    state.SetBytesProcessed(int64_t(state.iterations() * kUpdateBytes));
}
} // namespace

// The part of the name before the dot is the group, and its Baseline entry is what the Device
// entry is measured against.
BENCHMARK(RawMinimal)->Name("GfxDrawsMinimal.Baseline")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ThroughDevice)->Name("GfxDrawsMinimal.Device")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(RawNaive)->Name("GfxDrawsNaive.Baseline")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ThroughDevice)->Name("GfxDrawsNaive.Device")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BatchingRaw)->Name("GfxBatching.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BatchingDevice)->Name("GfxBatching.Device")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BufferUpdateRaw)->Name("GfxBufferUpdate.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BufferUpdateDevice)->Name("GfxBufferUpdate.Device")->Unit(benchmark::kMicrosecond)->Repetitions(5);
