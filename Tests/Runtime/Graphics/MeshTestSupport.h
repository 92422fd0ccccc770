/*
 * Builds the serialized bytes of a mesh from plain fields, without using the mesh class to write
 * them. A test constructs the sound default, changes the fields it wants to be different, and
 * calls Bytes, which runs Transfer over a binary writer that fills a memory buffer. Nothing here
 * checks that the fields agree with each other, so counts, sizes and data can contradict one
 * another on purpose. The packing helpers fill the compressed vectors in the same spirit, with a
 * packer that shares no code with the unpacker being tested.
 */
#pragma once
// A mesh as it lies in a file, written field by field by the test itself, so that single fields can
// be made wrong. The default is a sound coloured quad: 4 vertices, position and colour in stream 0.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

struct MeshFile
{
    std::string name = "Quad";
    std::vector<SubMesh> subMeshes;
    BlendShapeData shapes;
    std::vector<Matrix4x4f> bindPose;
    std::vector<uint32_t> boneNameHashes;
    uint32_t rootBoneNameHash = 0;
    uint8_t compression = 0;
    bool readable = true;
    std::vector<uint8_t> indexBytes;
    std::vector<BoneInfluence> skin;
    uint32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<MeshChannelInfo> channels;
    std::vector<uint8_t> vertexBytes;
    CompressedMesh compressed;
    AABB bounds;

    MeshFile()
    {
        vertexCount = 4;
        // Bits 0 and 2, for the two channels described below.
        currentChannels = 0x5;
        channels.resize(8);
        // The order is stream, offset, format, dimension. Three floats take 12 bytes, so the
        // colour begins at 12 and a vertex is 16 bytes long.
        channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
        const float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        for (int v = 0; v < 4; ++v)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(positions[v]);
            // Twelve bytes of position and four of colour for each vertex, 64 bytes in all. The
            // size has to equal vertex count times stride, or the load is refused.
            vertexBytes.insert(vertexBytes.end(), p, p + 12);
            vertexBytes.insert(vertexBytes.end(), {255, 0, 0, 255});
        }
        SetIndices({0, 1, 2, 0, 2, 3});
        SubMesh s;
        s.indexCount = 6;
        s.vertexCount = 4;
        subMeshes.push_back(s);
    }
    // Writes each index as 16 bits, low byte first: 258 becomes 2, 1. The submesh is not adjusted,
    // so a caller that changes the number of indices must set indexCount too.
    void SetIndices(std::initializer_list<uint16_t> indices)
    {
        indexBytes.clear();
        for (uint16_t i : indices)
            indexBytes.insert(indexBytes.end(), {uint8_t(i), uint8_t(i >> 8)});
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The calls stand in the order in which the fields lie in the file. Moving one, or
        // dropping an Align, would shift everything behind it.
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(shapes, "m_Shapes");
        transfer.Transfer(bindPose, "m_BindPose");
        transfer.Transfer(boneNameHashes, "m_BoneNameHashes");
        transfer.Transfer(rootBoneNameHash, "m_RootBoneNameHash");
        transfer.Transfer(compression, "m_MeshCompression");
        bool keep = false;
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(keep, "m_KeepVertices");
        transfer.Transfer(keep, "m_KeepIndices");
        transfer.Align();
        transfer.Transfer(indexBytes, "m_IndexBuffer");
        // An odd number of index bytes, as one damaged case has, would otherwise leave the next
        // field unaligned.
        transfer.Align();
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        // The size comes from the bytes really held and not from vertexCount, so a test can make
        // the two disagree.
        unsigned size = unsigned(vertexBytes.size());
        transfer.TransferTypeless(&size, "m_DataSize");
        transfer.TransferTypelessData(size, vertexBytes.data());
        transfer.Align();
        transfer.Transfer(compressed, "m_CompressedMesh");
        transfer.Transfer(bounds, "m_LocalAABB");
        int32_t usage = 0;
        transfer.Transfer(usage, "m_MeshUsageFlags");
        std::vector<uint8_t> none;
        transfer.Transfer(none, "m_BakedConvexCollisionMesh");
        transfer.Transfer(none, "m_BakedTriangleCollisionMesh");
    }

    dynamic_array<uint8_t> Bytes()
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> transfer;
        // The writer is tied to the sink before any field is written and completed before the
        // bytes are returned.
        CachedWriter& writer =
            transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy());
        writer.InitWrite(sink);
        Transfer(transfer);
        writer.CompleteWriting();
        return bytes;
    }
};

// The test's own bit packer: value i occupies bits [i * bits, (i + 1) * bits), low bits first.
inline std::vector<uint8_t> PackBitsForTest(const std::vector<uint32_t>& values, int bits)
{
    // Rounded up to whole bytes: three values of 4 bits are 12 bits and take 2 bytes. The values
    // 0, 7, 15 give 0x70, 0x0F.
    std::vector<uint8_t> out((values.size() * size_t(bits) + 7) / 8, 0);
    // Runs on across values without going back to a byte boundary, so a value may straddle two or
    // more bytes.
    size_t bit = 0;
    for (uint32_t value : values)
        for (int b = 0; b < bits; ++b, ++bit)
            if ((uint64_t(value) >> b) & 1u)
                out[bit / 8] = uint8_t(out[bit / 8] | (1u << (bit % 8)));
    return out;
}

template <class Vector>
void FillPacked(Vector& vector, const std::vector<uint32_t>& values, int bits)
{
    // Start and range are left alone, because integer vectors are filled here too. A test with
    // floats sets them itself.
    vector.m_NumItems = uint32_t(values.size());
    vector.m_BitSize = uint8_t(bits);
    vector.m_Data = PackBitsForTest(values, bits);
}
