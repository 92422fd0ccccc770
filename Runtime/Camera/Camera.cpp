/*
 * Holds a camera's settings and derives its matrices, viewport and coordinate conversions from
 * them on demand. The view matrix comes from the game object's transform and the projection from
 * the lens fields, unless a setter has replaced either with a fixed matrix. Conversions go from
 * world through the 0..1 viewport to pixels and back, carrying the view distance in z. Depth and
 * target texture decide the camera's place with the render manager, so changing them on a listed
 * camera also updates that list.
 */
#include "Runtime/Camera/Camera.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4Inverse.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(Camera, Camera)

Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // These two matrices are returned by the getters only while the matching implicit flag is
    // false.
    m_WorldToCamera.SetIdentity();
    m_Projection.SetIdentity();
}

Camera::~Camera() = default;

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

// Restores the defaults of the serialized settings except the target texture, which keeps its
// value, as do layer distances, matrix overrides and the skybox material.
void Camera::Reset()
{
    Behaviour::Reset();
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBAf(0.192f, 0.302f, 0.474f, 0.0f);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_RenderingPath = kRenderingPathUseGraphicsSettings;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_HDR = false;
    m_OcclusionCulling = true;
    m_StereoConvergence = 10.0f;
    m_StereoSeparation = 0.022f;
    m_StereoMirrorMode = false;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // A degenerate rectangle or clip range would make the projection divide by zero.
    SetNormalizedViewportRect(m_NormalizedViewPortRect);
    // The tests are written as !(a > b) so that NaN, for which every comparison is false, is
    // repaired too. Near is settled before far because far is measured against it: near -1 and far
    // 0 become 0.01 and 0.02.
    if (!(m_NearClip > 0.0f))
        m_NearClip = 0.01f;
    if (!(m_FarClip > m_NearClip))
        m_FarClip = m_NearClip + 0.01f;
    // Too small or NaN falls back to 60, too large is cut to 179: 0 gives 60, 200 gives 179.
    if (!(m_FieldOfView > 0.00001f && m_FieldOfView < 179.0f))
        m_FieldOfView = m_FieldOfView <= 0.00001f || std::isnan(m_FieldOfView) ? 60.0f : 179.0f;
    // Only NaN is replaced; zero and negative sizes are kept.
    if (std::isnan(m_OrthographicSize))
        m_OrthographicSize = 5.0f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Repaired first, so that the base class's awakening already sees usable values.
    CheckConsistency();
    Behaviour::AwakeFromLoad(mode);
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    // Clipped to the unit square; a NaN edge becomes the square's.
    auto clamp01 = [](float v, float fallback)
    { return std::isnan(v) ? fallback : std::min(1.0f, std::max(0.0f, v)); };
    // Edges are clamped, not the size: x -0.25 with width 0.5 becomes x 0 with width 0.25. A NaN
    // width puts the right edge at 1, and a negative width ends up as 0.
    const float x0 = clamp01(rect.x, 0.0f), y0 = clamp01(rect.y, 0.0f);
    const float x1 = clamp01(rect.x + rect.width, 1.0f), y1 = clamp01(rect.y + rect.height, 1.0f);
    // Written only once all four edges are in locals, because CheckConsistency passes this very
    // field as rect.
    m_NormalizedViewPortRect = Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Stored as given, like the far plane and the field of view; their ranges are enforced by
// CheckConsistency.
void Camera::SetNear(float n)
{
    m_NearClip = n;
}

void Camera::SetFar(float f)
{
    m_FarClip = f;
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
}

void Camera::SetOrthographic(bool ortho)
{
    m_Orthographic = ortho;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsAddedToManager())
        GetRenderManager().AddCamera(this); // moves it to where the new depth belongs
}

void Camera::SetTargetTexture(PPtr<RenderTexture> texture)
{
    // Asked once up front, so that the removal and the re-adding agree.
    const bool listed = IsAddedToManager();
    if (listed)
        GetRenderManager().RemoveCamera(this);
    // Changed between removal and re-adding: the camera leaves the list while it still has its old
    // target, and is then placed by the new one.
    m_TargetTexture = texture;
    if (listed)
        GetRenderManager().AddCamera(this);
}

// The parameter is really a pointer, so the caller must supply kCullingLayerCount values.
void Camera::SetLayerCullDistances(const float distances[kCullingLayerCount])
{
    for (int i = 0; i < kCullingLayerCount; ++i)
        m_LayerCullDistances[i] = distances[i];
}

bool Camera::SetLayerCullDistance(int layer, float distance)
{
    // The layer becomes a shift and an index into 32 entries.
    if (layer < 0 || layer >= kCullingLayerCount)
    {
        ErrorStringObjectID(Format("Layer %d is outside the 32 layers a camera can cull by distance.", layer),
                            GetInstanceID());
        return false;
    }
    m_LayerCullDistances[layer] = distance;
    return true;
}

