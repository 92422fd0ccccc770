/*
 * Holds and edits mesh geometry in memory and tracks what the device copy and the renderers must
 * refresh. The geometry sits in a SharedMeshData block that may have several holders, so edits
 * call Unshare to get a private copy before writing. Vertex and index edits then set a dirty flag
 * for a later upload, and new positions also bring new bounds and a new bounds version. Order
 * matters when building a mesh: vertices fix the count that other channels and indices are checked
 * against, and SetSubMeshCount must make a sub-mesh before SetIndices can fill it.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Mesh, Mesh)

namespace
{
// Starts at 1 because an m_MeshID of 0 means that none has been given yet.
std::atomic<uint32_t> s_NextMeshID{1};
constexpr uint32_t kDynamicBatchingMaxVertices = 300;

// Copies one channel into a tight array, stepping through the block by its stride. The element
// size must equal that of T, so a UV set of three floats (12 bytes) read as Vector2f (8 bytes)
// gives an empty array, as does a missing channel.
template <class T>
void ExtractChannel(const VertexData& vd, int channel, std::vector<T>& out)
{
    out.clear();
    const uint8_t* src = vd.GetChannelPointer(channel);
    if (!src || vd.GetChannelElementSize(channel) != sizeof(T))
        return;
    out.resize(vd.GetVertexCount());
    for (uint32_t v = 0; v < vd.GetVertexCount(); ++v)
        std::memcpy(&out[v], src + size_t(v) * vd.GetChannelStride(channel), sizeof(T));
}
} // namespace

// The mesh starts with an empty block, because accessors such as GetVertexCount use m_Data without
// a null test.
Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(std::make_shared<SharedMeshData>())
{
}

Mesh::~Mesh()
{
    ReleaseDeviceBuffers();
}

void Mesh::Reset()
{
    NamedObject::Reset();
    Clear();
}

void Mesh::BoundsChanged()
{
    // One counter for all meshes: a mesh destroyed and another made at its address never repeat a
    // version a renderer saw.
    static std::atomic<uint32_t> s_NextBoundsVersion{2};
    // The counter starts at 2 because 1 is the value a new mesh holds. When it wraps round and
    // yields 0, the next number is taken instead, which keeps 0 free.
    uint32_t version = s_NextBoundsVersion.fetch_add(1);
    m_BoundsVersion = version != 0 ? version : s_NextBoundsVersion.fetch_add(1);
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    BoundsChanged();
    // The ID is given on the first awake and kept through later ones, so a reload does not change
    // it.
    if (m_MeshID == 0)
        m_MeshID = s_NextMeshID.fetch_add(1);
    if (IsGfxDevice())
        UploadMeshData(!m_IsReadable);
}

void Mesh::Clear()
{
    // The assignment below writes into the block itself, so without this the other holders would
    // lose their geometry too.
    Unshare();
    *m_Data = SharedMeshData();
    m_LocalAABB = AABB();
    BoundsChanged();
    MarkVerticesDirty();
    MarkIndicesDirty();
}

// Copies the block when another holder has it; the others keep the old one. With a single holder
// it does nothing, so repeated calls cost little.
void Mesh::Unshare()
{
    if (m_Data.use_count() > 1)
        m_Data = std::make_shared<SharedMeshData>(*m_Data);
}

void Mesh::MarkVerticesDirty()
{
    m_VerticesDirty = true;
}

void Mesh::MarkIndicesDirty()
{
    m_IndicesDirty = true;
}

void Mesh::MarkDynamic()
{
    // A second call returns early, so it does not force another upload of unchanged data.
    if (m_IsDynamic)
        return;
    m_IsDynamic = true;
    MarkVerticesDirty();
    MarkIndicesDirty();
}

void Mesh::ExtractVertexArray(std::vector<Vector3f>& out) const
{
    ExtractChannel(m_Data->m_VertexData, kShaderChannelVertex, out);
}

void Mesh::ExtractNormalArray(std::vector<Vector3f>& out) const
{
    ExtractChannel(m_Data->m_VertexData, kShaderChannelNormal, out);
}

// The output is cleared before the range check, so a bad set number gives an empty array and not
// the caller's old contents.
void Mesh::ExtractUvArray(int uvIndex, std::vector<Vector2f>& out) const
{
    out.clear();
    if (uvIndex >= 0 && uvIndex < 4)
        ExtractChannel(m_Data->m_VertexData, kShaderChannelTexCoord0 + uvIndex, out);
}

void Mesh::ExtractColorArray(std::vector<ColorRGBA32>& out) const
{
    ExtractChannel(m_Data->m_VertexData, kShaderChannelColor, out);
}

void Mesh::ResizeVertices(uint32_t count, uint32_t channels, const MeshChannelInfo* formats,
                          const uint32_t* streamMasks)
{
    Unshare();
    m_Data->m_VertexData.Resize(count, channels, formats, streamMasks);
    MarkVerticesDirty();
}

bool Mesh::SetVertices(const Vector3f* data, size_t count)
{
    if (count > kMaxMeshVertexCount)
    {
        ErrorStringObjectID("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                            GetInstanceID());
        return false;
    }
    // Shrinking below the highest index in use would leave triangles reading past the vertex
    // block. If that index is 7, at least 8 vertices are needed; to go lower, the indices must be
    // replaced or dropped first.
    for (uint16_t index : m_Data->m_IndexBuffer)
        if (index >= count)
        {
            ErrorStringObjectID(
                "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                "referenced by the triangles array.",
                GetInstanceID());
            return false;
        }
    Unshare();
    VertexData& vd = m_Data->m_VertexData;
    // The block is laid out anew only when the count changes or there are no positions yet;
    // otherwise the values are overwritten in place.
    if (count != vd.GetVertexCount() || !vd.HasChannel(kShaderChannelVertex))
    {
        MeshChannelInfo formats[kShaderChannelCount];
        uint32_t masks[kMaxVertexStreams];
        // Present channels pass on their own format, so resizing does not turn, say, float colours
        // back into the default.
        for (int c = 0; c < kShaderChannelCount; ++c)
            formats[c] = vd.HasChannel(c) ? vd.GetChannel(c) : GetDefaultChannelInfo(c);
        formats[kShaderChannelVertex] = GetDefaultChannelInfo(kShaderChannelVertex);
        for (int s = 0; s < kMaxVertexStreams; ++s)
            masks[s] = vd.GetStream(s).channelMask;
        // Positions stay in the stream they had, or join stream 0 when they are new.
        masks[vd.HasChannel(kShaderChannelVertex) ? vd.GetChannel(kShaderChannelVertex).stream : 0] |= 1u;
        vd.Resize(uint32_t(count), vd.GetChannelMask() | 1u, formats, masks);
    }
    if (!SetChannel(kShaderChannelVertex, data, count, sizeof(Vector3f)))
        return false;
    // Runs after the copy, since it reads the new positions.
    RecalculateBounds();
    return true;
}

bool Mesh::SetChannel(int channel, const void* data, size_t count, uint32_t elementSize)
{
    VertexData& vd = m_Data->m_VertexData;
    // Only SetVertices and ResizeVertices change the vertex count, so any other channel must match
    // the count already set.
    if (count != vd.GetVertexCount())
    {
        ErrorStringObjectID("Mesh channel array size does not match the vertex count.", GetInstanceID());
        return false;
    }
    Unshare();
    // A missing channel, or one with another element size, needs a new layout before the copy.
    // Channels already present keep their formats and streams.
    if (!vd.HasChannel(channel) || vd.GetChannelElementSize(channel) != elementSize)
    {
        MeshChannelInfo formats[kShaderChannelCount];
        for (int c = 0; c < kShaderChannelCount; ++c)
            formats[c] = vd.HasChannel(c) ? vd.GetChannel(c) : GetDefaultChannelInfo(c);
        formats[channel] = GetDefaultChannelInfo(channel);
        // UV sets are made of four-byte floats, so a Vector2f of 8 bytes gives a dimension of 2.
        if (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3)
            formats[channel].dimension = uint8_t(elementSize / 4);
        uint32_t masks[kMaxVertexStreams];
        for (int s = 0; s < kMaxVertexStreams; ++s)
            masks[s] = vd.GetStream(s).channelMask;
        vd.Resize(vd.GetVertexCount(), vd.GetChannelMask() | (1u << channel), formats, masks);
    }
    uint8_t* dst = vd.GetChannelPointer(channel);
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // The source is tightly packed while the destination may be interleaved, so elements are
    // copied one at a time.
    for (size_t v = 0; v < count; ++v)
        std::memcpy(dst + v * vd.GetChannelStride(channel), src + v * elementSize, elementSize);
    MarkVerticesDirty();
    return true;
}

bool Mesh::SetNormals(const Vector3f* data, size_t count)
{
    return SetChannel(kShaderChannelNormal, data, count, sizeof(Vector3f));
}

bool Mesh::SetUv(int uvIndex, const Vector2f* data, size_t count)
{
    if (uvIndex < 0 || uvIndex >= 4)
        return false;
    return SetChannel(kShaderChannelTexCoord0 + uvIndex, data, count, sizeof(Vector2f));
}

bool Mesh::SetColors(const ColorRGBA32* data, size_t count)
{
    return SetChannel(kShaderChannelColor, data, count, sizeof(ColorRGBA32));
}

bool Mesh::SetBoneWeights(const BoneInfluence* data, size_t count)
{
    // A count of 0 is accepted for a mesh of any size and removes the skin.
    if (count != 0 && count != GetVertexCount())
    {
        ErrorStringObjectID(
            "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as "
            "the Mesh.vertices array.",
            GetInstanceID());
        return false;
    }
    Unshare();
    m_Data->m_Skin.assign(data, data + count);
    MarkVerticesDirty();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* data, size_t count)
{
    // Bind poses belong to neither the vertex block nor the index buffer, so no dirty flag is set.
    Unshare();
    m_Data->m_BindPose.assign(data, data + count);
}

// Sub-meshes lie in the index buffer in order and without gaps, and both branches keep it so. With
// 6, 12 and 3 indices, a count of 2 keeps 12 + 24 = 36 bytes, which is 18 indices. New sub-meshes
// are empty and start at the end of the buffer. A negative count changes nothing.
void Mesh::SetSubMeshCount(int count)
{
    if (count < 0)
        return;
    Unshare();
    std::vector<SubMesh>& subMeshes = m_Data->m_SubMeshes;
    if (size_t(count) < subMeshes.size())
    {
        // The indices of dropped sub-meshes go with them.
        const size_t keepBytes = count ? subMeshes[size_t(count) - 1].firstByte +
                                             size_t(subMeshes[size_t(count) - 1].indexCount) * 2
                                       : 0;
        m_Data->m_IndexBuffer.resize(keepBytes / 2);
        subMeshes.resize(size_t(count));
    }
    else
    {
        const uint32_t end = uint32_t(m_Data->m_IndexBuffer.size() * 2);
        while (subMeshes.size() < size_t(count))
        {
            SubMesh s;
            s.firstByte = end;
            subMeshes.push_back(s);
        }
    }
    MarkIndicesDirty();
}

bool Mesh::SetIndices(const uint16_t* indices, size_t count, int subMesh, GfxPrimitiveType topology)
{
    return SetIndicesImpl(indices, count, subMesh, topology);
}

bool Mesh::SetIndices(const uint32_t* indices, size_t count, int subMesh, GfxPrimitiveType topology)
{
    // A null array goes straight on, so that SetIndicesImpl decides: it logs an error for a count
    // above 0 and empties the sub-mesh for a count of 0.
    if (indices == nullptr)
        return SetIndicesImpl(nullptr, count, subMesh, topology);
    // Narrowed into a separate array, so a value that is too large is found before the mesh is
    // touched.
    std::vector<uint16_t> narrow(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (indices[i] > 0xFFFF)
        {
            ErrorStringObjectID(
                "Failed setting triangles. An index is above 65535, the largest 16-bit index.",
                GetInstanceID());
            return false;
        }
        narrow[i] = uint16_t(indices[i]);
    }
    return SetIndicesImpl(narrow.data(), count, subMesh, topology);
}

// Replaces the index range of one sub-mesh and moves the later ones along. The checks come before
// Unshare and the first write, so a refused array leaves the mesh as it was.
bool Mesh::SetIndicesImpl(const uint16_t* indices, size_t count, int subMesh, GfxPrimitiveType topology)
{
    if (indices == nullptr && count != 0)
    {
        ErrorStringObjectID("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh < 0 || size_t(subMesh) >= m_Data->m_SubMeshes.size())
    {
        ErrorStringObjectID("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    // Only triangle lists are held to a multiple of three; other topologies may have other counts.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObjectID(
            "Failed setting triangles. The number of supplied triangle indices must be a multiple "
            "of 3.",
            GetInstanceID());
        return false;
    }
    if (topology < 0 || topology >= kPrimitiveTypeCount)
        return false;
    const uint32_t vertexCount = GetVertexCount();
    for (size_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
        {
            ErrorStringObjectID(
                "Failed setting triangles. Some indices are referencing out of bounds vertices.",
                GetInstanceID());
            return false;
        }
    Unshare();
    std::vector<uint16_t>& buffer = m_Data->m_IndexBuffer;
    std::vector<SubMesh>& subMeshes = m_Data->m_SubMeshes;
    SubMesh& target = subMeshes[size_t(subMesh)];
    // firstByte counts bytes and an index takes two, so half of it is the position in the buffer.
    const size_t first = target.firstByte / 2;
    const size_t oldCount = target.indexCount;
    buffer.erase(buffer.begin() + ptrdiff_t(first), buffer.begin() + ptrdiff_t(first + oldCount));
    buffer.insert(buffer.begin() + ptrdiff_t(first), indices, indices + count);
    // Signed, because the range can shrink. Replacing 6 indices with 9 gives a shift of 6 bytes,
    // so a following sub-mesh at byte 12 moves to byte 18.
    const int64_t shift = (int64_t(count) - int64_t(oldCount)) * 2;
    for (size_t s = size_t(subMesh) + 1; s < subMeshes.size(); ++s)
        subMeshes[s].firstByte = uint32_t(int64_t(subMeshes[s].firstByte) + shift);
    target.indexCount = uint32_t(count);
    target.topology = topology;
    // Needs the new indices and indexCount in place. The other sub-meshes refer to the same
    // vertices as before, so their bounds still hold.
    RecalculateSubMeshBounds(target);
    MarkIndicesDirty();
    return true;
}

bool Mesh::GetIndices(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || size_t(subMesh) >= m_Data->m_SubMeshes.size())
    {
        ErrorStringObjectID("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& s = m_Data->m_SubMeshes[size_t(subMesh)];
    const uint16_t* src = m_Data->m_IndexBuffer.data() + s.firstByte / 2;
    // Widens the 16-bit values. They count from the start of the mesh's vertex block, not from the
    // sub-mesh's firstVertex.
    out.assign(src, src + s.indexCount);
    return true;
}

bool Mesh::GetTriangles(std::vector<uint32_t>& out, int subMesh) const
{
    out.clear();
    if (subMesh < 0 || size_t(subMesh) >= m_Data->m_SubMeshes.size())
    {
        ErrorStringObjectID("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& s = m_Data->m_SubMeshes[size_t(subMesh)];
    // Strips and quads pass this test and are returned as stored, not split into separate
    // triangles.
    if (s.topology == kPrimitiveLines || s.topology == kPrimitiveLineStrip || s.topology == kPrimitivePoints)
    {
        ErrorStringObjectID("Failed getting triangles. Submesh topology is lines or points.",
                            GetInstanceID());
        return false;
    }
    return GetIndices(out, subMesh);
}

uint32_t Mesh::GetTotalIndexCount() const
{
    uint32_t total = 0;
    for (const SubMesh& s : m_Data->m_SubMeshes)
        total += s.indexCount;
    return total;
}

// Finds the box and the vertex range of one sub-mesh from its indices. It reads positions without
// a range check, so each index must already be below the vertex count.
void Mesh::RecalculateSubMeshBounds(SubMesh& subMesh) const
{
    const VertexData& vd = m_Data->m_VertexData;
    const uint8_t* pos = vd.GetChannelPointer(kShaderChannelVertex);
    const uint16_t* idx = m_Data->m_IndexBuffer.data() + subMesh.firstByte / 2;
    subMesh.localAABB = AABB();
    if (!pos || subMesh.indexCount == 0 || vd.GetChannelElementSize(kShaderChannelVertex) < sizeof(Vector3f))
    {
        subMesh.firstVertex = subMesh.vertexCount = 0;
        return;
    }
    uint32_t lo = UINT32_MAX, hi = 0;
    Vector3f mn, mx;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        Vector3f p;
        std::memcpy(&p, pos + size_t(idx[i]) * vd.GetChannelStride(kShaderChannelVertex), sizeof(p));
        // The first point sets both corners; starting from a default vector could pull the box
        // towards a point outside the mesh.
        mn = i ? min(mn, p) : p;
        mx = i ? max(mx, p) : p;
        lo = std::min<uint32_t>(lo, idx[i]);
        hi = std::max<uint32_t>(hi, idx[i]);
    }
    subMesh.localAABB.SetMinMax(mn, mx);
    subMesh.firstVertex = lo;
    // This is the span between the lowest and highest index, not the number of distinct vertices:
    // indices 4, 9 and 6 give firstVertex 4 and vertexCount 6.
    subMesh.vertexCount = hi - lo + 1;
}

void Mesh::RecalculateBounds()
{
    // The sub-mesh boxes written below live in the shared block, so even a recalculation needs a
    // private copy.
    Unshare();
    const VertexData& vd = m_Data->m_VertexData;
    const uint8_t* pos = vd.GetChannelPointer(kShaderChannelVertex);
    m_LocalAABB = AABB();
    if (pos && vd.GetChannelElementSize(kShaderChannelVertex) >= sizeof(Vector3f))
    {
        Vector3f mn, mx;
        for (uint32_t v = 0; v < vd.GetVertexCount(); ++v)
        {
            Vector3f p;
            std::memcpy(&p, pos + size_t(v) * vd.GetChannelStride(kShaderChannelVertex), sizeof(p));
            mn = v ? min(mn, p) : p;
            mx = v ? max(mx, p) : p;
        }
        // Blend shapes may move vertices outside the rest pose; loading checked their indices.
        for (const BlendShapeVertex& b : m_Data->m_Shapes.vertices)
            if (b.index < vd.GetVertexCount())
            {
                Vector3f p;
                std::memcpy(&p, pos + size_t(b.index) * vd.GetChannelStride(kShaderChannelVertex), sizeof(p));
                // Each offset is added to the rest position on its own, so shapes that move the
                // same vertex are not summed. A rest x of 1 with an offset of 0.5 stretches the
                // box to at least 1.5. The sub-mesh boxes do not include these offsets.
                mn = min(mn, p + b.vertex);
                mx = max(mx, p + b.vertex);
            }
        m_LocalAABB.SetMinMax(mn, mx);
    }
    for (SubMesh& s : m_Data->m_SubMeshes)
        RecalculateSubMeshBounds(s);
    // Comes last, so the new version stands for both the mesh box and the sub-mesh boxes.
    BoundsChanged();
}

// The limit applies to each sub-mesh's vertex span, not to the whole mesh. A span of 300 passes,
// while a sub-mesh using only vertices 0, 1 and 400 spans 401 and fails. A mesh without sub-meshes
// passes.
bool Mesh::IsSuitableSizeForDynamicBatching() const
{
    for (const SubMesh& s : m_Data->m_SubMeshes)
        if (s.vertexCount > kDynamicBatchingMaxVertices)
            return false;
    return true;
}
