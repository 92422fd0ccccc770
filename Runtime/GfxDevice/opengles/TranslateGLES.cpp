#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

void TranslateGLES::Init(bool hasAdvancedBlend)
{
    (void)hasAdvancedBlend; // advanced equations are not offered on this platform's level
    const GLenum funcs[kFuncCount] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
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
}

GLenum TranslateGLES::Cap(gl::EnabledCap cap) const
{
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
    default:
        return GL_TEXTURE_2D;
    }
}
