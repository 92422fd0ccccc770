/*
 * Maps engine render state values to GL enums through small arrays that Init fills and
 * bounds-checked inline accessors read. An out-of-range comparison, stencil operation or blend
 * factor yields a harmless default, while an out-of-range blend equation yields kGLInvalidEnum.
 * Wrap and filter modes are computed without a table.
 */
#pragma once
// Engine enumerations to GL values; filled once per API object for its level.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

namespace gl
{
// Capabilities tracked in the ApiGLES capability mask.
enum EnabledCap
{
    // These values index the table in TranslateGLES::Cap, so they must stay dense, start at 0 and
    // keep that table's order.
    kBlend = 0,
    kCullFace = 1,
    kDebugOutput = 2,
    kDebugOutputSynchronous = 3,
    kDepthTest = 4,
    kDither = 5,
    kFramebufferSRGB = 6,
    kLineSmooth = 7,
    kMultisample = 8,
    kPolygonOffsetFill = 9,
    kPolygonOffsetLine = 10,
    kRasterizerDiscard = 11,
    kSampleAlphaToCoverage = 12,
    kScissorTest = 13,
    kStencilTest = 14,
    kTextureCubeMapSeamless = 15,
    kProgramPointSize = 16,
    kEnabledCapCount
};
} // namespace gl

inline constexpr GLenum kGLInvalidEnum = 0xFFFFFFFFu;

// The equations of the advanced-blend extension (GL_MULTIPLY_KHR .. GL_HSL_LUMINOSITY_KHR).
inline bool IsAdvancedBlendEquation(GLenum op)
{
    // kGLInvalidEnum lies above this range, so an unsupported blend operation is not taken for an
    // advanced one.
    return op >= 0x9294 && op <= 0x92B0;
}

struct TranslateGLES
{
    // Must run before the table accessors are used: until then the arrays hold zeros, and an
    // in-range index returns 0 instead of its fallback.
    void Init(bool hasAdvancedBlend);
    GLenum Cap(gl::EnabledCap cap) const;
    GLenum Func(uint8_t f) const { return f < kFuncCount ? m_Func[f] : GL_ALWAYS; }
    GLenum StencilOperation(uint8_t op) const { return op < kStencilOpCount ? m_StencilOp[op] : GL_KEEP; }
    GLenum BlendFactor(uint8_t mode) const { return mode < kBlendModeCount ? m_Blend[mode] : GL_ONE; }
    GLenum BlendEquation(uint8_t op) const { return op < kBlendOpCount ? m_BlendOp[op] : kGLInvalidEnum; }
    GLenum Topology(GfxPrimitiveType type) const;
    GLenum Wrap(TextureWrapMode wrap) const { return wrap == kTexWrapClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; }
    GLenum MagFilter(TextureFilterMode filter) const
    {
        return filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    }
    GLenum TextureTarget(TextureDimension dim) const;

private:
    GLenum m_Func[kFuncCount] = {};
    GLenum m_StencilOp[kStencilOpCount] = {};
    GLenum m_Blend[kBlendModeCount] = {};
    GLenum m_BlendOp[kBlendOpCount] = {};
};
