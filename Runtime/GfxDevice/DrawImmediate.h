#pragma once
// Immediate-mode drawing: vertices given one at a time, written into dynamic chunks of 768 vertices.
// A chunk is drawn when it is full and a new one begun. Chunks end on whole primitives so that no
// triangle, quad or line is split between two draws; strips carry their last vertices into the next
// chunk so that they continue, and a triangle strip flushes after an even number of triangles so that
// the carried-over part keeps its winding.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

class GfxDevice;

struct ImmediateVertexData
{
    float vertex[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "immediate vertices are 88 bytes");

class DrawImmediate
{
public:
    static constexpr uint32_t kChunkVertices = 768;

    void Invalidate();
    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    void Vertex(GfxDevice& device, float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    void TexCoord(int unit, float x, float y, float z);
    void End(GfxDevice& device);
    bool IsActive() const { return m_Active; }

    // The vertex count at which a chunk of this primitive is drawn.
    static uint32_t FlushThreshold(GfxPrimitiveType type);
    static VertexDeclaration GetDeclaration();

private:
    void DrawPending(GfxDevice& device);

    ImmediateVertexData m_Current = {};
    std::vector<ImmediateVertexData> m_Vertices;
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    ChannelAssigns m_Channels;
    bool m_Active = false;
};
