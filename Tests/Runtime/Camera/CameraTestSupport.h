/*
 * Builds throwaway scenes for rendering tests and records what happens when they are drawn. A
 * RenderTestScene creates game objects and assets, remembers their instance IDs and destroys them
 * in its destructor, while RenderAllCameras draws one frame of whatever the scene holds. Messages
 * land in the static RenderMessageLog, which the scene empties when it starts and ends, so a test
 * has to read it while the scene lives. Device calls land in a RecordingGfxDevice, which the scene
 * does not install: a test does that itself, for example with ScopedGfxDevice.
 */
#pragma once
// Scenes for the camera and renderer tests: game objects with cameras and mesh renderers, meshes,
// shaders and materials made by the test and destroyed with the scene, a listener component that
// records the render messages, and a device that records what the render loop asks of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCallbacks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

// The render messages a game object received, in order ("PreCull:Cam", "Visible:Cube", ...). The
// listener is the LensFlare stand-in with handlers registered once for the test program.
struct RenderMessageLog
{
    // Shared by the whole program, so two scenes alive at once would wipe each other's entries.
    static inline std::vector<std::string> s_Entries;
    // Runs inside the message dispatch, after the entry is appended, and gets the bare event name
    // without the object's name.
    static inline std::function<void(Zelta::Component&, const std::string&)> s_Hook;

    // The event name is a template argument, so each event gets its own plain function that can be
    // registered without passing any extra data.
    template <const char* Name>
    static void Record(Object* receiver, int, MessageData&)
    {
        // The cast is unchecked; it holds because EnsureHandlers registers these functions for the
        // LensFlare component type only.
        auto* component = static_cast<Zelta::Component*>(receiver);
        const std::string event = std::string(Name) + ":" + component->GetGameObject().GetName();
        s_Entries.push_back(event);
        if (s_Hook)
            s_Hook(*component, Name);
    }
    // Compares whole entries, so "PreCull:Cam" does not count "PreCull:Cam2".
    static size_t Count(const std::string& entry)
    {
        size_t n = 0;
        for (const std::string& e : s_Entries)
            n += e == entry ? 1 : 0;
        return n;
    }
    static void EnsureHandlers();
};

// These are named arrays because a string literal cannot be a template argument. Being inline,
// they have one address across the program, so Record<kPreCullEvent> is the same function in each
// source file that includes this header.
inline constexpr char kPreCullEvent[] = "PreCull";
inline constexpr char kPreRenderEvent[] = "PreRender";
inline constexpr char kPostRenderEvent[] = "PostRender";
inline constexpr char kBecameVisibleEvent[] = "Visible";
inline constexpr char kBecameInvisibleEvent[] = "Invisible";
inline constexpr char kWillRenderEvent[] = "WillRender";

inline void RenderMessageLog::EnsureHandlers()
{
    // The initialiser of a local static runs once, so later scenes skip the registration. New
    // events must be registered above ResolveCallbacks.
    static const bool s_Ready = []
    {
        EnsureObjectModelForTests();
        MessageHandler& handler = MessageHandler::Get();
        const RTTI* listener = &ZeltaTypes::LensFlare;
        handler.RegisterMessageCallback(listener, kOnPreCull, Record<kPreCullEvent>, nullptr);
        handler.RegisterMessageCallback(listener, kOnPreRender, Record<kPreRenderEvent>, nullptr);
        handler.RegisterMessageCallback(listener, kOnPostRender, Record<kPostRenderEvent>, nullptr);
        handler.RegisterMessageCallback(listener, kOnBecameVisible, Record<kBecameVisibleEvent>, nullptr);
        handler.RegisterMessageCallback(listener, kOnBecameInvisible, Record<kBecameInvisibleEvent>, nullptr);
        handler.RegisterMessageCallback(listener, kOnWillRenderObject, Record<kWillRenderEvent>, nullptr);
        handler.ResolveCallbacks();
        return true;
    }();
    (void)s_Ready;
}

// What the render loop asked of the device, one line per call of interest.
class RecordingGfxDevice : public NullGfxDevice
{
public:
    // State captured at the moment of a DrawBuffers call. The pointers are borrowed: compare them
    // for identity, and do not follow them once their owner may be gone.
    struct Draw
    {
        Vector3f position; // the world matrix's translation
        GpuProgram* program;
        const DeviceBlendState* blend;
        RectInt viewport;
    };
    // Only Clear and DrawBuffers add lines here. Flags are printed as a decimal number, so flags 7
    // under a scissor gives "Clear7 scissored".
    std::vector<std::string> calls;
    std::vector<Draw> draws;
    ColorRGBAf lastClearColor;
    int setShaderCount = 0;

