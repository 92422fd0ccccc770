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
    kVertexFormatFloat16 = 2, // half floats (on OpenGL ES 2.0 only with the vertex half-float extension)
    kVertexFormatUInt8 = 3,   // bytes read as whole numbers, not normalised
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
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBAHalf = 17,
    kTexFormatRGBAFloat = 20,
    kTexFormatETC_RGB4 = 34,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48, // then 5x5, 6x6, 8x8, 10x10, 12x12 (48..53)
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54, // the same six block sizes with alpha (54..59)
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatR8 = 63,
    kTexFormatCount = 64,
};

enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
};

// Bytes of one pixel of an uncompressed format; 0 for block formats and formats this device does not know.
size_t GetTextureFormatBytesPerPixel(TextureFormat format);
// Block formats: the side of the square block in pixels (4 for DXT and ETC, 4 to 12 for ASTC) and its
// bytes; 0 for uncompressed formats.
int GetCompressedBlockSide(TextureFormat format);
size_t GetCompressedBlockBytes(TextureFormat format);
inline bool IsCompressedFormat(TextureFormat format)
{
    return GetCompressedBlockBytes(format) != 0;
}
// Bytes of one level of width x height (whole blocks for block formats); 0 for an unknown format.
size_t ComputeTextureLevelBytes(TextureFormat format, int width, int height);
// Bytes of the whole chain of mipCount levels of one face; 0 when the chain cannot exist (more levels
// than halving the larger side allows, or an unknown format).
size_t ComputeMipChainSize(TextureFormat format, int width, int height, int mipCount);
// The same for a 3D texture, whose depth halves with each level too.
size_t ComputeMipChainSize3D(TextureFormat format, int width, int height, int depth, int mipCount);
// log2 of the larger side, plus one.
int CalculateMaxMipCount(int width, int height);

enum RenderSurfaceFlags : uint32_t
{
    kSurfaceMipmaps = 0x01, // a full mip chain that GenerateRenderSurfaceMips fills from level 0
    kSurfaceCreateFailed = 0x40,
};

enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
};

// When the player loop shows a finished frame: right after drawing it, or held back until just before
// the next frame's update so the wait for the display overlaps the simulation.
enum GfxPresentMode : int32_t
{
    kPresentAfterDraw = 0,
    kPresentBeforeUpdate = 1,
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

// Where ReadbackImage writes: rows from the bottom, rowBytes apart, in RGBA32, RGB24 or Alpha8.
struct ImageReference
{
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t rowBytes = 0;
    TextureFormat format = kTexFormatRGBA32;
};

// A GPU timestamp. Elapsed time is measured from the query measured before it in the same frame
// (the frame's first query is measured by BeginTimerQueries).
class GfxTimerQuery
{
public:
    static constexpr uint64_t kInvalidTime = ~uint64_t(0);
    enum : uint32_t
    {
        kWaitForResult = 1, // block until the GPU has passed the query
    };
    virtual ~GfxTimerQuery() = default;
    virtual void Measure() = 0;
    // Nanoseconds, or kInvalidTime while the result is not there (or the timer was disturbed).
    virtual uint64_t GetElapsed(uint32_t flags) = 0;
};

// A compiled compute program; invalid when creation failed or the device has no compute.
struct ComputeProgramHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

// A compute buffer bound to a storage binding point of the program being dispatched.
struct ComputeBufferBinding
{
    int32_t binding = 0;
    ComputeBufferID buffer;
};

enum ComputeBufferFlags : uint32_t
{
    kComputeBufferDefault = 0,
    kComputeBufferIndirectArgs = 1, // also readable as dispatch arguments
    kComputeBufferCounter = 2,      // append and consume buffers: a 32-bit counter beside the elements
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
