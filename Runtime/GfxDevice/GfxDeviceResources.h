#pragma once
// The resources a device hands out and takes back: buffers, vertex layouts, texture bindings, render
// surfaces and GPU programs. Back ends extend the structures with what they need.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Shader channels in the order the vertex attribute table binds them.
enum ShaderChannel : int32_t
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

enum VertexFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatUNorm8 = 1,
};

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = kVertexFormatFloat;
    uint8_t dimension = 0; // 0: the channel is absent
    bool IsValid() const { return dimension != 0; }
};

struct VertexDeclaration
{
    ChannelInfo channels[kShaderChannelCount];
};

// Which shader channels a draw feeds, bit per ShaderChannel.
struct ChannelAssigns
{
    uint32_t m_ChannelMask = 0;
    void Assign(ShaderChannel channel) { m_ChannelMask |= 1u << channel; }
    bool Has(ShaderChannel channel) const { return (m_ChannelMask >> channel) & 1u; }
};

class GfxBuffer
{
public:
    virtual ~GfxBuffer() = default;
    GfxBufferTarget GetTarget() const { return m_Target; }
    GfxBufferMode GetMode() const { return m_Mode; }
    GfxBufferLabel GetLabel() const { return m_Label; }
    size_t GetSize() const { return m_Size; }

protected:
    GfxBufferTarget m_Target = kGfxBufferTargetVertex;
    GfxBufferMode m_Mode = kGfxBufferModeImmutable;
    GfxBufferLabel m_Label = kGfxBufferLabelDefault;
    size_t m_Size = 0;
    friend class GfxDevice;
};

struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// One draw of DrawBuffers: with an index buffer, indexCount 16-bit indices from byte offset
// firstIndexByte; without one, vertexCount vertices from firstVertex.
struct DrawBuffersRange
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

enum ShaderType : int32_t
{
    kShaderVertex = 0,
    kShaderFragment = 1,
    kShaderTypeCount = 2,
};

struct GfxTextureParam
{
    TextureID textureID;
    int32_t samplerUnit = 0;
    TextureDimension dimension = kTexDim2D;
};

// Texture formats the device uploads (numbered as the engine's TextureFormat).
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatRGB565 = 7,
    kTexFormatR16 = 9,
    kTexFormatRGBAHalf = 17,
    kTexFormatRGBAFloat = 20,
    kTexFormatR8 = 63,
};

enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
};

// Bytes of one level of an uncompressed format; 0 for formats this device does not know.
size_t GetTextureFormatBytesPerPixel(TextureFormat format);
// Bytes of the whole chain of mipCount levels of one face; 0 when the chain cannot exist (more levels
// than halving the larger side allows, or an unknown format).
size_t ComputeMipChainSize(TextureFormat format, int width, int height, int mipCount);
// log2 of the larger side, plus one.
int CalculateMaxMipCount(int width, int height);

enum RenderSurfaceFlags : uint32_t
{
    kSurfaceCreateFailed = 0x40,
};

enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
};

enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2, // with 8 bits of stencil
};

struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t depth = 1;
    uint32_t flags = 0;
    TextureDimension dim = kTexDim2D;
    bool backBuffer = false;
    bool colorSurface = false;
    RenderTextureFormat colorFormat = kRTFormatARGB32;
    DepthBufferFormat depthFormat = kDepthFormatNone;
    virtual ~RenderSurfaceBase() = default;
};

struct GfxRenderTargetSetup
{
    static constexpr int kMaxColorTargets = 8;
    RenderSurfaceBase* color[kMaxColorTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
};

// A uniform of a program: where it is and what its values look like. Values are read from the byte
// buffer given to SetShaders at `bufferOffset`.
struct GpuProgramValueParam
{
    std::string name;
    int32_t location = -1;
    int32_t rows = 1;    // 1 for vectors
    int32_t columns = 4; // components per row
    int32_t arraySize = 0;
    bool isInt = false;
    uint32_t bufferOffset = 0;
    int32_t WordCount() const { return rows * columns * (arraySize > 1 ? arraySize : 1); }
};

struct GpuProgramTextureParam
{
    std::string name;
    int32_t location = -1;
    int32_t samplerUnit = 0;
    TextureDimension dimension = kTexDim2D;
};

struct GpuProgramParameters
{
    std::vector<GpuProgramValueParam> m_ValueParams;
    std::vector<GpuProgramTextureParam> m_TextureParams;
    uint32_t m_ValuesSize = 0; // bytes of the value buffer SetShaders reads
    const GpuProgramValueParam* FindValue(const char* name) const;
    const GpuProgramTextureParam* FindTexture(const char* name) const;
};

// A sampler binding given by shader data: the unit a named sampler reads from.
struct GpuProgramSamplerBinding
{
    std::string name;
    int32_t samplerUnit = 0;
};

struct GpuProgramDesc
{
    std::string source; // one text with "#ifdef VERTEX" / "#ifdef FRAGMENT" ... stage blocks
    std::vector<GpuProgramSamplerBinding> samplers;
};

class GpuProgram
{
public:
    virtual ~GpuProgram() = default;
    bool IsSupported() const { return m_Supported; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }

protected:
    bool m_Supported = false;
    uint32_t m_ChannelMask = 0;
};
