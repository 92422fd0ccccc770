// Mesh objects from files: any bytes read as a serialized mesh (plain or compressed). Nothing may
// crash or read outside the input; a mesh that loads must be self-consistent, so that every index
// and sub-mesh range it hands to the device lies inside its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/ObjectBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzObjectTypes();
    dynamic_array<uint8_t> bytes;
    bytes.assign(data, data + size);
    Mesh* mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
    ReadObjectFromVector(*mesh, bytes);
    const uint32_t vertexCount = mesh->GetVertexCount();
    for (uint16_t index : mesh->GetIndexBuffer())
        if (index >= vertexCount)
            std::abort();
    for (int s = 0; s < mesh->GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh->GetSubMesh(s);
        if (uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * 2 > mesh->GetIndexBuffer().size() * 2)
            std::abort();
    }
    const VertexData& vd = mesh->GetVertexData();
    for (int st = 0; st < kMaxVertexStreams; ++st)
        if (vd.GetStream(st).channelMask &&
            uint64_t(vd.GetStream(st).offset) + uint64_t(vd.GetStream(st).stride) * vertexCount >
                vd.GetDataSize())
            std::abort();
    std::vector<Vector3f> positions;
    mesh->ExtractVertexArray(positions);
    mesh->RecalculateBounds();
    DestroySingleObject(mesh);
    return 0;
}
