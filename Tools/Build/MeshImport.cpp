// Models through Assimp. The file's node hierarchy is flattened: every mesh a node draws is moved
// into the model's space by the node's transform and those of its parents (normals and tangents
// turned with it), a mesh drawn by several nodes appears once per node, and the meshes of one
// material become one sub-mesh of a single engine mesh (their vertices appended to the shared
// buffer). A model is thus one object that looks as the file shows it. Meshes with texture
// coordinates get tangents. Texture coordinates come out with their origin at the bottom left, the
// engine's convention (Assimp flips glTF's top-left V on import).
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Tools/Build/AssetImport.h"

namespace
{
// The mesh class has no setter for tangents: the channel is added to its vertex layout (the other
// channels keep their values) and filled in place, before anything uploads or shares the data.
void WriteTangents(Mesh& mesh, const std::vector<Vector4f>& tangents)
{
    const uint32_t channels = mesh.GetVertexData().GetChannelMask() | (1u << kShaderChannelTangent);
    mesh.ResizeVertices(mesh.GetVertexCount(), channels);
    VertexData& data = const_cast<VertexData&>(mesh.GetVertexData());
    uint8_t* at = data.GetChannelPointer(kShaderChannelTangent);
    const uint32_t stride = data.GetChannelStride(kShaderChannelTangent);
    for (size_t i = 0; at != nullptr && i < tangents.size() && i < mesh.GetVertexCount(); ++i, at += stride)
        std::memcpy(at, &tangents[i], sizeof(Vector4f));
}
} // namespace

Mesh* ImportMesh(const ZeltaStr& path, const rapidjson::Value&, ZeltaStr& error)
{
    Assimp::Importer importer;
    const unsigned flags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace |
                           aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                           aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(path.c_str(), flags);
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0)
    {
        error = "cannot import '" + path + "': " + importer.GetErrorString();
        return nullptr;
    }
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<Vector4f> tangents;
    std::vector<std::vector<uint32_t>> subMeshes;
    bool anyUv = false;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        anyUv = anyUv || scene->mMeshes[m]->HasTextureCoords(0);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    {
        const aiMesh& mesh = *scene->mMeshes[m];
        if ((mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0)
            continue;
        const uint32_t base = uint32_t(positions.size());
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
        {
            positions.emplace_back(mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z);
            const aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0, 0, 0);
            normals.emplace_back(n.x, n.y, n.z);
            const aiVector3D t = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D(0, 0, 0);
            uvs.emplace_back(t.x, t.y);
            // The fourth component says which way the bitangent points (cross(normal, tangent) or
            // its opposite), as mirrored texture coordinates need.
            if (mesh.HasTangentsAndBitangents())
            {
                const aiVector3D& u = mesh.mTangents[v];
                const aiVector3D& b = mesh.mBitangents[v];
                const aiVector3D c(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
                tangents.emplace_back(u.x, u.y, u.z, c * b < 0.0f ? -1.0f : 1.0f);
            }
            else
                tangents.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
        }
        std::vector<uint32_t> indices;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            for (int k = 0; k < 3; ++k)
                indices.push_back(base + face.mIndices[k]);
        }
        // Triangle order for the vertex cache, per sub-mesh.
        meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(), positions.size());
        subMeshes.push_back(std::move(indices));
    }
    if (subMeshes.empty() || positions.empty())
    {
        error = "'" + path + "' holds no triangle mesh";
        return nullptr;
    }
    if (positions.size() > kMaxMeshVertexCount)
    {
        error = "'" + path + "' has more vertices than a mesh can index with 16 bits";
        return nullptr;
    }
    // Vertex order for fetching: vertices in the order the triangles first use them.
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& indices : subMeshes)
        all.insert(all.end(), indices.begin(), indices.end());
    std::vector<unsigned> remap(positions.size());
    const size_t used =
        meshopt_optimizeVertexFetchRemap(remap.data(), all.data(), all.size(), positions.size());
    auto reorder = [&](auto& values)
    {
        std::remove_reference_t<decltype(values)> out(used);
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (remap[i] != ~0u)
                out[remap[i]] = values[i];
        }
        values.swap(out);
    };
    reorder(positions);
    reorder(normals);
    reorder(uvs);
    reorder(tangents);
    for (std::vector<uint32_t>& indices : subMeshes)
        meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());

    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kObjectCreateDefault));
    mesh->Reset();
    bool ok = mesh->SetVertices(positions.data(), positions.size()) &&
              mesh->SetNormals(normals.data(), normals.size());
    if (ok && anyUv)
        ok = mesh->SetUv(0, uvs.data(), uvs.size());
    mesh->SetSubMeshCount(int(subMeshes.size()));
    for (size_t i = 0; ok && i < subMeshes.size(); ++i)
        ok = mesh->SetIndices(subMeshes[i].data(), subMeshes[i].size(), int(i), kPrimitiveTriangles);
    if (!ok)
    {
        DestroySingleObject(mesh);
        error = "the mesh of '" + path + "' was refused by the engine";
        return nullptr;
    }
    if (ok && anyUv)
        WriteTangents(*mesh, tangents);
    mesh->RecalculateBounds();
    return mesh;
}