    void Clear(uint32_t flags, const ColorRGBAf& color, float, int) override
    {
        // Each clear overwrites the colour of the one before, so after a frame with several
        // cameras this holds the last camera's clear.
        lastClearColor = color;
        calls.push_back("Clear" + std::to_string(flags) + (IsScissorEnabled() ? " scissored" : ""));
    }
    void SetShaders(GpuProgram* program, const GpuProgramParameters* params, const uint8_t* values) override
    {
        m_Program = program;
        // Counts calls, not changes: setting the same program twice adds two.
        ++setShaderCount;
        NullGfxDevice::SetShaders(program, params, values);
    }
    void SetBlendState(const DeviceBlendState* state) override
    {
        m_Blend = state;
        NullGfxDevice::SetBlendState(state);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, const VertexDeclaration& decl,
                     const ChannelAssigns& channels) override
    {
        calls.push_back("Draw");
        // A call makes one entry however many ranges it carries, so draws.size() counts device
        // calls rather than objects. Program and blend state are whatever was set last, possibly
        // for an earlier draw.
        draws.push_back({GetWorldMatrix().GetPosition(), m_Program, m_Blend, GetViewport()});
        NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, decl, channels);
    }

private:
    // Stays null until the first SetShaders, and a draw before that records null.
    GpuProgram* m_Program = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
};

// A GLSL source that draws the material's _Color.
inline const char* kRenderTestColorSource = R"(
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

// Owns everything a test scene is made of; destroyed in reverse order at the end of the test.
class RenderTestScene
{
public:
    explicit RenderTestScene(int screenWidth = 64, int screenHeight = 64)
    {
        // For the first scene of the program this also sets up the object model, ahead of the
        // Transform calls below.
        RenderMessageLog::EnsureHandlers();
        RenderMessageLog::s_Entries.clear();
        // A fresh transform change dispatch: systems another test left registered cannot take the
        // bit the renderer scene needs.
        Transform::CleanupClass();
        Transform::InitializeClass();
        GetRenderManager().SetScreenSize(screenWidth, screenHeight);
    }
    ~RenderTestScene()
    {
        // Dropped before anything is destroyed, so a message sent during destruction cannot reach
        // a hook that captured the test's locals.
        RenderMessageLog::s_Hook = nullptr;
        RenderMessageLog::s_Entries.clear();
        // Game objects go before assets, so renderers are gone before the meshes and materials
        // they use. An object the test already destroyed is no longer found by its ID and is
        // skipped.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
        // Reverse order destroys a material before the shader that was created ahead of it.
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
            {
                // GPU programs are released while the shader still exists. Without a SetDevice
                // call this step is skipped.
                if (Shader* s = dynamic_instanceID_cast<Shader>(*it); s != nullptr && m_Device != nullptr)
                    s->ReleaseGpuPrograms(*m_Device);
                DestroySingleObject(o);
            }
        GetRenderManager().SetScreenSize(0, 0);
    }
    // A copy would run the destructor over the same IDs and reset the shared log and screen size
    // while the other scene is still in use.
    RenderTestScene(const RenderTestScene&) = delete;
    RenderTestScene& operator=(const RenderTestScene&) = delete;

    // The device shaders are compiled for (their programs are released through it at the end).
    void SetDevice(GfxDevice* device) { m_Device = device; }

    // With `listen` set the object gets a LensFlare, which is what puts its messages in the log;
    // pass false for an object that should stay silent there.
    GameObject& AddGameObject(const char* name, const Vector3f& position, bool listen = true)
    {
        GameObject* go = CreateGameObject(name, {"Transform"});
        m_GameObjects.push_back(go->GetInstanceID());
        static_cast<Transform*>(go->QueryComponentTransform())->SetPosition(position);
        if (listen)
            AddComponent(*go, "LensFlare");
        return *go;
    }

    Camera& AddCamera(const char* name, const Vector3f& position = Vector3f::zero, float depth = 0.0f)
    {
        GameObject& go = AddGameObject(name, position);
        auto* camera = static_cast<Camera*>(AddComponent(go, "Camera"));
        camera->SetDepth(depth);
        return *camera;
    }

    // A unit quad in the xy plane facing -z (towards a camera at the origin looking down +z).
    Mesh* Quad()
    {
        // One mesh serves all callers, so changing it changes each object that uses it, and it
        // must stay alive until the scene ends.
        if (m_Quad != nullptr)
            return m_Quad;
        m_Quad = NewAsset<Mesh>();
        const Vector3f v[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
        EXPECT_TRUE(m_Quad->SetVertices(v, 4));
        m_Quad->SetSubMeshCount(1);
        // The last six indices repeat the first two triangles with the opposite winding, so the
        // quad shows whichever side a pass culls.
        const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}; // both windings
        EXPECT_TRUE(m_Quad->SetIndices(indices, 12, 0, kPrimitiveTriangles));
        m_Quad->RecalculateBounds();
        return m_Quad;
    }

