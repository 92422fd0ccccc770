/*
 * Walks the index-bearing parts of the data in turn (sub-meshes, index values, skin, blend shapes)
 * and returns a fixed message for the first broken rule, so one call reports one problem. Nothing
 * is modified.
 */
#include "Runtime/Graphics/Mesh/MeshData.h"

const char* ValidateMeshData(const SharedMeshData& data)
{
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    // Two bytes per index, kept in 64 bits so the range sums below cannot wrap.
    const uint64_t indexBytes = uint64_t(data.m_IndexBuffer.size()) * 2;
    for (const SubMesh& subMesh : data.m_SubMeshes)
    {
        if (subMesh.topology < 0 || subMesh.topology >= kPrimitiveTypeCount)
            return "Mesh sub-mesh topology is out of range";
        // With 6 indices (12 bytes), firstByte 6 and indexCount 3 end at 12 and pass; indexCount 4
        // ends at 14 and fails.
        if (subMesh.firstByte % 2 != 0 || subMesh.firstByte + uint64_t(subMesh.indexCount) * 2 > indexBytes)
            return "Mesh sub-mesh index range lies outside the index buffer";
        if (uint64_t(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return "Mesh sub-mesh vertex range lies outside the vertices";
    }
    for (uint16_t index : data.m_IndexBuffer)
        if (index >= vertexCount)
            return "Mesh index is not below the vertex count";
    if (!data.m_Skin.empty())
    {
        if (data.m_Skin.size() != vertexCount)
            return "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                   "Mesh.vertices array.";
        const size_t bones = data.m_BindPose.size();
        // With no bind poses, bone 0 is still accepted, since that is BoneInfluence's default. The
        // sign test must precede the size_t cast.
        for (const BoneInfluence& influence : data.m_Skin)
            for (int32_t bone : influence.boneIndex)
                if (bone < 0 || (size_t(bone) >= bones && !(bones == 0 && bone == 0)))
                    return "Bone influences index is not within the number of bones.";
    }
    for (const BlendShapeVertex& v : data.m_Shapes.vertices)
        if (v.index >= vertexCount)
            return "Mesh blend shape vertex index is not below the vertex count";
    for (const MeshBlendShape& shape : data.m_Shapes.shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > data.m_Shapes.vertices.size())
            return "Mesh blend shape range lies outside its vertices";
    return nullptr;
}
