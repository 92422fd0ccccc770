#pragma once
// A camera: where the scene is seen from, what of it (layers, distances) and into which part of
// the screen. Enabled cameras are listed with the render manager, which renders them each frame.
#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class Material;
// Render textures have no code yet: cameras keep the reference and list themselves off-screen by it.
class RenderTexture;

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

enum RenderingPath
{
    kRenderingPathUseGraphicsSettings = -1,
    kRenderingPathVertexLit = 0,
    kRenderingPathForward = 1,
    kRenderingPathPrePass = 2,
    kRenderingPathDeferred = 3,
};

// The layer mask as stored: "m_Bits".
struct BitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

class Camera : public Behaviour
{
    ZELTA_DECLARE_OBJECT(Camera)
public:
    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Fields.
    int GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    void SetNear(float n);
    void SetFar(float f);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool ortho);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the render manager's list.
    void SetDepth(float depth);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }
    // The size of what the camera draws into: its target texture, else the screen.
    void GetTargetSize(int& width, int& height) const;
    void SetTargetTexture(PPtr<RenderTexture> texture);
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int display) { m_TargetDisplay = display; }
    int GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }

    // Layer cull distances: 0 means the far plane.
    void SetLayerCullDistances(const float distances[kCullingLayerCount]);
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // One layer's distance; false (logged) for a layer number that is not below 32.
    bool SetLayerCullDistance(int layer, float distance);
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }

    // The material drawn behind everything with clear flag 1 (the camera's skybox component, else
    // the render settings' skybox); none by default.
    void SetSkyboxMaterial(Material* material) { m_SkyboxMaterial = material; }
    Material* GetSkyboxMaterial() const { return m_SkyboxMaterial; }

    // Matrices. World-to-camera follows GL: the camera looks down its view space's negative z.
    Matrix4x4f GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix() { m_ImplicitWorldToCamera = true; }
    Matrix4x4f GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix() { m_ImplicitProjection = true; }
    Matrix4x4f GetCullingMatrix() const { return GetProjectionMatrix() * GetWorldToCameraMatrix(); }
    Matrix4x4f GetSkyboxProjectionMatrix() const;
    Vector3f GetPosition() const;
    Vector3f GetForward() const;
    float GetAspect() const;
    // The camera's viewport in pixels of its target (bottom-left origin).
    Rectf GetScreenViewportRect() const;
    RectInt GetScreenViewportRectInt() const;

    // Projections between world, viewport (0..1) and screen (pixels); z is the distance along the
    // view direction.
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f WorldToScreenPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    // The ray through a viewport point: origin on the near plane, unit direction.
    void ViewportPointToRay(const Vector2f& p, Vector3f& origin, Vector3f& direction) const;
    void ScreenPointToRay(const Vector2f& p, Vector3f& origin, Vector3f& direction) const;

    // Distance of a view-space point in front of the camera, for sorting: GL view space has z
    // negative in front, in both projections.
    static float ViewSpaceDepth(const Matrix4x4f& worldToCamera, const Vector3f& worldPoint)
    {
        return -worldToCamera.MultiplyPoint3(worldPoint).z;
    }

    // Rendering.
    bool IsValidToRender() const;
    int CalculateRenderingPath() const;
    void Cull(CullResults& results);
    void CustomCull(CullResults& results);
    void Render(CullResults& results, bool withScriptCallbacks = true);
    void Clear();
    void RenderSkybox();
    void SetupRender(GfxDevice& device);
    void SetCameraShaderParams(GfxDevice& device) const;
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    void CopyFrom(const Camera& other);
    void DoRenderLoop(CullResults& results);

private:
    void PrepareCullingParameters(SceneCullingParameters& parameters) const;

    // Serialized.
    int32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor{0.192f, 0.302f, 0.474f, 0.0f};
    Rectf m_NormalizedViewPortRect{0, 0, 1, 1};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    BitField m_CullingMask;
    int32_t m_RenderingPath = kRenderingPathUseGraphicsSettings;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    bool m_HDR = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;
    bool m_StereoMirrorMode = false;

    // Runtime.
    float m_LayerCullDistances[kCullingLayerCount] = {};
    bool m_LayerCullSpherical = false;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    Matrix4x4f m_WorldToCamera;
    Matrix4x4f m_Projection;
    Material* m_SkyboxMaterial = nullptr;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
};
