#pragma once
// What a mesh and its instantiated copies share until one of them is written.
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"

struct SharedMeshData
{
    VertexData m_VertexData;
    std::vector<uint16_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<BoneInfluence> m_Skin;
    std::vector<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
};

// Checks the parts of loaded mesh data that later code indexes by: sub-mesh ranges against the index
// buffer and the vertices, index values against the vertex count, bone indices against the bind
// poses. Null when the data is sound, else the reason.
const char* ValidateMeshData(const SharedMeshData& data);
