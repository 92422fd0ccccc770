// The camera path against raw loops in the same run.
//   CameraCull: 100,000 bounds through the scene culling (layer mask, six planes, per-layer far
//     plane) against a structure-of-arrays loop over the same six planes.
//   CameraSort: 10,000 opaque render-queue entries through the opaque order against std::sort of
//     one 64-bit key per entry.
//   CameraFrame: a frame of 1,000 mesh renderers with 10 materials through the whole camera path
//     (cull, render queue, sort, pass changes, draws) against a raw GL loop issuing the same draws
//     on the same headless context. Run it on its own (one GL device per process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/Graphics/ObjectModelSetup.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/RenderLoops/RenderObjects.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// --- culling --------------------------------------------------------------------------------------
const int kCullBounds = 100000;

// The same boxes in two layouts. Index i means the same box in nodes, bounds and the six float
// arrays, so all of them must be filled together.
struct CullData
{
    SceneCullingParameters parameters;
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    // The same bounds as structure of arrays for the baseline.
    std::vector<float> cx, cy, cz, ex, ey, ez;
};

CullData& GetCullData()
{
    // Built on first use, outside the timed loops, and kept until the process ends.
    static CullData* s_Data = []
    {
        auto* d = new CullData();
        Matrix4x4f projection, view;
        projection.SetPerspective(60, 1, 0.3f, 500);
        // The projection looks down negative z. Flipping z makes the camera at the origin look
        // along positive z, which agrees with the forward vector set below.
        view.SetScale(Vector3f(1, 1, -1));
        d->parameters.cullingMatrix = projection * view;
        // The planes are derived from cullingMatrix, so the matrix has to be complete first.
        ExtractProjectionPlanes(d->parameters.cullingMatrix, d->parameters.planes);
        d->parameters.forward = Vector3f(0, 0, 1);
        SetupLayerCulling(d->parameters, 500);
        // Renderers are never dereferenced by culling: any non-null address stands for one.
        static char s_Stand;
        std::mt19937 random(7);
        // Centres span -400 to 400 in x and y and, after the shift by 400, 0 to 800 in z. The far
        // plane is at 500, so about three eighths of the boxes lie beyond it and others fall
        // outside the side planes.
        std::uniform_real_distribution<float> position(-400, 400), size(0.2f, 3);
        for (int i = 0; i < kCullBounds; ++i)
        {
            RendererSceneNode node;
            node.renderer = reinterpret_cast<Renderer*>(&s_Stand);
            node.layerMask = 1;
            d->nodes.push_back(node);
            const AABB box(Vector3f(position(random), position(random), position(random) + 400),
                           Vector3f(size(random), size(random), size(random)));
            d->bounds.push_back(box);
            // Split from the very box pushed above, so both variants test identical numbers.
            d->cx.push_back(box.m_Center.x);
            d->cy.push_back(box.m_Center.y);
            d->cz.push_back(box.m_Center.z);
            d->ex.push_back(box.m_Extent.x);
            d->ey.push_back(box.m_Extent.y);
            d->ez.push_back(box.m_Extent.z);
        }
        return d;
    }();
    return *s_Data;
}

