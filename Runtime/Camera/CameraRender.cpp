// A camera's frame: culling with its script callbacks, then the render with its clear, skybox and
// forward loop.
#include "Runtime/Camera/Camera.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraCallbacks.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"

CameraScriptCallbacks gCameraScriptCallbacks;

namespace
{
void SendToGameObject(Camera& camera, const MessageIdentifier& message)
{
    MessageData data;
    camera.SendMessageAny(message, data);
}

// The texture, else the screen: the back buffer or the surfaces the render manager draws the screen
// into for now.
bool BindRenderTarget(RenderTexture* texture, GfxDevice& device)
{
    if (!RenderTexture::SetActive(texture))
        return false;
    const RenderManager& manager = GetRenderManager();
    if (texture == nullptr && manager.GetScreenTargetColor() != nullptr)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = manager.GetScreenTargetColor();
        setup.colorCount = 1;
        setup.depth = manager.GetScreenTargetDepth();
        device.SetRenderTargets(setup);
    }
    return true;
}

// True when the camera still exists after a script callback.
bool Survives(int32_t id)
{
    return Object::IDToPointer(id) != nullptr;
}
} // namespace

namespace
{
constexpr int kActiveColorSpaceLinear = 1;

float GammaToLinear(float value)
{
    // The sRGB transfer curve.
    if (value <= 0.04045f)
        return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a);
}
} // namespace

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    return r.width > 0.0f && r.height > 0.0f && m_NearClip < m_FarClip &&
           (m_Orthographic || m_FieldOfView > 0.0f);
}

int Camera::CalculateRenderingPath() const
{
    // Only the forward loop exists here: the deferred paths need a device feature the platform lacks.
    int path = m_RenderingPath == kRenderingPathUseGraphicsSettings ? kRenderingPathForward : m_RenderingPath;
    if (path == kRenderingPathPrePass || path == kRenderingPathDeferred)
        path = kRenderingPathForward;
    return path;
}

void Camera::PrepareCullingParameters(SceneCullingParameters& parameters) const
{
    parameters.cullingMatrix = GetCullingMatrix();
    parameters.position = GetPosition();
    parameters.forward = GetForward();
    ExtractProjectionPlanes(parameters.cullingMatrix, parameters.planes);
    parameters.cullingMask = m_CullingMask.m_Bits;
    for (int i = 0; i < kCullingLayerCount; ++i)
        parameters.layerCullDistances[i] = m_LayerCullDistances[i];
    parameters.layerCullMode = m_LayerCullSpherical ? kLayerCullSpherical : kLayerCullPlanar;
    SetupLayerCulling(parameters, m_FarClip);
    parameters.useOcclusionCulling = false; // no occlusion data on this platform
}

