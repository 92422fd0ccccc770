// Moving a mesh's data into device buffers, one vertex buffer per stream and one index buffer of
// triangle lists where the device draws no strips or quads.
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshIndexConversion.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A single strip or quad sub-mesh forces conversion of the whole index buffer, because all
// sub-meshes share it and the converted ones change length.
bool NeedsListConversion(const std::vector<SubMesh>& subMeshes)
{
    for (const SubMesh& s : subMeshes)
        if (s.topology == kPrimitiveTriangleStrip || s.topology == kPrimitiveQuads)
            return true;
    return false;
}
} // namespace

void Mesh::ReleaseDeviceBuffers()
{
    // Without a device the pointers are left as they are.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Iterates by reference so that clearing vb clears the member itself, and a second call finds
    // nothing to delete.
    for (GfxBuffer*& vb : m_VertexBuffers)
        if (vb)
        {
            device.DeleteBuffer(vb);
            vb = nullptr;
        }
    if (m_IndexBufferGfx)
    {
        device.DeleteBuffer(m_IndexBufferGfx);
        m_IndexBufferGfx = nullptr;
    }
    // The ranges describe the deleted index buffer; once they are gone, GetSubMeshDrawBuffersRange
    // returns an empty default.
    m_UploadedRanges.clear();
}

void Mesh::UnloadFromGfxDevice()
{
    ReleaseDeviceBuffers();
    // Marks everything for upload again, which ReleaseDeviceBuffers alone does not do. m_Data is
    // untouched, so the buffers can be rebuilt from it.
    m_VerticesDirty = m_IndicesDirty = true;
}