// Tests each box against the planes in turn, stops at the first one it is fully behind and
// collects the indices of the survivors.
void CullRaw(benchmark::State& state)
{
    CullData& d = GetCullData();
    std::vector<int> visible;
    // Room for every box, so push_back never reallocates in the timed loop. clear() keeps the
    // capacity.
    visible.reserve(kCullBounds);
    const Plane* planes = d.parameters.planes;
    for (auto _ : state)
    {
        visible.clear();
        for (int i = 0; i < kCullBounds; ++i)
        {
            bool inside = true;
            for (int p = 0; p < kPlaneCount && inside; ++p)
            {
                const Vector3f& n = planes[p].normal;
                const float distance = n.x * d.cx[i] + n.y * d.cy[i] + n.z * d.cz[i] + planes[p].distance;
                // The radius is the box's half size measured along the plane normal. A box is
                // dropped only if it lies wholly behind the plane. With normal (0, 0, 1) and plane
                // distance -0.3, a centre at z 0.1 is at -0.2; a z extent of 0.5 lifts that to
                // 0.3, so the box stays.
                const float radius =
                    std::abs(n.x) * d.ex[i] + std::abs(n.y) * d.ey[i] + std::abs(n.z) * d.ez[i];
                inside = distance + radius >= 0.0f;
            }
            if (inside)
                visible.push_back(i);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * kCullBounds);
}

void CullEngine(benchmark::State& state)
{
    CullData& d = GetCullData();
    dynamic_array<int> visible(kMemCulling);
    visible.reserve(kCullBounds);
    for (auto _ : state)
    {
        // Nodes and bounds are parallel arrays sharing one count, so entry i of both must describe
        // the same renderer.
        CullSceneNodes(d.parameters, d.nodes.data(), d.bounds.data(), d.nodes.size(), visible);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * kCullBounds);
}

// --- sorting --------------------------------------------------------------------------------------
const int kSortEntries = 10000;

// Builds the entries both sort benchmarks use. The fixed seed makes the two lists equal.
RenderObjectList MakeSortObjects()
{
    RenderObjectList objects(kMemCamera);
    std::mt19937 random(11);
    for (int i = 0; i < kSortEntries; ++i)
    {
        RenderObjectData o;
        // Queue and sorting value are the same for all entries, so they cannot decide the order.
        // It is left to shader, material, distance and gather order.
        o.queue = 2000;
        o.sortingValue = 0x80008000u;
        o.shaderID = int32_t(random() % 4 + 1);
        o.materialID = int32_t(random() % 40 + 1);
        // Distances are stored negated, as whole numbers from 0 down to -99999, which a float
        // holds exactly. SortRaw negates them again to build its keys.
        o.distance = -float(random() % 100000);
        o.gatherOrder = uint32_t(i);
        objects.push_back(o);
    }
    return objects;
}

void SortRaw(benchmark::State& state)
{
    const RenderObjectList objects = MakeSortObjects();
    std::vector<uint64_t> keys(kSortEntries);
    for (auto _ : state)
    {
        // The previous iteration left the keys sorted. They are refilled off the clock so that
        // each sort starts from the same unsorted input.
        state.PauseTiming();
        for (int i = 0; i < kSortEntries; ++i)
        {
            const RenderObjectData& o = objects[size_t(i)];
            // Material sits from bit 40 up, distance from bit 14 and the index in the low 14 bits.
            // Nothing overlaps: 9999 is below 2^14 and 99999 needs 17 bits. Material 3, distance
            // -5 and index 7 give 3 << 40 plus 81920 + 7. Ascending order thus compares material,
            // then the smaller magnitude of distance, then index.
            keys[size_t(i)] =
                (uint64_t(o.materialID) << 40) | (uint64_t(uint32_t(-o.distance)) << 14) | uint64_t(i);
        }
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortEntries);
}

// Passes refer to objects by index, so the sort reorders these small entries while the object list
// stays constant.
void SortEngine(benchmark::State& state)
{
    const RenderObjectList objects = MakeSortObjects();
    RenderPassList passes(kMemCamera);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Rebuilt in index order off the clock, as the last sort left the passes ordered.
        passes.clear();
        for (int i = 0; i < kSortEntries; ++i)
            passes.push_back({uint32_t(i), kPassKeyFirstPass});
        state.ResumeTiming();
        SortOpaquePasses(objects, passes);
        benchmark::DoNotOptimize(passes.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortEntries);
}

// --- a frame --------------------------------------------------------------------------------------
const int kRenderers = 1000;
const int kMaterials = 10;
const int kFrameSize = 256;

// Both sides of the frame comparison are built from this source. The uniform names must stay in
// step with SetColor and with the lookups in FrameRaw.
const char* kColorSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";

// The device and scene shared by both frame benchmarks. Callers must check ok before they use any
// other member.
struct FrameScene
{
    std::unique_ptr<GfxDeviceGLES> device;
    Camera* camera = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Material*> materials;
    std::vector<MeshRenderer*> renderers;
    // The raw loop's own programs of the same source, one per material.
    std::vector<GpuProgram*> rawPrograms;
    bool ok = false;
};

// Kept until the process ends: the device must not be destroyed after the memory manager at exit.
FrameScene& GetFrameScene()
{
    static FrameScene& s = *new FrameScene();
    if (s.device || s.ok)
        return s;
    EnsureObjectModelForBenchmarks();
    // The backend has to be chosen before SDL_Init starts the video subsystem.
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
    SDL_Init(SDL_INIT_VIDEO);
    GfxDeviceGLESOptions options;
    options.context.defaultScreenWidth = kFrameSize;
    options.context.defaultScreenHeight = kFrameSize;
    s.device.reset(CreateGLESGfxDevice(kGfxRendererOpenGLES3x, kGfxLevelES3, options));
    // Without a device ok stays false, and the frame benchmarks report an error instead of
    // running.
    if (!s.device)
        return s;
    GfxDeviceGLES& d = *s.device;
    // Installed globally before the mesh and shaders are made, because the calls that create and
    // upload them are not handed a device.
    SetGfxDevice(&d);
    GetRenderManager().SetScreenSize(kFrameSize, kFrameSize);

    std::vector<std::vector<uint8_t>> entries(1);
    GpuProgramDesc desc;
    desc.source = kColorSource;
    WriteGlesProgramData(kShaderGpuProgramGLES3, desc, entries[0]);
    ShaderPlatformBlobs blobs;
    AddPlatformBlob(blobs, kShaderCompPlatformGLES3Plus, BuildProgramBlock(entries));
    s.mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
    // A unit square in the z = 0 plane. The two triangles below share its diagonal from corner 0
    // to corner 2.
    const Vector3f quad[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    s.mesh->SetVertices(quad, 4);
    s.mesh->SetSubMeshCount(1);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    s.mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    s.mesh->RecalculateBounds();
    s.mesh->UploadMeshData(false);
    // Each material has a shader object of its own, matched on the raw side by a program of its
    // own compiled from the same description. Material 3 gets the colour (0.3, 0.5, 0.7, 1).
    for (int m = 0; m < kMaterials; ++m)
    {
        Shader* shader = CreateObjectFromCode<Shader>(kAwakeDefault);
        shader->CreateFromBlob(blobs, {{"", 0}}, kGfxRendererOpenGLES3x);
        Material* material = CreateObjectFromCode<Material>(kAwakeDefault);
        material->SetShader(shader);
        material->SetColor("_Color",
                           ColorRGBAf(float(m) / kMaterials, 0.5f, 1.0f - float(m) / kMaterials, 1));
        s.materials.push_back(material);
        GpuProgramParameters params;
        s.rawPrograms.push_back(d.CreateGpuProgram(desc, params));
    }
    GameObject* cameraObject = CreateGameObject("Camera", {"Transform", "Camera"});
    s.camera = static_cast<Camera*>(cameraObject->QueryComponentByType(TypeOf<Camera>()));
    s.camera->SetClearFlags(kCameraClearSolidColor);
    for (int i = 0; i < kRenderers; ++i)
    {
        GameObject* go = CreateGameObject("Quad", {"Transform", "MeshFilter", "MeshRenderer"});
        auto* t = static_cast<Transform*>(go->QueryComponentTransform());
        // A grid of 40 columns and 25 rows at 0.5 spacing, with seven depths from 20 to 26.
        // Renderer 85 is in column 5, row 2 and lands at (-7.5, -5, 21).
        t->SetPosition(
            Vector3f(float(i % 40) * 0.5f - 10.0f, float(i / 40) * 0.5f - 6.0f, 20.0f + float(i % 7)));
        static_cast<MeshFilter*>(go->QueryComponentByType(TypeOf<MeshFilter>()))
            ->SetSharedMesh(PPtr<Mesh>(s.mesh));
        auto* r = static_cast<MeshRenderer*>(go->QueryComponentByType(TypeOf<MeshRenderer>()));
        // Materials change from one renderer to the next, so creation order is the worst case for
        // state changes and grouping them is left to the engine's sort.
        r->SetMaterial(PPtr<Material>(s.materials[size_t(i % kMaterials)]), 0);
        s.renderers.push_back(r);
    }
    // Set last, so it is true only for a complete scene.
    s.ok = true;
    return s;
}

// Gives the GL name behind an engine buffer. The cast is unchecked, so the buffer must come from
// the GLES device.
GLuint NativeBuffer(GfxBuffer* b)
{
    return static_cast<DrawBufferGLES*>(b)->m_Data->GetBuffer();
}

// Issues the frame's draws directly. Grouping by material happens before the loop and nothing is
// culled, so the engine's extra work shows up in the ratio.
void FrameRaw(benchmark::State& state)
{
    FrameScene& s = GetFrameScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    ApiGLES& gl = s.device->GetApi();
    MeshBuffers buffers;
    s.mesh->GetMeshBuffers(buffers);
    // Read once, since neither the camera nor the quads move during the run.
    const Matrix4x4f viewProjection = s.camera->GetCullingMatrix();
    // Grouped by material as the engine's sort groups them.
    std::vector<std::vector<Transform*>> byMaterial(kMaterials);
    for (int i = 0; i < kRenderers; ++i)
        byMaterial[size_t(i % kMaterials)].push_back(
            static_cast<Transform*>(s.renderers[size_t(i)]->GetGameObject().QueryComponentTransform()));
    for (auto _ : state)
    {
        gl.glViewport(0, 0, kFrameSize, kFrameSize);
        gl.glClearColor(0.2f, 0.3f, 0.5f, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glBindBuffer(GL_ARRAY_BUFFER, NativeBuffer(buffers.streams[0].buffer));
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, NativeBuffer(buffers.indexBuffer));
        // Relies on positions being three floats at the start of stream 0 and on _glesVertex
        // having attribute location 0.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, GLsizei(buffers.streams[0].stride), nullptr);
        gl.glEnableVertexAttribArray(0);
        for (int m = 0; m < kMaterials; ++m)
        {
            const GLuint program = static_cast<GlslGpuProgramGLES*>(s.rawPrograms[size_t(m)])->GetProgram();
            // Program and colour are set once per material. Inside the group only the matrix
            // changes between draws.
            gl.glUseProgram(program);
            const GLint mvp = gl.glGetUniformLocation(program, "glstate_matrix_mvp");
            const GLint color = gl.glGetUniformLocation(program, "_Color");
            const ColorRGBAf c = s.materials[size_t(m)]->GetColor("_Color");
            gl.glUniform4fv(color, 1, &c.r);
            for (Transform* t : byMaterial[size_t(m)])
            {
                const Matrix4x4f matrix = viewProjection * t->GetLocalToWorldMatrix();
                gl.glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix.GetPtr());
                // Six 16-bit indices from the start of the bound index buffer, which is the whole
                // quad.
                gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        // Waits for the GPU, so an iteration covers the finished frame. FrameEngine does the same
        // with FinishRendering.
        gl.glFinish();
    }
    // The calls above changed GL state without the device knowing. What it remembers of that state
    // must be dropped before the engine draws again.
    s.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

// Renders the same scene through the render manager. The per-frame calls after RenderCameras are
// made by hand, because no player loop runs here.
void FrameEngine(benchmark::State& state)
{
    FrameScene& s = GetFrameScene();
    if (!s.ok)
        return state.SkipWithError("no OpenGL ES device");
    GfxDeviceGLES& d = *s.device;
    // Starts from unknown GL state, whichever benchmark used the context before.
    d.InvalidateState();
    for (auto _ : state)
    {
        GetRenderManager().RenderCameras(0);
        GetRendererScene().NotifyInvisible();
        d.FinishRendering();
        GetBufferManagerGLES().AdvanceFrame();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
} // namespace

// Repetitions(5) adds "/repeats:5" to the reported name. The reporter strips it before matching,
// so this one still belongs to group "CameraCull" with no arguments.
BENCHMARK(CullRaw)->Name("CameraCull.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(CullEngine)->Name("CameraCull.Engine")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(SortRaw)->Name("CameraSort.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(SortEngine)->Name("CameraSort.Engine")->Unit(benchmark::kMicrosecond)->Repetitions(5);
// Both variants of a group use the same unit, since the ratio is taken between times already
// converted to it.
BENCHMARK(FrameRaw)->Name("CameraFrame.Baseline")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(FrameEngine)->Name("CameraFrame.Engine")->Unit(benchmark::kMillisecond)->Repetitions(5);
