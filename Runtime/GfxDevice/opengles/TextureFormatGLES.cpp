#include "Runtime/GfxDevice/opengles/TextureFormatGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

gl::TexFormatDesc gl::GetTexFormatDesc(const ApiGLES& api, TextureFormat format, TextureColorSpace colorSpace)
{
    const GraphicsCapsGLES& caps = api.GetCaps();
    const bool es3 = IsGfxLevelES3(caps.level);
    const bool srgb = colorSpace == kTexColorSpaceSRGB && caps.hasSRGB && es3;
    TexFormatDesc d;
    d.valid = true;
    d.immutable = es3 && caps.hasTextureStorage;
    switch (format)
    {
    case kTexFormatRGBA32:
        d.internalFormat = es3 ? (srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8) : GL_RGBA;
        d.format = GL_RGBA;
        d.type = GL_UNSIGNED_BYTE;
        break;
    case kTexFormatRGB24:
        d.internalFormat = es3 ? (srgb ? GL_SRGB8 : GL_RGB8) : GL_RGB;
        d.format = GL_RGB;
        d.type = GL_UNSIGNED_BYTE;
        break;
    case kTexFormatRGB565:
        d.internalFormat = es3 ? GL_RGB565 : GL_RGB;
        d.format = GL_RGB;
        d.type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case kTexFormatAlpha8:
        d.internalFormat = es3 ? GL_R8 : GL_ALPHA;
        d.format = es3 ? GL_RED : GL_ALPHA;
        d.type = GL_UNSIGNED_BYTE;
        d.swizzleAlpha = es3;
        break;
    case kTexFormatR8:
        d.internalFormat = es3 ? GL_R8 : GL_LUMINANCE;
        d.format = es3 ? GL_RED : GL_LUMINANCE;
        d.type = GL_UNSIGNED_BYTE;
        break;
    case kTexFormatRGBAHalf:
        if (!caps.hasHalfFloatTexture)
            return TexFormatDesc();
        d.internalFormat = es3 ? GL_RGBA16F : GL_RGBA;
        d.format = GL_RGBA;
        d.type = es3 ? GL_HALF_FLOAT : GL_HALF_FLOAT_OES;
        break;
    case kTexFormatRGBAFloat:
        d.internalFormat = es3 ? GL_RGBA32F : GL_RGBA;
        d.format = GL_RGBA;
        d.type = GL_FLOAT;
        break;
    default:
        return TexFormatDesc();
    }
    return d;
}

size_t gles::UploadTexture(ApiGLES& api, GLuint texture, int scratchUnit, TextureDimension dim,
                           TextureFormat format, const uint8_t* data, size_t dataSize, int width, int height,
                           int mipCount, TextureColorSpace colorSpace)
{
    const gl::TexFormatDesc desc = gl::GetTexFormatDesc(api, format, colorSpace);
    if (!desc.valid)
    {
        ErrorString("Texture upload: format not supported by this device");
        return 0;
    }
    if (dim != kTexDim2D && dim != kTexDimCUBE)
    {
        ErrorString("Texture upload: dimension not supported by this device");
        return 0;
    }
    const int maxSize = api.GetCaps().maxTextureSize;
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize ||
        (dim == kTexDimCUBE && width != height))
    {
        ErrorString("Texture upload: size outside what the device allows");
        return 0;
    }
    // The chain must exist for the size and fit the given data, or the upload would read past it.
    const int faces = dim == kTexDimCUBE ? 6 : 1;
    const size_t chain = ComputeMipChainSize(format, width, height, mipCount);
    if (chain == 0 || (data && chain * faces > dataSize))
    {
        ErrorString("Texture upload: mip chain does not match the source size");
        return 0;
    }
    const GLenum target = dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    api.BindTexture(scratchUnit, texture, dim);
    if (desc.swizzleAlpha)
    {
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    if (desc.immutable)
        api.glTexStorage2D(target, mipCount, GLenum(desc.internalFormat), width, height);
    const size_t bpp = GetTextureFormatBytesPerPixel(format);
    size_t total = 0;
    for (int face = 0; face < faces; ++face)
    {
        const GLenum faceTarget =
            dim == kTexDimCUBE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
        size_t offset = size_t(face) * chain;
        for (int m = 0; m < mipCount; ++m)
        {
            const int w = width >> m > 0 ? width >> m : 1;
            const int h = height >> m > 0 ? height >> m : 1;
            const uint8_t* level = data ? data + offset : nullptr;
            if (desc.immutable)
            {
                if (level)
                    api.glTexSubImage2D(faceTarget, m, 0, 0, w, h, desc.format, desc.type, level);
            }
            else
                api.glTexImage2D(faceTarget, m, desc.internalFormat, w, h, 0, desc.format, desc.type, level);
            offset += size_t(w) * h * bpp;
        }
        total += chain;
    }
    // ES 2.0 has no max level: there a texture without a full chain must not sample mipmaps.
    if (IsGfxLevelES3(api.GetCaps().level))
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (dim == kTexDimCUBE)
    {
        api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return total;
}
