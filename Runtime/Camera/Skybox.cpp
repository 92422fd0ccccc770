// The sky behind a camera with clear flag 1: a cube or a sphere around the camera, scaled to 10 x the
// far distance and projected with a depth row that puts it just inside the far plane.
#include "Runtime/Camera/Camera.h"

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Faces in the order +Z, -Z, +X, -X, +Y, -Y of the unit cube, each two triangles.
struct Face
{
    Vector3f corner, u, v;
};
const Face kFaces[6] = {
    {{-1, -1, 1}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, -1}, {-2, 0, 0}, {0, 2, 0}},
    {{1, -1, 1}, {0, 0, -2}, {0, 2, 0}}, {{-1, -1, -1}, {0, 0, 2}, {0, 2, 0}},
    {{-1, 1, 1}, {2, 0, 0}, {0, 0, -2}}, {{-1, -1, -1}, {2, 0, 0}, {0, 0, 2}},
};

// The sphere for sky materials that are not one pass per face: an octahedron subdivided three times
// with the new vertices pushed onto the unit sphere, then refined once more. Each vertex carries its
// unit direction as a 3D texture coordinate.
const std::vector<Vector3f>& SkySphereTriangles()
{
    static const std::vector<Vector3f> s_Triangles = []
    {
        const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
        // Wound clockwise seen from the centre, as the faces below: a sky pass that culls back
        // faces still draws.
        std::vector<Vector3f> triangles = {pz, py, px, px, py, nz, nz, py, nx, nx, py, pz,
                                           px, ny, pz, nz, ny, px, nx, ny, nz, pz, ny, nx};
        for (int level = 0; level < 4; ++level)
        {
            std::vector<Vector3f> finer;
            finer.reserve(triangles.size() * 4);
            for (size_t t = 0; t < triangles.size(); t += 3)
            {
                const Vector3f a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
                const Vector3f ab = Normalize(a + b), bc = Normalize(b + c), ca = Normalize(c + a);
                for (const Vector3f& v : {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca})
                    finer.push_back(v);
            }
            triangles.swap(finer);
        }
        return triangles;
    }();
    return s_Triangles;
}

void DrawSphere(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveTriangles);
    for (const Vector3f& v : SkySphereTriangles())
    {
        device.ImmediateColor(1, 1, 1, 1);
        device.ImmediateTexCoord(0, v.x, v.y, v.z);
        device.ImmediateVertex(v.x, v.y, v.z);
    }
    device.ImmediateEnd();
}

void DrawFace(GfxDevice& device, const Face& face)
{
    // Clockwise seen from inside the cube, the winding of front faces.
    const float uv[6][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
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
    // The sky is always behind: its projection puts it just inside the far plane. Depth, culling and
    // blending come from its passes.
    const int passCount = material->GetPassCount() > 0 ? material->GetPassCount() : 1;
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (!material->SetPassFast(device, ShaderKeywordSet(), nullptr, pass))
            continue;
        // A six-pass material draws one cube face per pass; any other draws the sphere with each pass.
        if (passCount == 6)
            DrawFace(device, kFaces[pass]);
        else
            DrawSphere(device);
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}
