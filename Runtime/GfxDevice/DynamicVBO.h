#pragma once
// Geometry written by the CPU for one draw (immediate mode, dynamic batches): a chunk is requested,
// filled, released with the counts actually written, then drawn from streaming buffers of the device.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

class GfxDevice;

class DynamicVBO
{
public:
    explicit DynamicVBO(GfxDevice& device) : m_Device(device) {}
    ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Room for maxVertices of `stride` bytes and maxIndices 16-bit indices (0: a draw without indices).
    // False, with nothing to write into, when the chunk is too large for 16-bit indices or a chunk is
    // already open.
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType primitive,
                  uint8_t** outVertices, uint16_t** outIndices);
    // Counts beyond the requested room are refused (the chunk is then dropped).
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices);
    // Quads without indices are drawn as two triangles each.
    void DrawChunk(const ChannelAssigns& channels, const VertexDeclaration& decl);
    // Frees the device buffers (before the device goes).
    void Release();

    static constexpr uint32_t kMaxVertices = 65535;

private:
    GfxDevice& m_Device;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0;
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    GfxPrimitiveType m_Primitive = kPrimitiveTriangles;
    bool m_Open = false;
    bool m_Ready = false;
};
