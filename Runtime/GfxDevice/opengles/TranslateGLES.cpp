/*
 * Fills lookup tables that turn engine blend, stencil and comparison values into GL enums, and
 * answers capability, topology and texture target queries. Init copies fixed lists into the member
 * arrays, which the inline accessors in the header then index directly, so the order of every list
 * has to follow the numbering of its engine enumeration. Cap, Topology and TextureTarget use no
 * member state and give the same answer with or without Init. Values with no GL counterpart come
 * back as kGLInvalidEnum, except in TextureTarget, which falls back to a 2D target.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

void TranslateGLES::Init(bool hasAdvancedBlend)
{
    // Entries 0 and 8 both map to GL_ALWAYS, so a comparison value of 0 lets everything pass.
    const GLenum funcs[kFuncCount] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // GL_INCR and GL_DECR clamp at the ends of the stencil range; the _WRAP forms at indices 6 and
    // 7 roll over instead.
    const GLenum ops[kStencilOpCount] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                         GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    const GLenum blends[kBlendModeCount] = {GL_ZERO,
                                            GL_ONE,
                                            GL_DST_COLOR,
                                            GL_SRC_COLOR,
                                            GL_ONE_MINUS_DST_COLOR,
                                            GL_SRC_ALPHA,
                                            GL_ONE_MINUS_SRC_COLOR,
                                            GL_DST_ALPHA,
                                            GL_ONE_MINUS_DST_ALPHA,
                                            GL_SRC_ALPHA_SATURATE,
                                            GL_ONE_MINUS_SRC_ALPHA};
    const GLenum blendOps[kBlendOpBasicCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                                 GL_MIN, GL_MAX};
    for (int i = 0; i < kFuncCount; ++i)
        m_Func[i] = funcs[i];
    for (int i = 0; i < kStencilOpCount; ++i)
        m_StencilOp[i] = ops[i];
    for (int i = 0; i < kBlendModeCount; ++i)
        m_Blend[i] = blends[i];
    for (int i = 0; i < kBlendOpBasicCount; ++i)
        m_BlendOp[i] = blendOps[i];
    // Logical operations have no OpenGL ES form; advanced ones come with the extension.
    for (int i = kBlendOpBasicCount; i < kBlendOpCount; ++i)
        m_BlendOp[i] = kGLInvalidEnum;
    // The range from kBlendOpBasicCount up was just set to invalid, so without the extension
    // BlendEquation returns kGLInvalidEnum for these operations and a caller can detect that.
    if (hasAdvancedBlend)
    {
        const GLenum advanced[kBlendOpCount - kBlendOpFirstAdvanced] = {
            GL_MULTIPLY_KHR,       GL_SCREEN_KHR,     GL_OVERLAY_KHR,       GL_DARKEN_KHR,
            GL_LIGHTEN_KHR,        GL_COLORDODGE_KHR, GL_COLORBURN_KHR,     GL_HARDLIGHT_KHR,
            GL_SOFTLIGHT_KHR,      GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR,     GL_HSL_HUE_KHR,
            GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR,  GL_HSL_LUMINOSITY_KHR};
        // The list starts at 0 while the engine values start at kBlendOpFirstAdvanced, hence the
        // subtraction. Operations between the basic and the advanced ones stay invalid.
        for (int i = kBlendOpFirstAdvanced; i < kBlendOpCount; ++i)
            m_BlendOp[i] = advanced[i - kBlendOpFirstAdvanced];
    }
}

GLenum TranslateGLES::Cap(gl::EnabledCap cap) const
{
    // Indexed by gl::EnabledCap, so a new capability must be added at the same position here and
    // in the enum. The raw hex values are tokens written out as numbers beside their GL names.
    static const GLenum kCaps[gl::kEnabledCapCount] = {
        GL_BLEND,
        GL_CULL_FACE,
        GL_DEBUG_OUTPUT,
        GL_DEBUG_OUTPUT_SYNCHRONOUS,
        GL_DEPTH_TEST,
        GL_DITHER,
        0x8DB9, // GL_FRAMEBUFFER_SRGB (desktop and EXT_sRGB_write_control)
        0x0B20, // GL_LINE_SMOOTH (desktop)
        0x809D, // GL_MULTISAMPLE (desktop)
        GL_POLYGON_OFFSET_FILL,
        0x2A02, // GL_POLYGON_OFFSET_LINE (desktop)
        GL_RASTERIZER_DISCARD,
        GL_SAMPLE_ALPHA_TO_COVERAGE,
        GL_SCISSOR_TEST,
        GL_STENCIL_TEST,
        0x884F, // GL_TEXTURE_CUBE_MAP_SEAMLESS (desktop; always on in ES 3)
        0x8642, // GL_PROGRAM_POINT_SIZE (desktop)
    };
    return cap >= 0 && cap < gl::kEnabledCapCount ? kCaps[cap] : kGLInvalidEnum;
}

GLenum TranslateGLES::Topology(GfxPrimitiveType type) const
{
    switch (type)
    {
    case kPrimitiveTriangles:
        return GL_TRIANGLES;
    case kPrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kPrimitiveLines:
        return GL_LINES;
    case kPrimitiveLineStrip:
        return GL_LINE_STRIP;
    case kPrimitivePoints:
        return GL_POINTS;
    default:
        return kGLInvalidEnum; // quads are converted to triangles before they reach the API
    }
}

GLenum TranslateGLES::TextureTarget(TextureDimension dim) const
{
    switch (dim)
    {
    case kTexDim3D:
        return GL_TEXTURE_3D;
    case kTexDimCUBE:
        return GL_TEXTURE_CUBE_MAP;
    case kTexDim2DArray:
        return GL_TEXTURE_2D_ARRAY;
    case kTexDimCubeArray:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    // Any dimension without its own case, plain 2D included, binds as a 2D texture, so an
    // unexpected value is not reported.
    default:
        return GL_TEXTURE_2D;
    }
}
