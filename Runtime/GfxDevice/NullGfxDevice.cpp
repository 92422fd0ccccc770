/*
 * Keeps in memory what a GPU would be given. State descriptions are looked up in per-type maps, so
 * equal descriptions yield the same object. Buffers are byte vectors: they are created empty,
 * sized and filled by UpdateBuffer, changed in place between BeginBufferWrite and EndBufferWrite,
 * and copied by DrawBuffers into the last-draw snapshots. Buffer arguments are cast to NullBuffer
 * unchecked, so they must come from this device.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
struct NullBuffer : GfxBuffer
{
    std::vector<uint8_t> data;
    size_t writeOffset = 0;
    // Length of the window last granted by BeginBufferWrite; EndBufferWrite accepts no more than
    // this.
    size_t writeSize = 0;
    void Set(GfxBufferTarget target, GfxBufferMode mode, GfxBufferLabel label, size_t size)
    {
        m_Target = target;
        m_Mode = mode;
        m_Label = label;
        m_Size = size;
    }
};

// Obj appears only in the return type and cannot be deduced, which is why callers spell out all
// three arguments.
template <class Map, class Desc, class Obj>
const Obj* FindOrCreate(Map& map, const Desc& desc)
{
    auto it = map.find(desc);
    if (it != map.end())
        return it->second.get();
    std::unique_ptr<Obj> o(new Obj());
    o->sourceState = desc;
    // Taken before the move, which leaves o null. The object itself does not move, so this address
    // stays good while other entries are added.
    const Obj* raw = o.get();
    map.emplace(desc, std::move(o));
    return raw;
}

struct NullProgram : GpuProgram
{
    NullProgram() { m_Supported = true; }
};
} // namespace

NullGfxDevice::NullGfxDevice()
{
    m_Renderer = kGfxRendererNull;
    // It stores what it is given: every uncompressed format, at the sizes a real device would take.
    for (TextureFormat f : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB565,
                            kTexFormatR16, kTexFormatRGBAHalf, kTexFormatRGBAFloat, kTexFormatR8})
        m_Caps.SetFormatSupported(f, true);
    m_Caps.maxTextureSize = m_Caps.maxCubeMapSize = m_Caps.maxRenderTextureSize = 8192;
}

NullGfxDevice::~NullGfxDevice()
{
    // Runs while this class's members and overrides still exist; in the base destructor virtual
    // calls would no longer reach them.
    ReleaseBaseResources();
}

const DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& s)
{
    return FindOrCreate<decltype(m_Blend), GfxBlendState, DeviceBlendState>(m_Blend, s);
}
const DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& s)
{
    return FindOrCreate<decltype(m_Depth), GfxDepthState, DeviceDepthState>(m_Depth, s);
}
const DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& s)
{
    return FindOrCreate<decltype(m_Stencil), GfxStencilState, DeviceStencilState>(m_Stencil, s);
}
const DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& s)
{
    return FindOrCreate<decltype(m_Raster), GfxRasterState, DeviceRasterState>(m_Raster, s);
}

GpuProgram* NullGfxDevice::CreateGpuProgram(const GpuProgramDesc&, GpuProgramParameters& outParams)
{
    outParams = GpuProgramParameters();
    return new NullProgram();
}

GfxBuffer* NullGfxDevice::CreateIndexBuffer()
{
    NullBuffer* b = new NullBuffer();
    b->Set(kGfxBufferTargetIndex, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 0);
    return b;
}

GfxBuffer* NullGfxDevice::CreateVertexBuffer()
{
    NullBuffer* b = new NullBuffer();
    b->Set(kGfxBufferTargetVertex, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 0);
    return b;
}

bool NullGfxDevice::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                                 const void* data)
{
    NullBuffer* b = static_cast<NullBuffer*>(buffer);
    if (!b)
        return false;
    b->Set(b->GetTarget(), mode, label, size);
    // Zero-fills first, so null data leaves a buffer of zeros. The vector may reallocate, which
    // ends any pointer from an earlier BeginBufferWrite.
    b->data.assign(size, 0);
    if (data && size)
        std::memcpy(b->data.data(), data, size);
    return true;
}

void* NullGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    NullBuffer* b = static_cast<NullBuffer*>(buffer);
    if (!b)
        return nullptr;
    // Size 0 asks for the rest of the buffer: with 100 bytes and offset 40 it becomes 60, and with
    // offset 100 it stays 0 and is refused below.
    if (size == 0)
        size = offset < b->GetSize() ? b->GetSize() - offset : 0;
    // Comparing with the remaining space avoids overflow in offset + size; the offset test comes
    // first so that the subtraction cannot wrap.
    if (size == 0 || offset > b->GetSize() || size > b->GetSize() - offset)
    {
        ErrorString("Buffer write outside the buffer");
        return nullptr;
    }
    b->data.resize(b->GetSize());
    b->writeOffset = offset;
    b->writeSize = size;
    return b->data.data() + offset;
}

bool NullGfxDevice::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    NullBuffer* b = static_cast<NullBuffer*>(buffer);
    // The caller wrote straight into data, so there is nothing to copy, only the count to check.
    return b && bytesWritten <= b->writeSize;
}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    delete static_cast<NullBuffer*>(buffer);
}

void NullGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, const VertexDeclaration&,
                                const ChannelAssigns&)
{
    // Cleared first, so a draw without a vertex or index buffer leaves that snapshot empty instead
    // of showing the previous draw.
    m_LastVertices.clear();
    m_LastIndices.clear();
    if (streamCount > 0 && streams[0].buffer)
        m_LastVertices = static_cast<NullBuffer*>(streams[0].buffer)->data;
    if (NullBuffer* ib = static_cast<NullBuffer*>(indexBuffer))
    {
        // Indices are 16-bit: 12 bytes give 6 indices, and an odd last byte is dropped.
        m_LastIndices.resize(ib->data.size() / 2);
        if (!ib->data.empty())
            std::memcpy(m_LastIndices.data(), ib->data.data(), m_LastIndices.size() * 2);
    }
    for (int r = 0; r < rangeCount; ++r)
    {
        // An indexed quad with 4 vertices and 6 indices counts its primitives from 6 but still
        // reports 4 vertices.
        const uint32_t count = indexBuffer ? ranges[r].indexCount : ranges[r].vertexCount;
        m_Stats.AddDrawCall(PrimitiveCount(ranges[r].topology, count), ranges[r].vertexCount);
        ++m_DrawCount;
    }
}

RenderSurfaceBase* NullGfxDevice::AllocRenderSurface(bool color)
{
    RenderSurfaceBase* rs = new RenderSurfaceBase();
    rs->colorSurface = color;
    return rs;
}

bool NullGfxDevice::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data,
                                    size_t dataSize, int width, int height, TextureFormat format,
                                    int mipCount, TextureColorSpace)
{
    // A cube map carries six faces: if one face's chain takes 340 bytes, 2040 are needed.
    const size_t chain = ComputeMipChainSize(format, width, height, mipCount) * (dim == kTexDimCUBE ? 6 : 1);
    if (!texture.IsValid() || chain == 0 || (data && chain > dataSize))
    {
        ErrorString("Texture upload: mip chain does not match the source size");
        return false;
    }
    m_TextureBytes[texture.m_ID] = chain;
    return true;
}
