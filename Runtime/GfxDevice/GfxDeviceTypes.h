/*
 * Defines the vocabulary that callers and device back ends exchange. A caller fills a plain
 * description such as GfxBlendState; GfxStateLess orders descriptions by their bytes so that a
 * cache can find an equal one, and the matching Device object keeps a copy in sourceState. Because
 * enum values are stored in serialized data or used as table indexes and range bounds, renumbering
 * them changes behaviour elsewhere.
 */
#pragma once
// Values shared by every graphics device: the render state descriptions, their enumerations (numbered
// as the serialized shader state stores them), resource identifiers and the renderer kinds.
#include <cstdint>
#include <cstring>

// One byte wide, so a value fits the uint8_t fields of GfxBlendTarget without loss.
enum BlendMode : uint8_t
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
    kBlendModeCount
};

// Three consecutive groups: basic operations 0 to 4, logical 5 to 20, advanced 21 to 35. A group
// can be recognised by comparing with its bounds, so a new operation has to go inside its own
// group.
enum BlendOp : uint8_t
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
    // Takes the value 5 and is shared with kBlendOpLogicalClear, so the logical group begins right
    // where the basic one ends.
    kBlendOpBasicCount,
    // Logical operations on the target's bits (no OpenGL ES back end offers them).
    kBlendOpLogicalClear = kBlendOpBasicCount,
    kBlendOpLogicalSet,
    kBlendOpLogicalCopy,
    kBlendOpLogicalCopyInverted,
    kBlendOpLogicalNoop,
    kBlendOpLogicalInvert,
    kBlendOpLogicalAnd,
    kBlendOpLogicalNand,
    kBlendOpLogicalOr,
    kBlendOpLogicalNor,
    kBlendOpLogicalXor,
    kBlendOpLogicalEquivalence,
    kBlendOpLogicalAndReverse,
    kBlendOpLogicalAndInverted,
    kBlendOpLogicalOrReverse,
    kBlendOpLogicalOrInverted,
    // Advanced equations: one equation for colour and alpha, the blend factors unused.
    kBlendOpMultiply,
    kBlendOpScreen,
    kBlendOpOverlay,
    kBlendOpDarken,
    kBlendOpLighten,
    kBlendOpColorDodge,
    kBlendOpColorBurn,
    kBlendOpHardLight,
    kBlendOpSoftLight,
    kBlendOpDifference,
    kBlendOpExclusion,
    kBlendOpHSLHue,
    kBlendOpHSLSaturation,
    kBlendOpHSLColor,
    kBlendOpHSLLuminosity,
    kBlendOpCount,
    // An alias, placed after the count so that it does not disturb the numbering.
    kBlendOpFirstAdvanced = kBlendOpMultiply
};

enum CompareFunction : uint8_t
{
    kFuncDisabled = 0, // behaves as Always
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
    kFuncCount
};

// The Sat forms stop at the ends of the stencil range, while the Wrap forms carry on from the
// other end: for 8 bits, incrementing 255 gives 255 or 0.
enum StencilOp : uint8_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
    kStencilOpCount
};

// Signed because kCullUnknown is -1, which lies outside the real modes.
enum CullMode : int32_t
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
    kCullUnknown = -1,
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount
};

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// The values are not contiguous: 1 is unused, so a table indexed by dimension needs a slot for it.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

// Colour write mask bits, as stored in the serialized "colMask" of a shader pass and in
// GfxBlendState: bit 0 red, bit 1 green, bit 2 blue, bit 3 alpha.
enum ColorWriteMask : uint8_t
{
    kColorWriteR = 1,
    kColorWriteG = 2,
    kColorWriteB = 4,
    kColorWriteA = 8,
    kColorWriteAll = 15,
};

// Bits to be combined; kGfxClearAll is 1 + 2 + 4.
enum ClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

enum GfxDeviceRenderer : int32_t
{
    kGfxRendererOpenGL = 0,
    kGfxRendererD3D9 = 1,
    kGfxRendererD3D11 = 2,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererPSVita = 12,
    kGfxRendererPS4 = 13,
    kGfxRendererXboxOne = 14,
    kGfxRendererPSM = 15,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
    kGfxRendererD3D12 = 18,
    kGfxRendererN3DS = 19,
    kGfxRendererWiiU = 20,
    kGfxRendererVulkan = 21,
    // One more than the highest value, not the number of renderers named here. It bounds the name
    // table and the check on a forced renderer, so it must grow with a higher value.
    kGfxRendererCount = 22,
};

// Ordered so that the helpers below can test ranges: ES levels run from 1 to 4 and core levels
// from 5 to 12. A level added out of order would be classed wrongly.
enum GfxDeviceLevelGL : int32_t
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelCore32 = 5,
    kGfxLevelCore45 = 12,
};

