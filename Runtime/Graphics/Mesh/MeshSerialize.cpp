// The mesh's serialized form. Everything read is checked before it is installed: a mesh that fails
// is logged and left empty, and loading goes on.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include <cstring>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The oldest files stored a five-channel mask with the tangent in bit 5.
uint32_t ConvertOldChannelMask(uint32_t mask)
{
    // Keeps bits 0 to 4, moves bit 5 to bit 7 and drops the rest: 0x23 becomes 0x83.
    return (mask & 0x1F) | ((mask & 0x20) << 2);
}

// The six-channel layout had position, normal, colour, two UV sets and the tangent.
const int kSixChannelMap[6] = {kShaderChannelVertex,    kShaderChannelNormal,    kShaderChannelColor,
                               kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTangent};
} // namespace

// Serves both directions, though `compressed` can be true only when reading. `loaded` is only ever
// lowered to false here, so the caller must start it at true.
template <class TransferFunction>
void Mesh::TransferVertexData(TransferFunction& transfer, bool compressed, bool& loaded)
{
    VertexData& vd = m_Data->m_VertexData;
    uint32_t currentChannels = vd.GetChannelMask();
    uint32_t vertexCount = vd.GetVertexCount();
    // Filled for writing but left empty for reading, where the number of entries that arrive tells
    // which layout the file uses.
    std::vector<MeshChannelInfo> channels;
    if constexpr (!TransferFunction::IsReading())
        if (!compressed)
            for (int c = 0; c < kShaderChannelCount; ++c)
                channels.push_back(vd.GetChannel(c));
    if (compressed)
        currentChannels = vertexCount = 0;
    transfer.Transfer(currentChannels, "m_CurrentChannels");
    transfer.Transfer(vertexCount, "m_VertexCount");
    transfer.Transfer(channels, "m_Channels");

    unsigned dataSize = compressed ? 0u : unsigned(vd.GetDataSize());
    transfer.TransferTypeless(&dataSize, "m_DataSize");
    if constexpr (TransferFunction::IsReading())
    {
        // The bytes are consumed even for a compressed mesh, whose vertices come from elsewhere,
        // because the fields that follow depend on the stream position. They stay in a temporary
        // until the layout is known.
        std::vector<uint8_t> bytes(dataSize);
        transfer.TransferTypelessData(dataSize, bytes.data());
        if (compressed)
            return;
        // A full set of channels is taken as it is, six are moved to their present slots, and none
        // at all means the layout must be rebuilt from the channel mask.
        MeshChannelInfo layout[kShaderChannelCount];
        if (channels.size() == kShaderChannelCount)
            std::memcpy(layout, channels.data(), sizeof(layout));
        else if (channels.size() == 6)
            for (int i = 0; i < 6; ++i)
                layout[kSixChannelMap[i]] = channels[size_t(i)];
        else if (channels.empty())
        {
            // Gives every channel in the mask its default format and lets ComputeStreams place
            // them. Only the resulting layout is used afterwards; the streams and the size are
            // dropped.
            const uint32_t mask = ConvertOldChannelMask(currentChannels);
            MeshStreamInfo streams[kMaxVertexStreams];
            MeshChannelInfo defaults[kShaderChannelCount];
            for (int c = 0; c < kShaderChannelCount; ++c)
                if ((mask >> c) & 1u)
                    defaults[c] = GetDefaultChannelInfo(c);
            size_t ignored = 0;
            VertexData::ComputeStreams(defaults, vertexCount, streams, layout, &ignored);
        }
        else
        {
            ErrorString("Unknown shader channel count");
            vd.Clear();
            loaded = false;
            return;
        }
        const char* error = nullptr;
        if (!vd.AssignFromFile(layout, vertexCount, bytes.data(), bytes.size(), &error))
        {
            ErrorString(error);
            loaded = false;
        }
    }
    else
    {
        // The transfer call takes a mutable pointer for both directions, hence the cast.
        transfer.TransferTypelessData(dataSize, const_cast<uint8_t*>(vd.GetData()));
    }
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // Loading starts on a fresh block, so copies that still share the old one keep their data.
    if constexpr (TransferFunction::IsReading())
        m_Data = std::make_shared<SharedMeshData>();
    SharedMeshData& data = *m_Data;
    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes");
    transfer.Transfer(data.m_Shapes, "m_Shapes");
    transfer.Transfer(data.m_BindPose, "m_BindPose");
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices");
    transfer.Align();

    // The compressed form writes the uncompressed fields empty. This writer always writes plain data.
    const bool compressed = TransferFunction::IsReading() && m_MeshCompression != 0;
    if constexpr (!TransferFunction::IsReading())
        m_MeshCompression = 0;
    // Indices travel as bytes, low byte first, whatever the host's byte order: 0x0102 is stored as
    // 02 01.
    std::vector<uint8_t> indexBytes;
    if constexpr (!TransferFunction::IsReading())
    {
        indexBytes.resize(data.m_IndexBuffer.size() * 2);
        for (size_t i = 0; i < data.m_IndexBuffer.size(); ++i)
        {
            indexBytes[i * 2] = uint8_t(data.m_IndexBuffer[i]);
            indexBytes[i * 2 + 1] = uint8_t(data.m_IndexBuffer[i] >> 8);
        }
    }
    transfer.Transfer(indexBytes, "m_IndexBuffer");
    transfer.Align();
    transfer.Transfer(data.m_Skin, "m_Skin");
    // Collects failures from the steps below. Reading carries on after one, so the remaining
    // fields are still consumed, and FinishLoad decides at the end.
    bool loaded = true;
    TransferVertexData(transfer, compressed, loaded);
    transfer.Align();
    // Written out empty when saving; when reading, it holds the packed data until every field has
    // been read.
    CompressedMesh compressedMesh;
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    transfer.Transfer(m_BakedConvexCollisionMesh, "m_BakedConvexCollisionMesh");
    transfer.Transfer(m_BakedTriangleCollisionMesh, "m_BakedTriangleCollisionMesh");

    if constexpr (TransferFunction::IsReading())
    {
        if (compressed)
        {
            // Sub-meshes, bind poses and blend shapes come from the plain fields even in a
            // compressed mesh. They are set aside and put back so that nothing Decompress does to
            // `data` can replace them.
            std::vector<SubMesh> subMeshes = std::move(data.m_SubMeshes);
            std::vector<Matrix4x4f> bindPose = std::move(data.m_BindPose);
            BlendShapeData shapes = std::move(data.m_Shapes);
            loaded = compressedMesh.Decompress(data) && loaded;
            data.m_SubMeshes = std::move(subMeshes);
            data.m_BindPose = std::move(bindPose);
            data.m_Shapes = std::move(shapes);
        }
        else
        {
            // Half an index cannot be rebuilt, and the loop below reads bytes in pairs. The
            // failure still goes through FinishLoad, which empties the mesh.
            if (indexBytes.size() % 2 != 0)
            {
                ErrorString("Mesh index buffer has an odd byte count");
                indexBytes.clear();
                loaded = false;
            }
            data.m_IndexBuffer.resize(indexBytes.size() / 2);
            for (size_t i = 0; i < data.m_IndexBuffer.size(); ++i)
                data.m_IndexBuffer[i] = uint16_t(indexBytes[i * 2] | (indexBytes[i * 2 + 1] << 8));
        }
        FinishLoad(loaded);
    }
}

// Last step of reading, for plain and compressed meshes alike. Validation is skipped once an
// earlier step has failed, as the data will be thrown away anyway. Only m_Data is reset on
// failure; fields held by the mesh itself, such as m_LocalAABB, keep the values just read.
void Mesh::FinishLoad(bool loaded)
{
    const char* error = loaded ? ValidateMeshData(*m_Data) : nullptr;
    if (error)
        ErrorStringObjectID(error, GetInstanceID());
    if (!loaded || error)
        m_Data = std::make_shared<SharedMeshData>();
    // Both halves are marked so the next UploadMeshData sends the new data, including the case
    // where it is now empty.
    m_VerticesDirty = m_IndicesDirty = true;
}

IMPLEMENT_OBJECT_SERIALIZE(Mesh)