// Comes from the transform even when the view matrix is overridden, whereas GetForward follows the
// override. Without a game object or transform it is the origin.
Vector3f Camera::GetPosition() const
{
    const GameObject* owner = GetGameObjectPtr();
    const Transform* t = owner ? static_cast<const Transform*>(owner->QueryComponentTransform()) : nullptr;
    return t ? t->GetPosition() : Vector3f::zero;
}

Vector3f Camera::GetForward() const
{
    // The direction view space's negative z points to, in world space.
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix(), cameraToWorld);
    return NormalizeSafe(cameraToWorld.MultiplyVector3(Vector3f(0, 0, -1)), Vector3f(0, 0, 1));
}

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    if (!m_ImplicitWorldToCamera)
        return m_WorldToCamera;
    const GameObject* owner = GetGameObjectPtr();
    const Transform* t = owner ? static_cast<const Transform*>(owner->QueryComponentTransform()) : nullptr;
    // The transform's forward (+z) becomes view space's -z.
    Matrix4x4f flip;
    // For an unrotated transform at the origin, a point at (0, 0, 5) lands at (0, 0, -5) in view
    // space, which ViewSpaceDepth reports as 5.
    flip.SetScale(Vector3f(1, 1, -1));
    // Without a transform the camera acts as if it stood at the origin looking along +z.
    if (t == nullptr)
        return flip;
    return flip * t->GetWorldToLocalMatrixNoScale();
}

// From here on the view ignores the transform, until ResetWorldToCameraMatrix.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    m_ImplicitWorldToCamera = false;
}

float Camera::GetAspect() const
{
    const Rectf r = GetScreenViewportRect();
    // An empty viewport gives 1 instead of a division by zero. The left half of a 1920 by 1080
    // target gives 960 / 1080, about 0.89.
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    if (!m_ImplicitProjection)
        return m_Projection;
    Matrix4x4f m;
    if (m_Orthographic)
    {
        // The orthographic size is half the visible height: size 5 with aspect 2 shows 20 by 10
        // units.
        const float h = m_OrthographicSize, w = h * GetAspect();
        m.SetOrtho(-w, w, -h, h, m_NearClip, m_FarClip);
    }
    else
    {
        m.SetPerspective(m_FieldOfView, GetAspect(), m_NearClip, m_FarClip);
    }
    return m;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ImplicitProjection = false;
}

// Built from the lens fields alone; a matrix given to SetProjectionMatrix has no effect here.
Matrix4x4f Camera::GetSkyboxProjectionMatrix() const
{
    if (m_Orthographic)
        return Matrix4x4f::identity;
    // The near plane pulled in so the sky box never clips, with the depth row set so that the sky
    // lies just inside the far plane.
    const float nearDistance = m_NearClip * 0.01f;
    Matrix4x4f m;
    m.SetPerspective(m_FieldOfView, GetAspect(), nearDistance, m_FarClip);
    // With these three entries a point at distance d gets the depth 0.999999 - 1.999999 * near / d
    // after the division by w. That is -1 at the near distance and approaches 0.999999 far away,
    // so it never reaches the far plane at 1.
    m.Get(2, 2) = -0.999999f;
    m.Get(3, 2) = -1.0f;
    m.Get(2, 3) = -1.999999f * nearDistance;
    return m;
}

void Camera::GetTargetSize(int& width, int& height) const
{
    // A target that does not resolve to a texture falls through to the screen size.
    if (const RenderTexture* target = m_TargetTexture)
    {
        width = target->GetWidth();
        height = target->GetHeight();
        return;
    }
    const RenderManager& manager = GetRenderManager();
    width = manager.GetScreenWidth();
    height = manager.GetScreenHeight();
}

Rectf Camera::GetScreenViewportRect() const
{
    int targetWidth = 0, targetHeight = 0;
    GetTargetSize(targetWidth, targetHeight);
    const float w = float(targetWidth), h = float(targetHeight);
    const Rectf& n = m_NormalizedViewPortRect;
    return Rectf(n.x * w, n.y * h, n.width * w, n.height * h);
}