// Sends only the halves marked dirty, vertices and indices separately. A failure is remembered in
// `ok` while the remaining steps still run, so false can mean a partial upload.
bool Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const GfxBufferMode mode = m_IsDynamic ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    const SharedMeshData& data = *m_Data;
    bool ok = true;
    if (m_VerticesDirty)
    {
        const VertexData& vd = data.m_VertexData;
        VertexDeclaration decl;
        // Built here only as a test of the format; GetMeshBuffers builds its own declaration for
        // drawing.
        if (!vd.BuildDeviceDeclaration(decl))
        {
            ErrorStringObjectID("Mesh vertex format cannot be read by the graphics device", GetInstanceID());
            ok = false;
        }
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const MeshStreamInfo& stream = vd.GetStream(s);
            // A stream that has become unused loses its buffer, since GetMeshBuffers would
            // otherwise go on reporting the old one.
            if (stream.channelMask == 0 || vd.GetVertexCount() == 0)
            {
                if (m_VertexBuffers[s])
                {
                    device.DeleteBuffer(m_VertexBuffers[s]);
                    m_VertexBuffers[s] = nullptr;
                }
                continue;
            }
            if (!m_VertexBuffers[s])
                m_VertexBuffers[s] = device.CreateVertexBuffer();
            // The streams lie one after another in a single block, each at its own offset. A
            // stride of 24 with 100 vertices sends 2400 bytes.
            const size_t size = size_t(stream.stride) * vd.GetVertexCount();
            if (!m_VertexBuffers[s] || !device.UpdateBuffer(m_VertexBuffers[s], mode, kGfxBufferLabelDefault,
                                                            size, vd.GetData() + stream.offset))
                ok = false;
        }
        GetMeshVertexFormatManager().GetMeshVertexFormat(vd);
    }
    if (m_IndicesDirty)
    {
        // Rebuilt with one entry per sub-mesh in the same order, so a sub-mesh number indexes it
        // directly. With no indices it stays empty.
        m_UploadedRanges.clear();
        if (data.m_IndexBuffer.empty())
        {
            if (m_IndexBufferGfx)
                device.DeleteBuffer(m_IndexBufferGfx);
            m_IndexBufferGfx = nullptr;
        }
        else
        {
            const bool convert = NeedsListConversion(data.m_SubMeshes);
            std::vector<uint16_t> lists;
            for (const SubMesh& s : data.m_SubMeshes)
            {
                DrawBuffersRange range;
                range.topology = GfxPrimitiveType(s.topology);
                range.firstVertex = s.firstVertex;
                range.vertexCount = s.vertexCount;
                // The byte offset is halved because the pointer steps over 16-bit indices.
                const uint16_t* src = data.m_IndexBuffer.data() + s.firstByte / 2;
                if (!convert)
                {
                    range.firstIndexByte = s.firstByte;
                    range.indexCount = s.indexCount;
                }
                else
                {
                    // Taken before anything is appended, as earlier sub-meshes may have changed
                    // length: 8 quad indices become 12 list indices, so the next sub-mesh starts
                    // at byte 24 instead of 16.
                    range.firstIndexByte = uint32_t(lists.size() * 2);
                    if (s.topology == kPrimitiveQuads)
                    {
                        // The translator writes through a raw pointer, so the room must exist
                        // first. Growing the vector can move it, which is why a position is kept
                        // and the pointer taken afterwards.
                        const size_t at = lists.size();
                        lists.resize(at + QuadTriangleIndexCount(s.indexCount));
                        TranslateQuadIndexBufferToTriangleList(lists.data() + at, src, s.indexCount);
                        range.topology = kPrimitiveTriangles;
                    }
                    else if (s.topology == kPrimitiveTriangleStrip)
                    {
                        AppendStripAsTriangles(lists, src, s.indexCount);
                        range.topology = kPrimitiveTriangles;
                    }
                    else
                        lists.insert(lists.end(), src, src + s.indexCount);
                    // Measured from what was appended, since a strip's dropped triangles make the
                    // count unknown beforehand. Growing from 12 to 18 indices gives (36 - 24) / 2
                    // = 6.
                    range.indexCount = uint32_t(lists.size() * 2 - range.firstIndexByte) / 2;
                }
                m_UploadedRanges.push_back(range);
            }
            const std::vector<uint16_t>& upload = convert ? lists : data.m_IndexBuffer;
            if (!m_IndexBufferGfx)
                m_IndexBufferGfx = device.CreateIndexBuffer();
            // Conversion can leave nothing to draw, for example from a strip made up entirely of
            // degenerate triangles or a quad sub-mesh with fewer than four indices.
            if (upload.empty())
            {
                device.DeleteBuffer(m_IndexBufferGfx);
                m_IndexBufferGfx = nullptr;
            }
            else if (!m_IndexBufferGfx || !device.UpdateBuffer(m_IndexBufferGfx, mode, kGfxBufferLabelDefault,
                                                               upload.size() * 2, upload.data()))
                ok = false;
        }
    }
    m_VerticesDirty = m_IndicesDirty = false;
    // Readability is given up only when every step above succeeded.
    if (markNoLongerReadable && ok)
        m_IsReadable = false;
    return ok;
}

// Reports what the last upload left and does not upload by itself. False means that the format has
// no device declaration or that no vertex buffer exists.
bool Mesh::GetMeshBuffers(MeshBuffers& out) const
{
    out = MeshBuffers();
    const VertexData& vd = m_Data->m_VertexData;
    if (!vd.BuildDeviceDeclaration(out.declaration))
        return false;
    bool any = false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        out.streams[s].buffer = m_VertexBuffers[s];
        out.streams[s].stride = vd.GetStream(s).stride;
        if (m_VertexBuffers[s])
        {
            // One past the highest stream in use, not the number of buffers: streams 0 and 2 give
            // 3, with a null buffer in between.
            out.streamCount = s + 1;
            any = true;
        }
    }
    out.indexBuffer = m_IndexBufferGfx;
    return any;
}

DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(int subMesh) const
{
    // Also covers a mesh that has not been uploaded, whose range list is empty.
    if (subMesh < 0 || size_t(subMesh) >= m_UploadedRanges.size())
        return DrawBuffersRange();
    return m_UploadedRanges[size_t(subMesh)];
}
