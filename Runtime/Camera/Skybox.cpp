// The sky behind a camera with clear flag 1: a cube around the camera, scaled to 10 x the far
// distance and projected with a depth row that puts it just inside the far plane.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/RenderLoops/PassRenderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Faces in the order +Z, -Z, +X, -X, +Y, -Y; each two triangles of the unit cube seen from inside.
struct Face
{
    Vector3f corner, u, v;
};
const Face kFaces[6] = {
    {{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, -1}, {-2, 0, 0}, {0, 2, 0}},
    {{1, -1, 1}, {0, 0, -2}, {0, 2, 0}}, {{-1, -1, -1}, {0, 0, 2}, {0, 2, 0}},
    {{-1, 1, 1}, {2, 0, 0}, {0, 0, -2}}, {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}},
};

void DrawFace(GfxDevice& device, const Face& face)
{
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveTriangles);
    for (const auto& t : uv)
    {
        const Vector3f p = face.corner + face.u * t[0] + face.v * t[1];
        device.ImmediateColor(1, 1, 1, 1);
        device.ImmediateTexCoord(0, t[0], t[1], 0);
        device.ImmediateVertex(p.x, p.y, p.z);
    }
    device.ImmediateEnd();
}
} // namespace

void Camera::RenderSkybox()
{
    Material* material = m_SkyboxMaterial;
    if (material == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f world;
    world.SetTRS(GetPosition(), Quaternionf::identity, Vector3f::one * (m_FarClip * 10.0f));
    device.SetViewMatrix(GetWorldToCameraMatrix());
    device.SetProjectionMatrix(GetSkyboxProjectionMatrix());
    device.SetWorldMatrix(world);
    // The sky is always behind: depth not written, the far plane passes.
    Shader* shader = material->GetShader();
    const int passCount = material->GetPassCount() > 0 ? material->GetPassCount() : 1;
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (Tessark::Pass* p = shader != nullptr ? shader->GetPass(pass) : nullptr)
            ApplyPassRenderState(device, p->state, *material);
        else
            ApplyDefaultRenderState(device);
        if (!material->SetPassFast(device, ShaderKeywordSet(), nullptr, pass))
            continue;
        // A six-pass material draws one face per pass; any other draws every face with each pass.
        if (passCount == 6)
            DrawFace(device, kFaces[pass]);
        else
            for (const Face& face : kFaces)
                DrawFace(device, face);
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}
