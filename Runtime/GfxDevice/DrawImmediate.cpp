/*
 * Collects vertices on the CPU between Begin and End and passes them to the device's shared
 * DynamicVBO in one or more draws. The attribute setters only change a current vertex; Vertex adds
 * the position and stores a copy of the whole. Attributes must therefore be set before the vertex
 * they belong to, and they stay in force for later ones, even across Begin. Vertex and End both
 * draw through DrawPending, which leaves the collected vertices in place for its caller to clear
 * or carry over.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

uint32_t DrawImmediate::FlushThreshold(GfxPrimitiveType type)
{
    // With 768 this is 767, then rounded down to whole primitives: 765 for triangles, 764 for
    // quads, 766 for lines and triangle strips, 767 for the rest.
    const uint32_t limit = kChunkVertices - 1;
    switch (type)
    {
    case kPrimitiveTriangles:
        return limit / 3 * 3;
    case kPrimitiveQuads:
        return limit / 4 * 4;
    case kPrimitiveLines:
        return limit / 2 * 2;
    case kPrimitiveTriangleStrip:
        // An even vertex count draws an even number of triangles, so the next chunk starts with the
        // winding the strip would have had.
        return limit & ~1u;
    default:
        return limit;
    }
}

VertexDeclaration DrawImmediate::GetDeclaration()
{
    VertexDeclaration decl;
    decl.channels[kShaderChannelVertex] = {0, uint8_t(offsetof(ImmediateVertexData, vertex)),
                                           kVertexFormatFloat, 3};
    decl.channels[kShaderChannelNormal] = {0, uint8_t(offsetof(ImmediateVertexData, normal)),
                                           kVertexFormatFloat, 3};
    decl.channels[kShaderChannelColor] = {0, uint8_t(offsetof(ImmediateVertexData, color)),
                                          kVertexFormatFloat, 4};
    // A texture coordinate is three floats, hence the step of 12 bytes: the offsets are 40, 52, 64
    // and 76, which fit in eight bits.
    for (int i = 0; i < 4; ++i)
        decl.channels[kShaderChannelTexCoord0 + i] = {
            0, uint8_t(offsetof(ImmediateVertexData, texCoords) + i * 12), kVertexFormatFloat, 3};
    return decl;
}

void DrawImmediate::Invalidate()
{
    m_Vertices.clear();
    m_Active = false;
}

void DrawImmediate::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    // Vertices left from a batch that was never ended are dropped, not drawn.
    m_Vertices.clear();
    m_Vertices.reserve(kChunkVertices);
    m_Type = type;
    if (channels)
        m_Channels = *channels;
    else
    {
        m_Channels = ChannelAssigns();
        for (int c = kShaderChannelVertex; c <= kShaderChannelTexCoord3; ++c)
            m_Channels.Assign(ShaderChannel(c));
    }
    m_Active = true;
}

void DrawImmediate::Vertex(GfxDevice& device, float x, float y, float z)
{
    if (!m_Active)
        return;
    m_Current.vertex[0] = x;
    m_Current.vertex[1] = y;
    m_Current.vertex[2] = z;
    m_Vertices.push_back(m_Current);
    if (m_Vertices.size() < FlushThreshold(m_Type))
        return;
    DrawPending(device);
    // A triangle strip needs its last two vertices to form the next triangle, a line strip its
    // last one to form the next segment. After 766 strip vertices, 764 triangles are drawn and
    // vertices 764 and 765 open the next chunk.
    size_t carry = m_Type == kPrimitiveTriangleStrip ? 2 : m_Type == kPrimitiveLineStrip ? 1 : 0;
    if (carry)
    {
        // The tail is copied out first because a vector must not be assigned from a range of its
        // own elements.
        std::vector<ImmediateVertexData> tail(m_Vertices.end() - carry, m_Vertices.end());
        m_Vertices.assign(tail.begin(), tail.end());
    }
    else
        m_Vertices.clear();
}

void DrawImmediate::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (auto& t : m_Current.texCoords)
    {
        t[0] = x;
        t[1] = y;
        t[2] = z;
    }
}

void DrawImmediate::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 4)
    {
        ErrorString("Immediate texture coordinate unit out of range");
        return;
    }
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void DrawImmediate::End(GfxDevice& device)
{
    if (!m_Active)
        return;
    // If a strip ended exactly at a flush, only the carried vertices remain. They are too few for
    // a primitive, so nothing is drawn twice.
    DrawPending(device);
    m_Vertices.clear();
    m_Active = false;
}

void DrawImmediate::DrawPending(GfxDevice& device)
{
    uint32_t count = uint32_t(m_Vertices.size());
    // Only whole primitives are drawn; a dangling partial primitive at the end is dropped.
    switch (m_Type)
    {
    case kPrimitiveTriangles:
        count -= count % 3;
        break;
    case kPrimitiveQuads:
        count -= count % 4;
        break;
    case kPrimitiveLines:
        count -= count % 2;
        break;
    case kPrimitiveTriangleStrip:
        count = count < 3 ? 0 : count;
        break;
    case kPrimitiveLineStrip:
        count = count < 2 ? 0 : count;
        break;
    default:
        break;
    }
    if (count == 0)
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    uint8_t* vertices = nullptr;
    // On refusal, for instance while a chunk is already open, these vertices go undrawn and are
    // not kept for another try.
    if (!vbo.GetChunk(sizeof(ImmediateVertexData), count, 0, m_Type, &vertices, nullptr))
        return;
    std::memcpy(vertices, m_Vertices.data(), size_t(count) * sizeof(ImmediateVertexData));
    vbo.ReleaseChunk(count, 0);
    vbo.DrawChunk(m_Channels, GetDeclaration());
}
