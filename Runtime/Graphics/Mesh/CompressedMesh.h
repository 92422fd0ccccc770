#pragma once
// The quantised form of a mesh's geometry: each attribute a packed bit vector.
#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"

struct SharedMeshData;

class CompressedMesh
{
public:
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    // Replaces the geometry of `out`. False, with "Corrupt compressed mesh" logged and `out` left
    // empty, when the vectors do not agree with each other or hold fewer items than they claim.
    bool Decompress(SharedMeshData& out) const;
};

// z of a unit vector from x and y: sqrt(1 - x^2 - y^2), or 0 with x and y normalised when the
// quantised x and y lie outside the unit circle.
void CompleteUnitVector(float& x, float& y, float& z, bool positiveZ);