    // A unit cube centred on its origin.
    Mesh* Cube()
    {
        if (m_Cube != nullptr)
            return m_Cube;
        m_Cube = NewAsset<Mesh>();
        std::vector<Vector3f> v;
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is binary 101,
        // which gives (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            v.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        EXPECT_TRUE(m_Cube->SetVertices(v.data(), v.size()));
        m_Cube->SetSubMeshCount(1);
        // Each row walks round the edge of one face, in the order -z, +z, -y, +y, -x, +x. Corners
        // out of walking order would make the two triangles below overlap instead of filling the
        // square.
        const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // Twelve indices per face, two triangles in both windings, make 72 in all.
        std::vector<uint16_t> indices;
        for (const auto& f : faces)
            for (uint16_t i : {f[0], f[1], f[2], f[0], f[2], f[3], f[0], f[2], f[1], f[0], f[3], f[2]})
                indices.push_back(i);
        EXPECT_TRUE(m_Cube->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTriangles));
        m_Cube->RecalculateBounds();
        return m_Cube;
    }

    MeshRenderer& AddMeshRenderer(const char* name, Mesh* mesh, Material* material, const Vector3f& position,
                                  int layer = 0, const Vector3f& scale = Vector3f::one)
    {
        GameObject& go = AddGameObject(name, position);
        static_cast<Transform*>(go.QueryComponentTransform())->SetLocalScale(scale);
        // The layer is a bit number in a camera's culling mask: an object on layer 8 is left out
        // by a mask of ~(1u << 8).
        go.SetLayer(layer);
        auto* filter = static_cast<MeshFilter*>(AddComponent(go, "MeshFilter"));
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(go, "MeshRenderer"));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterial(PPtr<Material>(material), 0);
        return *renderer;
    }

    // A one-pass shader drawing _Color, with `queue` as its "Queue" tag and alpha blending when
    // `blend` is set.
    Shader* MakeShader(const char* name, const char* queue = "Geometry", bool blend = false,
                       GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
    {
        Shader* shader = NewAsset<Shader>();
        shader->SetName(name);
        const ShaderGpuProgramType type =
            renderer == kGfxRendererOpenGLES20 ? kShaderGpuProgramGLES2 : kShaderGpuProgramGLES3;
        // The block holds a single program, at index 0.
        std::vector<std::vector<uint8_t>> entries(1);
        GpuProgramDesc desc;
        desc.source = kRenderTestColorSource;
        WriteGlesProgramData(type, desc, entries[0]);
        ShaderPlatformBlobs blobs;
        EXPECT_TRUE(AddPlatformBlob(blobs, GetShaderCompilerPlatform(renderer), BuildProgramBlock(entries)));
        EXPECT_TRUE(shader->CreateFromBlob(blobs, {{"", 0}}, renderer));
        // A reference into the shader's own parsed form, so the edits below change the shader's
        // data directly. They take effect through the CreateFromParsedForm call at the end.
        SerializedSubShader& sub = shader->GetParsedForm().m_SubShaders[0];
        sub.m_Tags.tags["Queue"] = queue;
        if (blend)
        {
            // Result = source * alpha + destination * (1 - alpha): red at alpha 0.5 over white
            // gives (1, 0.5, 0.5).
            SerializedShaderRTBlendState& b = sub.m_Passes[0].m_State.rtBlend[0];
            b.srcBlend.val = b.srcBlendAlpha.val = kBlendSrcAlpha;
            b.destBlend.val = b.destBlendAlpha.val = kBlendOneMinusSrcAlpha;
            // With depth writes off, a transparent surface does not hide another one drawn after
            // it.
            sub.m_Passes[0].m_State.zWrite.val = 0;
        }
        EXPECT_TRUE(shader->CreateFromParsedForm(renderer));
        shader->GetDefaultProperties().SetVector(Tessark::FastPropertyName("_Color"), Vector4f(1, 1, 1, 1));
        return shader;
    }

    Material* MakeMaterial(Shader* shader, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Material* material = NewAsset<Material>();
        material->SetShader(shader);
        material->SetColor("_Color", color);
        return material;
    }

    template <class T>
    T* NewAsset()
    {
        T* asset = CreateObjectFromCode<T>(kAwakeDefault);
        m_Assets.push_back(asset->GetInstanceID());
        return asset;
    }

private:
    // IDs instead of pointers, so the destructor can tell when a test has already destroyed an
    // object.
    std::vector<int32_t> m_GameObjects;
    std::vector<int32_t> m_Assets;
    Mesh* m_Quad = nullptr;
    Mesh* m_Cube = nullptr;
    // Borrowed, so the device must outlive the scene.
    GfxDevice* m_Device = nullptr;
};

// The camera's rendering once, as the render step does it.
inline void RenderAllCameras()
{
    RenderManager& manager = GetRenderManager();
    // Off-screen cameras draw first, so on-screen ones can use the textures filled in this frame.
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    manager.InvokeOnRenderObjectCallbacks();
    // Comes last, once all cameras have had their chance to see a renderer.
    GetRendererScene().NotifyInvisible();
}

// Installs a device for the test and puts the previous one back.
class ScopedGfxDevice
{
public:
    // The previous device is read before the body replaces it, and is null when none was
    // installed. Declare this ahead of the scene, so that the scene is destroyed while the device
    // is still in place.
    explicit ScopedGfxDevice(GfxDevice& device) : m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr)
    {
        SetGfxDevice(&device);
    }
    ~ScopedGfxDevice() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};
