/*
 * Each type lists its fields once in a Transfer template that serves reading and writing alike, so
 * the order and names there are the stored format. The structs refer to one another and to the
 * mesh's buffers by offsets and counts, not pointers. Nothing is checked here; ValidateMeshData
 * tests the ranges after loading.
 */
#pragma once
// The plain serialized parts of a mesh: sub-meshes, bone influences and blend shapes.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

// One range of the mesh's shared index buffer, together with the range of vertices it uses.
struct SubMesh
{
    // A byte offset, while indexCount counts 16-bit indices: a sub-mesh starting at index 3 has
    // firstByte 6. It must be even.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    // Held as a plain integer so that any stored value can be read first and then range-checked
    // before it is cast to the device's enum.
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// Up to four bones for one vertex. The skin array runs parallel to the vertices, so entry i
// belongs to vertex i. Unused slots keep weight 0 and bone 0.
struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "BoneInfluence"; }
    // Four floats and four 32-bit integers: 16 + 16 bytes. Must follow any change to the fields.
    static constexpr size_t kMinimumSerializedSize = 32;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        // All weights come before all bone indices; the two are not interleaved.
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kBones[i]);
    }
};

struct BlendShapeVertex
{
    Vector3f vertex = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    Vector3f tangent = Vector3f::zero;
    // The mesh vertex this entry applies to, so a shape needs to list only some of the vertices.
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

// A run of entries in BlendShapeData::vertices: firstVertex 100 with vertexCount 20 covers entries
// 100 to 119, so the pool must hold at least 120. These are positions in that pool, not mesh
// vertex numbers.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        // Pads after the two bools so that the next element starts aligned; reading and writing
        // must both do it.
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    std::string name;
    // Stored beside the name and read back as it is, not recomputed from it here.
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

// All shapes share one vertex pool, which each shape cuts into by range.
struct BlendShapeData
{
    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};
