// Dynamic batching: small meshes transformed on the CPU into one chunk and drawn at once.
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

// Copies several meshes into one shared vertex and index chunk, with float positions, normals and
// tangents already moved by each mesh's matrix, so a single draw covers them. BeginDynamicBatching
// reserves the room and records the layout in m_Batch, each accepted DynamicBatchMesh call appends
// after the last, and EndDynamicBatching draws the result and records statistics. Quads are stored
// as triangles. If no chunk can be had, m_Batch stays inactive and the later calls return without
// doing anything.
bool GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t stride, uint32_t vertexCapacity,
                                     const VertexDeclaration& decl, uint32_t vertexCount, uint32_t indexCount,
                                     GfxPrimitiveType primitive)
{
    (void)vertexCount;
    DynamicBatchState& b = m_Batch;
    b = DynamicBatchState();
    b.startNanoseconds = GetGfxStatsTimeNanoseconds();
    b.channels = channels;
    b.decl = decl;
    b.stride = stride;
    b.primitive = primitive;
    uint32_t indexRoom = indexCount;
    GfxPrimitiveType chunkPrimitive = primitive;
    if (primitive == kPrimitiveQuads)
    {
        // Each quad of 4 indices becomes two triangles of 6, so 8 indices ask for 12. Dividing
        // first drops an incomplete last quad, as DynamicBatchMesh does too.
        indexRoom = indexCount / 4 * 6;
        chunkPrimitive = kPrimitiveTriangles;
    }
    if (!GetDynamicVBO().GetChunk(stride, vertexCapacity, indexRoom, chunkPrimitive, &b.vertexWrite,
                                  &b.indexWrite))
        return false;
    b.vertexCapacity = vertexCapacity;
    b.indexCapacity = indexRoom;
    b.active = true;
    return true;
}

// Both checks run before the first write to the chunk, so a rejected mesh leaves the counters as
// they were and the batch goes on without it.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 TransformType transformFlags)
{
    (void)transformFlags;
    DynamicBatchState& b = m_Batch;
    if (!b.active)
        return;
    std::vector<uint16_t> expanded;
    const uint16_t* src = indices;
    uint32_t writeCount = indexCount;
    if (b.primitive == kPrimitiveQuads)
    {
        expanded.resize(size_t(indexCount / 4) * 6);
        for (uint32_t q = 0; q < indexCount / 4; ++q)
        {
            const uint16_t* i = indices + q * 4;
            uint16_t* o = &expanded[q * 6];
            o[0] = i[0];
            o[1] = i[1];
            o[2] = i[2];
            o[3] = i[0];
            o[4] = i[2];
            o[5] = i[3];
        }
        src = expanded.data();
        writeCount = uint32_t(expanded.size());
    }
    // A mesh that does not fit the room asked for at the start would write past the chunk.
    if (b.vertices + vertexCount > b.vertexCapacity || b.indices + writeCount > b.indexCapacity)
    {
        ErrorString("Dynamic batch overflow: mesh does not fit the batch");
        return;
    }
    for (uint32_t i = 0; i < writeCount; ++i)
    {
        if (src[i] < firstVertex || src[i] - firstVertex >= vertexCount)
        {
            ErrorString("Dynamic batch mesh index outside its vertex range");
            return;
        }
    }
    uint16_t* ib = b.indexWrite + b.indices;
    // An index is made relative to its mesh, then moved past the vertices already batched: with
    // firstVertex 100 and 24 vertices stored, 103 becomes 27. The range check above keeps the
    // subtraction from going below zero.
    for (uint32_t i = 0; i < writeCount; ++i)
        ib[i] = uint16_t(src[i] - firstVertex + b.vertices);

    const ChannelInfo& pos = b.decl.channels[kShaderChannelVertex];
    const ChannelInfo& nrm = b.decl.channels[kShaderChannelNormal];
    const ChannelInfo& tan = b.decl.channels[kShaderChannelTangent];
    const uint8_t* in = vertexData + size_t(firstVertex) * b.stride;
    uint8_t* out = b.vertexWrite + size_t(b.vertices) * b.stride;
    // The whole vertex is copied first, so colours, texture coordinates and a fourth tangent
    // component arrive unchanged; the loop then overwrites only the three floats it transforms.
    std::memcpy(out, in, size_t(vertexCount) * b.stride);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* o = out + size_t(v) * b.stride;
        if (pos.IsValid() && pos.format == kVertexFormatFloat && pos.dimension >= 3)
        {
            Vector3f p;
            std::memcpy(&p, o + pos.offset, sizeof(p));
            p = matrix.MultiplyPoint3(p);
            std::memcpy(o + pos.offset, &p, sizeof(p));
        }
        for (const ChannelInfo* dir : {&nrm, &tan})
        {
            if (dir->IsValid() && dir->format == kVertexFormatFloat && dir->dimension >= 3)
            {
                Vector3f d;
                std::memcpy(&d, o + dir->offset, sizeof(d));
                d = matrix.MultiplyVector3(d);
                std::memcpy(o + dir->offset, &d, sizeof(d));
            }
        }
    }
    b.vertices += vertexCount;
    b.indices += writeCount;
    b.sourceIndices += indexCount;
    b.meshes += 1;
}

void GfxDevice::EndDynamicBatching(TransformType transformType)
{
    DynamicBatchState& b = m_Batch;
    if (!b.active)
        return;
    b.active = false;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(b.vertices, b.indices);
    // The vertices already carry their own matrices, so any other world matrix here would move
    // them a second time.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    vbo.DrawChunk(b.channels, b.decl);
    const uint64_t elapsed = GetGfxStatsTimeNanoseconds() - b.startNanoseconds;
    // sourceIndices counts indices before quad expansion, to match b.primitive, which still says
    // quads.
    m_Stats.AddDynamicBatch(b.meshes, PrimitiveCount(b.primitive, b.sourceIndices), b.vertices, elapsed);
}