void Camera::Cull(CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObjectID("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    const int32_t id = GetInstanceID();
    if (IsValidToRender())
    {
        SendToGameObject(*this, kOnPreCull);
        if (!Survives(id))
            return;
        if (gCameraScriptCallbacks.preCull != nullptr)
            gCameraScriptCallbacks.preCull(*this);
        if (!Survives(id))
            return;
    }
    // A camera disabled by its OnPreCull is still culled this frame; the render manager then skips
    // its render.
    if (!IsActive())
        return;
    CustomCull(results);
}

void Camera::CustomCull(CullResults& results)
{
    const int32_t id = GetInstanceID();
    m_IsCulling = true;
    PrepareCullingParameters(results.parameters);
    RendererScene& scene = GetRendererScene();
    scene.RecalculateDirtyBounds();
    CullScene(results.parameters, scene, results.visibleNodes);
    // The notifications and "OnWillRenderObject" run scripts, which may destroy this camera: then
    // nothing of it is touched again and the results stay invalid.
    scene.UpdateVisibility(results.visibleNodes.data(), results.visibleNodes.size());
    if (!Survives(id))
        return;
    scene.SetPreventAddRemoveRenderer(true);
    for (int index : results.visibleNodes)
        if (Renderer* renderer = scene.GetNodes()[index].renderer)
        {
            MessageData data;
            renderer->SendMessageAny(kOnWillRenderObject, data);
        }
    scene.SetPreventAddRemoveRenderer(false);
    if (!Survives(id))
        return;
    results.replacementTagID = -1;
    results.isValid = true;
    m_IsCulling = false;
}

void Camera::SetupRender(GfxDevice& device)
{
    device.SetViewport(GetScreenViewportRectInt());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    device.SetProjectionMatrix(GetProjectionMatrix());
    SetCameraShaderParams(device);
}

void Camera::Render(CullResults& results, bool withScriptCallbacks)
{
    if (!IsValidToRender() || !results.isValid)
        return;
    if (m_IsRendering)
    {
        ErrorStringObjectID(
            "Attempting to render from a camera that is currently rendering. Create a copy of the "
            "camera (Camera.CopyFrom) if you wish to do this.",
            GetInstanceID());
        return;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    const int32_t id = GetInstanceID();
    m_IsRendering = true;
    GetRenderManager().SetCurrentCamera(this);
    if (withScriptCallbacks)
    {
        RendererScene& scene = GetRendererScene();
        scene.SetPreventAddRemoveRenderer(true);
        SendToGameObject(*this, kOnPreRender);
        if (Survives(id) && gCameraScriptCallbacks.preRender != nullptr)
            gCameraScriptCallbacks.preRender(*this);
        scene.SetPreventAddRemoveRenderer(false);
        if (!Survives(id))
            return;
        if (!IsValidToRender())
        {
            ErrorStringObjectID("After executing OnPreRender callback Camera is no longer valid to render.",
                                id);
            m_IsRendering = false;
            return;
        }
    }
    // An off-screen camera draws into its render texture, created on demand; the target that was
    // active before comes back afterwards.
    RenderTexture* const previousTarget = RenderTexture::GetActive();
    RenderTexture* const target = m_TargetTexture;
    if (!BindRenderTarget(target, device))
    {
        ErrorStringObjectID("The camera's target texture could not be created; nothing is drawn.", id);
        m_IsRendering = false;
        return;
    }
    SetupRender(device);
    DoRenderLoop(results);
    BindRenderTarget(previousTarget, device);
    if (withScriptCallbacks)
    {
        SendToGameObject(*this, kOnPostRender);
        if (Survives(id) && gCameraScriptCallbacks.postRender != nullptr)
            gCameraScriptCallbacks.postRender(*this);
        if (!Survives(id))
            return;
    }
    device.SetUserBackfaceMode(false);
    m_IsRendering = false;
}

void Camera::DoRenderLoop(CullResults& results)
{
    const int path = CalculateRenderingPath();
    if (path == kRenderingPathPrePass)
    {
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
        return;
    }
    if (path == kRenderingPathDeferred)
    {
        ErrorString("Deferred rendering loop should never happen on this platform!");
        return;
    }
    DoForwardShaderRenderLoop(*this, results, GetGfxDevice());
}

void Camera::Clear()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    uint32_t flags = 0;
    switch (m_ClearFlags)
    {
    case kCameraClearSkybox:
        // Without a sky the colour is cleared as for a solid colour.
        flags = m_SkyboxMaterial != nullptr ? (kGfxClearDepth | kGfxClearStencil) : kGfxClearAll;
        break;
    case kCameraClearSolidColor:
        flags = kGfxClearAll;
        break;
    case kCameraClearDepth:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    default: // 4 and anything unknown: nothing
        break;
    }
    if (flags == 0)
        return;
    // Colours are authored in gamma space; a linear project clears with the linear value.
    ColorRGBAf color = m_BackGroundColor;
    if (GetActiveColorSpace() == kActiveColorSpaceLinear)
        color = GammaToLinearSpace(color);
    // The clear is limited to the camera's rectangle: other cameras' viewports keep their pixels. A
    // camera covering its whole target clears without the scissor, which the rasteriser does faster.
    const RectInt rect = GetScreenViewportRectInt();
    int targetWidth = 0, targetHeight = 0;
    GetTargetSize(targetWidth, targetHeight);
    const bool whole = rect.x <= 0 && rect.y <= 0 && rect.x + rect.width >= targetWidth &&
                       rect.y + rect.height >= targetHeight;
    if (whole)
    {
        device.DisableScissor();
        device.Clear(flags, color, 1.0f, 0);
        return;
    }
    device.SetScissorRect(rect);
    device.Clear(flags, color, 1.0f, 0);
    device.DisableScissor();
}