inline bool IsGfxLevelES(GfxDeviceLevelGL level)
{
    return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP;
}
// Includes ES 3.1 and AEP, but not ES 2.0.
inline bool IsGfxLevelES3(GfxDeviceLevelGL level)
{
    return level >= kGfxLevelES3 && level <= kGfxLevelES31AEP;
}
inline bool IsGfxLevelCore(GfxDeviceLevelGL level)
{
    return level >= kGfxLevelCore32 && level <= kGfxLevelCore45;
}

enum GfxBufferMode : int32_t
{
    kGfxBufferModeImmutable = 0, // static
    kGfxBufferModeDynamic = 1,
    kGfxBufferModeCircular = 2, // streaming
};

enum GfxBufferTarget : int32_t
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1,
    kGfxBufferTargetCount = 2,
};

enum GfxBufferLabel : int32_t
{
    kGfxBufferLabelDefault = 0,
    kGfxBufferLabelInternal = 1,
    kGfxBufferLabelCount = 2,
};

// Identifiers handed out by process-wide counters; 0 means "none".
struct TextureID
{
    // The explicit constructor keeps plain integers and other kinds of ID from converting
    // silently. A default-made ID is 0 and fails IsValid.
    uint32_t m_ID = 0;
    constexpr TextureID() = default;
    explicit constexpr TextureID(uint32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    // Lets IDs be kept in ordered containers such as the used-texture set of GfxDeviceStats; the
    // order itself has no other meaning.
    constexpr bool operator<(const TextureID& o) const { return m_ID < o.m_ID; }
};

// A separate type and counter from TextureID, so the same number may occur in both without
// referring to the same resource.
struct ComputeBufferID
{
    uint32_t m_ID = 0;
    constexpr ComputeBufferID() = default;
    explicit constexpr ComputeBufferID(uint32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(const ComputeBufferID& o) const { return m_ID == o.m_ID; }
};

TextureID CreateTextureIDValue();
ComputeBufferID CreateComputeBufferIDValue();

// "OpenGL ES 2", "Null", ...; "" for the unnamed values 3, 5-7, 9, 10; "Unknown device type" past 21.
const char* GetGfxDeviceTypeName(int renderer);

// Descriptions of the immutable state objects: compared as whole values, so padding is kept zero.
struct GfxBlendTarget
{
    // The defaults are source times one plus destination times zero, which overwrites the target
    // without blending. With byte members only, the struct has 7 bytes and no padding.
    uint8_t renderTargetWriteMask = kColorWriteAll;
    uint8_t srcBlend = kBlendOne;
    uint8_t dstBlend = kBlendZero;
    uint8_t srcBlendAlpha = kBlendOne;
    uint8_t dstBlendAlpha = kBlendZero;
    uint8_t blendOp = kBlendOpAdd;
    uint8_t blendOpAlpha = kBlendOpAdd;
};

// Eight targets of 7 bytes plus the flags make 57 bytes without gaps, as comparison by bytes
// requires. Adding a wider member could introduce padding.
struct GfxBlendState
{
    enum : uint8_t
    {
        // Bits for the flags field below, to be tested with a mask since both may be set.
        kSeparateMRTBlend = 1,
        kAlphaToMask = 2,
    };
    static constexpr int kMaxTargets = 8;
    GfxBlendTarget renderTarget[kMaxTargets];
    uint8_t flags = 0;
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = kFuncLEqual;
};

// Front and back faces have their own function and operations but share the two masks. The
// defaults leave the stencil test disabled, and would pass and keep the stored values if it were
// enabled.
struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t stencilFuncFront = kFuncAlways;
    uint8_t stencilPassOpFront = kStencilOpKeep;
    uint8_t stencilFailOpFront = kStencilOpKeep;
    uint8_t stencilZFailOpFront = kStencilOpKeep;
    uint8_t stencilFuncBack = kFuncAlways;
    uint8_t stencilPassOpBack = kStencilOpKeep;
    uint8_t stencilFailOpBack = kStencilOpKeep;
    uint8_t stencilZFailOpBack = kStencilOpKeep;
};

// Three 4-byte members, so there is no padding.
struct GfxRasterState
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

// Orders descriptions byte by byte for the state caches.
template <class T>
struct GfxStateLess
{
    // The order follows memory bytes, not numeric size; it only has to be consistent. Floats
    // differ by bit pattern, so slope biases of 0.0f and -0.0f count as two states. T must be a
    // plain value type without pointers to compared data.
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// The device objects begin with their description so that callers can read it back.
struct DeviceBlendState
{
    GfxBlendState sourceState;
    // Virtual so that a back end can derive its own state object and have it destroyed through
    // this base type.
    virtual ~DeviceBlendState() = default;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
    virtual ~DeviceDepthState() = default;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
    virtual ~DeviceStencilState() = default;
};
struct DeviceRasterState
{
    // Only a record of the request: changing it here does not by itself alter the device, and a
    // cache keyed on the description would no longer match.
    GfxRasterState sourceState;
    virtual ~DeviceRasterState() = default;
};
