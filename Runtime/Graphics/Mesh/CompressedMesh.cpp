/*
 * Expands packed bit vectors into an index buffer, a vertex block and a skin. Decompress first
 * checks the vectors and their item counts against the vertex count, then unpacks the indices,
 * lays out the channels that have data, and fills them vertex by vertex. Normals and tangents are
 * stored as x and y plus sign bits, and CompleteUnitVector restores z. The skin comes last because
 * its items vary in number per vertex and can only be checked while they are read. A failed check
 * goes through Fail, which empties the output.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// How the flat run of UV floats is split among four sets: a dimension of 0 means the set is
// absent, and floatsPerVertex is the sum of the four.
struct UVLayout
{
    int dimension[4] = {0, 0, 0, 0};
    int floatsPerVertex = 0;
};

UVLayout GetUVLayout(const CompressedMesh& mesh, uint32_t vertexCount)
{
    UVLayout layout;
    if (mesh.m_UVInfo != 0)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Each set has four bits: bit 2 says it is present, the low two hold its dimension
            // less one. For 0x75, set 0 has group 5 and 2 floats, set 1 has group 7 and 4 floats,
            // so floatsPerVertex is 6.
            const uint32_t group = (mesh.m_UVInfo >> (4 * k)) & 0xF;
            if (group & 4)
                layout.dimension[k] = int(group & 3) + 1;
        }
    }
    else if (mesh.m_UV.m_NumItems != 0)
    {
        // Without m_UVInfo the item count decides. With 100 vertices, 200 items are one set of two
        // floats and 400 are two sets. Another count is still taken as one set here, and
        // Decompress then refuses it because the totals differ.
        layout.dimension[0] = 2;
        if (vertexCount != 0 && mesh.m_UV.m_NumItems == uint64_t(vertexCount) * 4)
            layout.dimension[1] = 2;
    }
    for (int k = 0; k < 4; ++k)
        layout.floatsPerVertex += layout.dimension[k];
    return layout;
}

// A vector of zero-bit items stores no bytes, so its item count is not bounded by the file: cap it
// (and the vertex count, which 16-bit indices cannot exceed) before anything is sized by it.
constexpr uint32_t kMaxZeroBitItems = 1u << 20;
constexpr uint32_t kMaxCompressedVertices = 65536;

bool Fail(SharedMeshData& out)
{
    // Clears whatever was already unpacked, so a failure halfway leaves no partial mesh behind.
    out = SharedMeshData();
    ErrorString("Corrupt compressed mesh");
    return false;
}
} // namespace

void CompleteUnitVector(float& x, float& y, float& z, bool positiveZ)
{
    // For x = 0.6 and y = 0, zz is 0.64 and z is 0.8. For x = y = 0.8, zz is -0.28, so z becomes 0
    // and x and y are divided by about 1.131, giving about 0.707 each.
    const float zz = 1.0f - x * x - y * y;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        z = 0.0f;
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0f)
        {
            x /= length;
            y /= length;
        }
    }
    if (!positiveZ)
        z = -z;
}

bool CompressedMesh::Decompress(SharedMeshData& out) const
{
    out = SharedMeshData();
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors};
    const PackedIntVector* ints[] = {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices,
                                     &m_Triangles};
    for (const PackedFloatVector* v : floats)
        if (!v->IsValid() || (v->m_BitSize == 0 && v->m_NumItems > kMaxZeroBitItems))
            return Fail(out);
    for (const PackedIntVector* v : ints)
        if (!v->IsValid() || (v->m_BitSize == 0 && v->m_NumItems > kMaxZeroBitItems))
            return Fail(out);
    if (m_Vertices.m_NumItems % 3 != 0 || m_Vertices.m_NumItems / 3 > kMaxCompressedVertices)
        return Fail(out);
    const uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    const uint64_t vc = vertexCount;
    const UVLayout uv = GetUVLayout(*this, vertexCount);
    // Per vertex, a normal needs two floats and one sign, a tangent two floats and two signs, a
    // colour four floats. Sign vectors may be longer than needed but not shorter. The vertex loop
    // below does not test its Unpack results, so it relies on these counts.
    if ((m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != vc * 2 || m_NormalSigns.m_NumItems < vc)) ||
        (m_Tangents.m_NumItems != 0 &&
         (m_Tangents.m_NumItems != vc * 2 || m_TangentSigns.m_NumItems < vc * 2)) ||
        (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != vc * 4) ||
        uint64_t(m_UV.m_NumItems) != vc * uv.floatsPerVertex ||
        (m_Weights.m_NumItems != 0 && vertexCount == 0))
        return Fail(out);

    // Indices.
    std::vector<uint32_t> scratch(m_Triangles.m_NumItems);
    if (!m_Triangles.Unpack(scratch.data(), 0, scratch.size()))
        return Fail(out);
    out.m_IndexBuffer.resize(scratch.size());
    for (size_t i = 0; i < scratch.size(); ++i)
    {
        // Tested before the cast, which would otherwise turn 65536 into index 0.
        if (scratch[i] > 0xFFFF)
            return Fail(out);
        out.m_IndexBuffer[i] = uint16_t(scratch[i]);
    }

    // Channels.
    const bool floatColors =
        m_FloatColors.m_NumItems != 0 &&
        (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f);
    MeshChannelInfo formats[kShaderChannelCount];
    uint32_t mask = 0;
    if (vertexCount)
    {
        mask |= 1u << kShaderChannelVertex;
        formats[kShaderChannelVertex] = GetDefaultChannelInfo(kShaderChannelVertex);
    }
    if (m_Normals.m_NumItems)
    {
        mask |= 1u << kShaderChannelNormal;
        formats[kShaderChannelNormal] = GetDefaultChannelInfo(kShaderChannelNormal);
    }
    if (m_Tangents.m_NumItems)
    {
        mask |= 1u << kShaderChannelTangent;
        formats[kShaderChannelTangent] = GetDefaultChannelInfo(kShaderChannelTangent);
    }
    if (m_FloatColors.m_NumItems)
    {
        mask |= 1u << kShaderChannelColor;
        formats[kShaderChannelColor] = GetDefaultChannelInfo(kShaderChannelColor);
        if (floatColors)
            formats[kShaderChannelColor].format = kChannelFormatFloat;
    }
    for (int k = 0; k < 4; ++k)
        if (uv.dimension[k])
        {
            mask |= 1u << (kShaderChannelTexCoord0 + k);
            formats[kShaderChannelTexCoord0 + k].dimension = uint8_t(uv.dimension[k]);
        }
    VertexData& vd = out.m_VertexData;
    vd.Resize(vertexCount, mask, formats);
    // The count is read back because the channel pointers used below need a block of just this
    // size.
    if (vd.GetVertexCount() != vertexCount)
        return Fail(out);

    auto channelAt = [&](int channel, uint32_t v) -> float*
    {
        // Steps by the channel's stride, not its element size, since channels can share a stream.
        // Byte colours use it too and cast the result again.
        return reinterpret_cast<float*>(vd.GetChannelPointer(channel) +
                                        size_t(v) * vd.GetChannelStride(channel));
    };

    std::vector<float> f(8);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        m_Vertices.Unpack(channelAt(kShaderChannelVertex, v), size_t(v) * 3, 3);
        // A vertex's UV sets lie one after another. With sets of 2 and 3 floats, vertex 10 starts
        // at item 50: set 0 takes 50 and 51, set 1 takes 52 to 54.
        size_t uvItem = size_t(v) * uv.floatsPerVertex;
        for (int k = 0; k < 4; ++k)
            if (uv.dimension[k])
            {
                m_UV.Unpack(channelAt(kShaderChannelTexCoord0 + k, v), uvItem, size_t(uv.dimension[k]));
                uvItem += size_t(uv.dimension[k]);
            }
        if (m_Normals.m_NumItems)
        {
            uint32_t sign = 0;
            m_Normals.Unpack(f.data(), size_t(v) * 2, 2);
            m_NormalSigns.Unpack(&sign, v, 1);
            CompleteUnitVector(f[0], f[1], f[2], sign != 0);
            std::memcpy(channelAt(kShaderChannelNormal, v), f.data(), 3 * sizeof(float));
        }
        if (m_Tangents.m_NumItems)
        {
            uint32_t signs[2] = {0, 0};
            m_Tangents.Unpack(f.data(), size_t(v) * 2, 2);
            m_TangentSigns.Unpack(signs, size_t(v) * 2, 2);
            CompleteUnitVector(f[0], f[1], f[2], signs[0] != 0);
            // The first sign of the pair gave z its direction; the second becomes w, which is 1 or
            // -1.
            f[3] = signs[1] ? 1.0f : -1.0f;
            std::memcpy(channelAt(kShaderChannelTangent, v), f.data(), 4 * sizeof(float));
        }
        if (m_FloatColors.m_NumItems)
        {
            m_FloatColors.Unpack(f.data(), size_t(v) * 4, 4);
            if (floatColors)
                std::memcpy(channelAt(kShaderChannelColor, v), f.data(), 4 * sizeof(float));
            else
            {
                uint8_t* c = reinterpret_cast<uint8_t*>(channelAt(kShaderChannelColor, v));
                for (int i = 0; i < 4; ++i)
                {
                    // Clamped before scaling so that the byte cast cannot wrap; 0.5 gives 127.5,
                    // which rounds to 128.
                    const float clamped = f[i] < 0.0f ? 0.0f : (f[i] > 1.0f ? 1.0f : f[i]);
                    c[i] = uint8_t(std::lround(clamped * 255.0f));
                }
            }
        }
    }

    // Skin: five-bit weights summing to 31 per vertex, the last one implied.
    if (m_Weights.m_NumItems)
    {
        out.m_Skin.resize(vertexCount);
        // These positions run on across vertices, because a vertex uses one to three weights and
        // one to four bones.
        size_t weightItem = 0, boneItem = 0;
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            BoneInfluence& influence = out.m_Skin[v];
            uint32_t sum = 0;
            int j = 0;
            for (; j < 3; ++j)
            {
                uint32_t value = 0, bone = 0;
                if (!m_Weights.Unpack(&value, weightItem++, 1) || !m_BoneIndices.Unpack(&bone, boneItem++, 1))
                    return Fail(out);
                influence.weight[j] = float(value) / 31.0f;
                influence.boneIndex[j] = int32_t(bone);
                sum += value;
                // A sum of 31 leaves nothing for further influences, so reading stops. Weights 16
                // and 15 use two weights and two bones.
                if (sum > 30)
                    break;
            }
            if (j == 3)
            {
                // Reached when three weights sum to 30 or less. Weights 10, 10 and 6 leave 5, so
                // the fourth influence gets 5/31 and takes a bone index but no weight item.
                uint32_t bone = 0;
                if (sum > 31 || !m_BoneIndices.Unpack(&bone, boneItem++, 1))
                    return Fail(out);
                influence.weight[3] = float(31 - sum) / 31.0f;
                influence.boneIndex[3] = int32_t(bone);
            }
        }
    }
    return true;
}