RectInt Camera::GetScreenViewportRectInt() const
{
    const Rectf r = GetScreenViewportRect();
    // The edges are rounded and the size taken from them, so viewports that share an edge neither
    // overlap nor leave a gap. Two halves of a 101 pixel target meet at 50.5, which rounds to 51,
    // giving widths 51 and 50; rounding each width alone would give 51 twice.
    const int x0 = int(std::lround(r.x)), y0 = int(std::lround(r.y));
    const int x1 = int(std::lround(r.x + r.width)), y1 = int(std::lround(r.y + r.height));
    return RectInt(x0, y0, x1 - x0, y1 - y0);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    const Matrix4x4f clip = GetCullingMatrix();
    const Vector4f c = clip.MultiplyVector4(Vector4f(p, 1.0f));
    const float w = c.w != 0.0f ? c.w : 1e-6f;
    // Maps -1..1 to 0..1, so the centre is 0.5. z is the view distance and not clip depth; it is
    // negative behind the camera, which callers should test since x and y alone do not show it.
    return Vector3f((c.x / w + 1.0f) * 0.5f, (c.y / w + 1.0f) * 0.5f,
                    ViewSpaceDepth(GetWorldToCameraMatrix(), p));
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f(r.x + p.x * r.width, r.y + p.y * r.height, p.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect();
    // Inverse of ViewportToScreenPoint: with a viewport starting at 960 and 960 wide, pixel 1440
    // gives 0.5. An axis without extent gives 0.
    return Vector3f(r.width != 0 ? (p.x - r.x) / r.width : 0.0f,
                    r.height != 0 ? (p.y - r.y) / r.height : 0.0f, p.z);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p) const
{
    return ViewportToScreenPoint(WorldToViewportPoint(p));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const
{
    // The point at view distance p.z on the line through the viewport point.
    Matrix4x4f inverseClip;
    InvertMatrix4x4_Full(GetCullingMatrix(), inverseClip);
    const float x = p.x * 2.0f - 1.0f, y = p.y * 2.0f - 1.0f;
    Vector3f nearPoint, farPoint;
    // Clip depth -1 and 1 are the near and far planes, so these two points span the line of sight
    // through the viewport point.
    inverseClip.PerspectiveMultiplyPoint3(Vector3f(x, y, -1.0f), nearPoint);
    inverseClip.PerspectiveMultiplyPoint3(Vector3f(x, y, 1.0f), farPoint);
    const Matrix4x4f view = GetWorldToCameraMatrix();
    const float dn = ViewSpaceDepth(view, nearPoint), df = ViewSpaceDepth(view, farPoint);
    // View distance changes linearly along the line in both projections, so a plain ratio finds
    // the point: planes at 1 and 11 with p.z 6 give t 0.5. Equal distances would divide by zero
    // and yield the near point.
    const float t = df != dn ? (p.z - dn) / (df - dn) : 0.0f;
    return Lerp(nearPoint, farPoint, t);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) const
{
    return ViewportToWorldPoint(ScreenToViewportPoint(p));
}

void Camera::ViewportPointToRay(const Vector2f& p, Vector3f& origin, Vector3f& direction) const
{
    origin = ViewportToWorldPoint(Vector3f(p.x, p.y, m_NearClip));
    const Vector3f farPoint = ViewportToWorldPoint(Vector3f(p.x, p.y, m_FarClip));
    // Should both points coincide, there is no direction to normalise and the camera's forward is
    // used.
    direction = NormalizeSafe(farPoint - origin, GetForward());
}

void Camera::ScreenPointToRay(const Vector2f& p, Vector3f& origin, Vector3f& direction) const
{
    // The z passed in is a filler; only x and y of the result are used.
    const Vector3f v = ScreenToViewportPoint(Vector3f(p.x, p.y, 0.0f));
    ViewportPointToRay(Vector2f(v.x, v.y), origin, direction);
}

void Camera::CopyFrom(const Camera& other)
{
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_FieldOfView = other.m_FieldOfView;
    m_Orthographic = other.m_Orthographic;
    m_OrthographicSize = other.m_OrthographicSize;
    m_CullingMask = other.m_CullingMask;
    m_RenderingPath = other.m_RenderingPath;
    m_TargetDisplay = other.m_TargetDisplay;
    m_TargetEye = other.m_TargetEye;
    m_HDR = other.m_HDR;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_StereoConvergence = other.m_StereoConvergence;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoMirrorMode = other.m_StereoMirrorMode;
    // Copies the values, so later changes to the other camera's distances do not show here.
    SetLayerCullDistances(other.m_LayerCullDistances);
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    // Flags and matrices travel together: an overridden matrix is taken over, while an implicit
    // view keeps following this camera's own transform.
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_WorldToCamera = other.m_WorldToCamera;
    m_Projection = other.m_Projection;
    // Only the pointer is copied, so both cameras share the material.
    m_SkyboxMaterial = other.m_SkyboxMaterial;
    // The depth and the target decide the list position: set through the setters.
    SetTargetTexture(other.m_TargetTexture);
    // SetTargetTexture has relisted the camera under its old depth; this call then moves it to its
    // final place.
    SetDepth(other.m_Depth);
}
