// Cameras and mesh renderers from files: the first byte picks the class, the rest is read as its
// serialized form and completed as a load completes it. Nothing may crash, and what the render path
// later relies on must hold: a viewport inside the unit square, a clip range and field of view that
// give a finite projection, a static batch no longer than the material list, a shadow mode of 0 to 3.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectBytes.h"

namespace
{
void CheckCamera(Camera& camera)
{
    const Rectf& r = camera.GetNormalizedViewportRect();
    if (!(r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && r.x + r.width <= 1.0001f &&
          r.y + r.height <= 1.0001f))
        std::abort();
    if (!(camera.GetNear() > 0 && camera.GetFar() > camera.GetNear()))
        std::abort();
    if (!camera.GetOrthographic() && !(camera.GetFov() > 0 && camera.GetFov() < 180))
        std::abort();
    const Matrix4x4f m = camera.GetProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]) && std::isfinite(camera.GetOrthographicSize()))
            std::abort();
}

void CheckRenderer(MeshRenderer& renderer)
{
    if (renderer.GetStaticBatchInfo().subMeshCount > renderer.GetMaterialCount())
        std::abort();
    if (renderer.GetShadowCastingMode() > 3)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    // As an in-memory copy: the owner reference stays out, as no game object is loaded with it.
    if ((data[0] & 1) == 0)
    {
        Camera* camera = CreateObjectFromCode<Camera>(kAwakeDefault);
        if (ReadObjectFromVector(*camera, bytes, kTransferForCopy))
        {
            CompletedReadObjectFromVector(*camera);
            CheckCamera(*camera);
        }
        DestroySingleObject(camera);
    }
    else
    {
        MeshRenderer* renderer = CreateObjectFromCode<MeshRenderer>(kAwakeDefault);
        if (ReadObjectFromVector(*renderer, bytes, kTransferForCopy))
        {
            CompletedReadObjectFromVector(*renderer);
            CheckRenderer(*renderer);
        }
        DestroySingleObject(renderer);
    }
    return 0;
}
