// The camera's built-in shader values, set with its view before the loop draws: position, projection,
// screen and depth-buffer parameters, the orthographic size, the world-space clip planes and the
// camera matrices.
#include "Runtime/Camera/Camera.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4Inverse.h"

namespace
{
// Gives -1 for a name that is not a built-in vector, which SetVector takes as "skip".
int VectorIndex(const char* name)
{
    int index = -1;
    return IsVectorBuiltinParam(name, &index) ? index : -1;
}

int MatrixIndex(const char* name)
{
    int index = -1;
    return IsMatrixBuiltinParam(name, &index) ? index : -1;
}

// A negative index means the lookup failed, so the value is dropped instead of being written
// outside the table.
void SetVector(BuiltinShaderParamValues& values, int index, const Vector4f& value)
{
    if (index >= 0)
        values.SetVectorParam(index, value);
}

void SetMatrix(BuiltinShaderParamValues& values, int index, const Matrix4x4f& value)
{
    if (index >= 0)
        values.SetMatrixParam(index, value);
}
} // namespace

void Camera::SetCameraShaderParams(GfxDevice& device) const
{
    // The name lookups run once, on the first call, and the indices are reused for every camera
    // afterwards.
    static const int kPosition = VectorIndex("_WorldSpaceCameraPos");
    static const int kProjectionParams = VectorIndex("_ProjectionParams");
    static const int kScreenParams = VectorIndex("_ScreenParams");
    static const int kZBufferParams = VectorIndex("_ZBufferParams");
    static const int kOrthoParams = VectorIndex("zelta_OrthoParams");
    // Only the first plane's name is looked up; the other five planes go into the indices that
    // follow it.
    static const int kClipPlanes = VectorIndex("zelta_CameraWorldClipPlanes0");
    static const int kView = MatrixIndex("zelta_MatrixV");
    static const int kViewProjection = MatrixIndex("zelta_MatrixVP");
    static const int kWorldToCamera = MatrixIndex("zelta_WorldToCamera");
    static const int kCameraToWorld = MatrixIndex("zelta_CameraToWorld");
    static const int kProjection = MatrixIndex("zelta_CameraProjection");

    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const float n = m_NearClip, f = m_FarClip;
    const Rectf viewport = GetScreenViewportRect();
    SetVector(values, kPosition, Vector4f(GetPosition(), 1.0f));
    SetVector(values, kProjectionParams, Vector4f(1.0f, n, f, 1.0f / f));
    // An empty viewport counts as one pixel, which keeps the divisions below finite. A width of
    // 1920 gives a z component of 1 + 1/1920.
    const float w = viewport.width > 0 ? viewport.width : 1.0f,
                h = viewport.height > 0 ? viewport.height : 1.0f;
    SetVector(values, kScreenParams, Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    // With these terms 1 / (zx * d + zy) turns a depth value d into a fraction of the far
    // distance. For n = 1 and f = 100, zx is -99 and zy is 100: d = 0 gives 0.01, the near plane,
    // and d = 1 gives 1, the far plane.
    const float zx = 1.0f - f / n, zy = f / n;
    SetVector(values, kZBufferParams, Vector4f(zx, zy, zx / f, zy / f));
    const float orthoHeight = m_OrthographicSize;
    // The size is sent for perspective cameras too, and w tells the two apart. An orthographic
    // size of 5 with an aspect of 2 gives (10, 5, 0, 1).
    SetVector(values, kOrthoParams,
              Vector4f(orthoHeight * GetAspect(), orthoHeight, 0.0f, m_Orthographic ? 1.0f : 0.0f));
    // The planes come from the culling matrix, as in PrepareCullingParameters, so shaders clip
    // against the volume the renderers were culled with.
    if (kClipPlanes >= 0)
    {
        Plane planes[kPlaneCount];
        ExtractProjectionPlanes(GetCullingMatrix(), planes);
        for (int i = 0; i < kPlaneCount; ++i)
            values.SetVectorParam(kClipPlanes + i, Vector4f(planes[i].normal, planes[i].distance));
    }
    const Matrix4x4f view = GetWorldToCameraMatrix();
    const Matrix4x4f projection = GetProjectionMatrix();
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(view, cameraToWorld);
    SetMatrix(values, kView, view);
    // The view is applied first and the projection second, so the factors cannot be swapped.
    SetMatrix(values, kViewProjection, projection * view);
    SetMatrix(values, kWorldToCamera, view);
    SetMatrix(values, kCameraToWorld, cameraToWorld);
    SetMatrix(values, kProjection, projection);
}
