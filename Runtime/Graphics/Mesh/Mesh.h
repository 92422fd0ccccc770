#pragma once
// Triangle geometry: a vertex block of up to eight channels in up to four streams, 16-bit indices in
// sub-meshes, optional skin and blend shapes. Loaded from its serialized form (plain or compressed),
// it uploads itself into device buffers when its data changes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Mesh/MeshData.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector2.h"

class GfxDevice;
class GfxBuffer;

// What a draw of the mesh hands the device.
struct MeshBuffers
{
    VertexStreamSource streams[kMaxVertexStreams];
    int streamCount = 0;
    GfxBuffer* indexBuffer = nullptr;
    VertexDeclaration declaration;
};

constexpr uint32_t kMaxMeshVertexCount = 65535;

class Mesh : public NamedObject
{
    ZELTA_DECLARE_OBJECT(Mesh)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Vertices.
    uint32_t GetVertexCount() const { return m_Data->m_VertexData.GetVertexCount(); }
    const VertexData& GetVertexData() const { return m_Data->m_VertexData; }
    bool HasChannel(ShaderChannel channel) const { return m_Data->m_VertexData.HasChannel(channel); }
    void ExtractVertexArray(std::vector<Vector3f>& out) const;
    void ExtractNormalArray(std::vector<Vector3f>& out) const;
    void ExtractUvArray(int uvIndex, std::vector<Vector2f>& out) const;
    void ExtractColorArray(std::vector<ColorRGBA32>& out) const;
    // False with the message logged when the array is refused.
    bool SetVertices(const Vector3f* data, size_t count);
    bool SetNormals(const Vector3f* data, size_t count);
    bool SetUv(int uvIndex, const Vector2f* data, size_t count);
    bool SetColors(const ColorRGBA32* data, size_t count);
    bool SetBoneWeights(const BoneInfluence* data, size_t count);
    void SetBindposes(const Matrix4x4f* data, size_t count);
    // Lays the vertex block out anew with the given formats and stream masks, keeping values that fit.
    void ResizeVertices(uint32_t count, uint32_t channels, const MeshChannelInfo* formats = nullptr,
                        const uint32_t* streamMasks = nullptr);

    // Indices.
    int GetSubMeshCount() const { return int(m_Data->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_Data->m_SubMeshes[size_t(index)]; }
    const std::vector<uint16_t>& GetIndexBuffer() const { return m_Data->m_IndexBuffer; }
    void SetSubMeshCount(int count);
    bool SetIndices(const uint16_t* indices, size_t count, int subMesh, GfxPrimitiveType topology);
    // Values above 65535 cannot be stored in the 16-bit buffer and refuse the whole array.
    bool SetIndices(const uint32_t* indices, size_t count, int subMesh, GfxPrimitiveType topology);
    bool GetIndices(std::vector<uint32_t>& out, int subMesh) const;
    bool GetTriangles(std::vector<uint32_t>& out, int subMesh) const;
    uint32_t GetTotalIndexCount() const;

    // Bounds.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds)
    {
        m_LocalAABB = bounds;
        BoundsChanged();
    }
    void RecalculateBounds();
    // Changes whenever the bounds (or the sub-meshes' bounds) may have changed: renderers compare it
    // to know their cached world bounds are stale. Never 0.
    uint32_t GetBoundsVersion() const { return m_BoundsVersion; }

    // Device side.
    void MarkDynamic();
    bool IsDynamic() const { return m_IsDynamic; }
    bool IsReadable() const { return m_IsReadable; }
    // Uploads what is dirty; false when the device refused a buffer or the layout (logged).
    bool UploadMeshData(bool markNoLongerReadable);
    void UnloadFromGfxDevice();
    // False when the mesh has nothing uploaded.
    bool GetMeshBuffers(MeshBuffers& out) const;
    // The range of the sub-mesh in the uploaded index buffer (triangle lists for strips and quads).
    DrawBuffersRange GetSubMeshDrawBuffersRange(int subMesh) const;
    bool IsSuitableSizeForDynamicBatching() const;
    void Clear();
    uint32_t GetMeshID() const { return m_MeshID; }

private:
    template <class TransferFunction>
    void TransferVertexData(TransferFunction& transfer, bool compressed, bool& loaded);
    // The loaded fields are checked before anything uses them; a failing mesh is left empty.
    void FinishLoad(bool loaded);
    void Unshare();
    void MarkVerticesDirty();
    void MarkIndicesDirty();
    bool SetIndicesImpl(const uint16_t* indices, size_t count, int subMesh, GfxPrimitiveType topology);
    bool SetChannel(int channel, const void* data, size_t count, uint32_t elementSize);
    void RecalculateSubMeshBounds(SubMesh& subMesh) const;
    void ReleaseDeviceBuffers();
    void BoundsChanged();

    std::shared_ptr<SharedMeshData> m_Data;
    AABB m_LocalAABB;
    uint32_t m_BoundsVersion = 1;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_RootBoneNameHash = 0;
    std::vector<uint32_t> m_BoneNameHashes;
    std::vector<uint8_t> m_BakedConvexCollisionMesh;
    std::vector<uint8_t> m_BakedTriangleCollisionMesh;

    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_IsDynamic = false;
    uint32_t m_MeshID = 0;
    GfxBuffer* m_VertexBuffers[kMaxVertexStreams] = {};
    GfxBuffer* m_IndexBufferGfx = nullptr;
    std::vector<DrawBuffersRange> m_UploadedRanges;
};
