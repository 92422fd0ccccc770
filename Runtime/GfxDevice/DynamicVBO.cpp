/*
 * Holds one chunk of geometry in CPU memory and streams it to the device when it is drawn. The
 * calls must come in the order GetChunk, ReleaseChunk, DrawChunk: m_Open marks the time between
 * the first two, m_Ready the time between the last two, and a call out of turn does nothing or is
 * refused. Each released chunk can be drawn once. The device buffers are made at the first draw
 * that needs them and reused afterwards.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

DynamicVBO::~DynamicVBO()
{
    Release();
}

void DynamicVBO::Release()
{
    if (m_VertexBuffer)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer)
        m_Device.DeleteBuffer(m_IndexBuffer);
    // Cleared so that a second call, such as the one from the destructor, deletes nothing twice; a
    // later draw would create new buffers.
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                          GfxPrimitiveType primitive, uint8_t** outVertices, uint16_t** outIndices)
{
    *outVertices = nullptr;
    if (outIndices)
        *outIndices = nullptr;
    // Cleared before the checks, so even a refused request discards a chunk that was released but
    // not yet drawn.
    m_Ready = false;
    if (m_Open || stride == 0 || maxVertices == 0 || maxVertices > kMaxVertices)
        return false;
    m_Stride = stride;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    m_Primitive = primitive;
    // The pointers handed out lead into these vectors, whose storage may move at the next request,
    // so they must not be kept after the release.
    m_Vertices.resize(size_t(stride) * maxVertices);
    m_Indices.resize(maxIndices);
    m_Open = true;
    *outVertices = m_Vertices.data();
    if (outIndices)
        *outIndices = maxIndices ? m_Indices.data() : nullptr;
    return true;
}

void DynamicVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    if (!m_Open)
        return;
    // Closed before the counts are checked, so that a refused chunk does not block the next
    // GetChunk.
    m_Open = false;
    if (actualVertices > m_MaxVertices || actualIndices > m_MaxIndices)
    {
        ErrorString("Dynamic geometry chunk released with more data than it was given room for");
        return;
    }
    m_VertexCount = actualVertices;
    m_IndexCount = actualIndices;
    m_Ready = actualVertices > 0;
}

void DynamicVBO::DrawChunk(const ChannelAssigns& channels, const VertexDeclaration& decl)
{
    if (!m_Ready)
        return;
    m_Ready = false;
    GfxPrimitiveType topology = m_Primitive;
    uint32_t indexCount = m_IndexCount;
    if (topology == kPrimitiveQuads)
    {
        // Quads reach the device as triangles; without indices each four vertices give two.
        if (m_MaxIndices == 0)
        {
            // Leftover vertices are ignored: 10 vertices give 2 quads and 12 indices, the second
            // quad being 4, 5, 6 and 4, 6, 7. The limit of 65535 vertices keeps each index within
            // 16 bits. A quad chunk requested with indices skips this step, so its indices must
            // already describe triangles.
            const uint32_t quads = m_VertexCount / 4;
            m_Indices.resize(size_t(quads) * 6);
            for (uint32_t q = 0; q < quads; ++q)
            {
                const uint16_t b = uint16_t(q * 4);
                uint16_t* o = &m_Indices[q * 6];
                o[0] = b;
                o[1] = uint16_t(b + 1);
                o[2] = uint16_t(b + 2);
                o[3] = b;
                o[4] = uint16_t(b + 2);
                o[5] = uint16_t(b + 3);
            }
            indexCount = quads * 6;
        }
        topology = kPrimitiveTriangles;
    }
    if (!m_VertexBuffer)
        m_VertexBuffer = m_Device.CreateVertexBuffer();
    if (!m_Device.UpdateBuffer(m_VertexBuffer, kGfxBufferModeCircular, kGfxBufferLabelInternal,
                               size_t(m_VertexCount) * m_Stride, m_Vertices.data()))
        return;
    VertexStreamSource stream{m_VertexBuffer, m_Stride};
    DrawBuffersRange range;
    range.topology = topology;
    if (indexCount > 0)
    {
        if (!m_IndexBuffer)
            m_IndexBuffer = m_Device.CreateIndexBuffer();
        if (!m_Device.UpdateBuffer(m_IndexBuffer, kGfxBufferModeCircular, kGfxBufferLabelInternal,
                                   size_t(indexCount) * sizeof(uint16_t), m_Indices.data()))
            return;
        range.indexCount = indexCount;
        range.vertexCount = m_VertexCount;
        m_Device.DrawBuffers(m_IndexBuffer, &stream, 1, &range, 1, decl, channels);
    }
    else if (m_Primitive != kPrimitiveQuads)
    {
        // Quads do not come here: with fewer than four vertices they have no indices, and there is
        // nothing to draw.
        range.vertexCount = m_VertexCount;
        m_Device.DrawBuffers(nullptr, &stream, 1, &range, 1, decl, channels);
    }
}
