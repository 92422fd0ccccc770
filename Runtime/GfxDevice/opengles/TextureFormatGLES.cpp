/*
 * Translates texture formats into OpenGL ES enums for the context at hand and uploads texture data
 * with them. GetTexFormatDesc describes the uncompressed formats itself and passes the others to
 * GetCompressedDesc; a description whose valid flag was never set means the format is unsupported.
 * UploadTexture finishes its checks before it touches the texture, then binds it, creates storage
 * where that is done up front, and walks layers and mip levels, leaving the fitting GL call to
 * UploadLevel. The immutable flag of the description ties these steps together, since it decides
 * both how 2D and cube storage is made and which calls may fill it.
 */
#include "Runtime/GfxDevice/opengles/TextureFormatGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The switch leaves f at 0 when the capability is missing, and the description then goes back
// without valid set. No type is filled in, because the compressed upload calls take none.
gl::TexFormatDesc GetCompressedDesc(const GraphicsCapsGLES& caps, TextureFormat format, bool srgb)
{
    gl::TexFormatDesc d;
    GLenum f = 0;
    switch (format)
    {
    // DXT1 has its own flag because a driver may offer it without DXT3 and DXT5. Without the sRGB
    // variants the linear format is used, so the texture still loads but the GPU does not decode
    // sRGB.
    case kTexFormatDXT1:
        f = caps.hasDXT1 ? (srgb && caps.hasS3TCSRGB ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT
                                                     : GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
                         : 0;
        break;
    case kTexFormatDXT3:
        f = caps.hasS3TC ? (srgb && caps.hasS3TCSRGB ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT
                                                     : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT)
                         : 0;
        break;
    case kTexFormatDXT5:
        f = caps.hasS3TC ? (srgb && caps.hasS3TCSRGB ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT
                                                     : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
                         : 0;
        break;
    // ETC2 is preferred where present, as it also brings sRGB and immutable storage. With ETC1
    // alone the srgb request is dropped.
    case kTexFormatETC_RGB4:
        // ETC2 decoders read ETC1 data unchanged.
        f = caps.hasETC2 ? (srgb ? GL_COMPRESSED_SRGB8_ETC2 : GL_COMPRESSED_RGB8_ETC2)
                         : (caps.hasETC1 ? GL_ETC1_RGB8_OES : 0);
        break;
    // The EAC formats of one and two channels have no sRGB variants, so srgb is ignored for these
    // four.
    case kTexFormatEAC_R:
        f = caps.hasETC2 ? GL_COMPRESSED_R11_EAC : 0;
        break;
    case kTexFormatEAC_R_SIGNED:
        f = caps.hasETC2 ? GL_COMPRESSED_SIGNED_R11_EAC : 0;
        break;
    case kTexFormatEAC_RG:
        f = caps.hasETC2 ? GL_COMPRESSED_RG11_EAC : 0;
        break;
    case kTexFormatEAC_RG_SIGNED:
        f = caps.hasETC2 ? GL_COMPRESSED_SIGNED_RG11_EAC : 0;
        break;
    case kTexFormatETC2_RGB:
        f = caps.hasETC2 ? (srgb ? GL_COMPRESSED_SRGB8_ETC2 : GL_COMPRESSED_RGB8_ETC2) : 0;
        break;
    case kTexFormatETC2_RGBA1:
        f = caps.hasETC2 ? (srgb ? GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2
                                 : GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2)
                         : 0;
        break;
    case kTexFormatETC2_RGBA8:
        f = caps.hasETC2 ? (srgb ? GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC : GL_COMPRESSED_RGBA8_ETC2_EAC) : 0;
        break;
    default:
        if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12 && caps.hasASTC)
        {
            // RGB and RGBA blocks are the same format; the block data says whether alpha is there.
            static const GLenum kLinear[6] = {
                GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
            static const GLenum kSRGB[6] = {
                GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};
            // Relies on the enum listing the six RGB block sizes and then the six RGBA ones, both
            // in the order of the tables. RGB 6x6 is at offset 2 and RGBA 6x6 at offset 8, and 8 %
            // 6 is 2 again. A new block size needs the tables and the 6 changed together.
            const int i = (format - kTexFormatASTC_RGB_4x4) % 6;
            f = srgb ? kSRGB[i] : kLinear[i];
        }
        break;
    }
    if (f == 0)
        return d;
    // For compressed data both fields hold the same enum: the sub-image calls want the internal
    // format again as the data format.
    d.internalFormat = GLint(f);
    d.format = f;
    d.compressed = true;
    // ETC1 has no sub-image upload, so no immutable storage either.
    d.immutable = IsGfxLevelES3(caps.level) && caps.hasTextureStorage && f != GL_ETC1_RGB8_OES;
    d.valid = true;
    return d;
}
} // namespace

gl::TexFormatDesc gl::GetTexFormatDesc(const ApiGLES& api, TextureFormat format, TextureColorSpace colorSpace)
{
    const GraphicsCapsGLES& caps = api.GetCaps();
    const bool es3 = IsGfxLevelES3(caps.level);
    // An sRGB request falls back to the linear format when the context is not ES 3 or lacks the
    // capability; the caller is not told.
    const bool srgb = colorSpace == kTexColorSpaceSRGB && caps.hasSRGB && es3;
    TexFormatDesc d;
    d.valid = true;
    // glTexStorage accepts only sized internal formats, which the ES 3 choices below are.
    d.immutable = es3 && caps.hasTextureStorage;
    switch (format)
    {
    case kTexFormatRGBA32:
        // ES 2.0 wants the internal format equal to the data format, hence the unsized GL_RGBA
        // there. The cases below follow the same pattern.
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
        // ES 3 has no sized alpha-only format in its core, so the value is stored in red and
        // swizzleAlpha asks UploadTexture to route it back to alpha.
        d.internalFormat = es3 ? GL_R8 : GL_ALPHA;
        d.format = es3 ? GL_RED : GL_ALPHA;
        d.type = GL_UNSIGNED_BYTE;
        d.swizzleAlpha = es3;
        break;
    case kTexFormatR8:
        // Luminance reads as (L, L, L, 1) but red as (R, 0, 0, 1), so only the red channel gives a
        // shader the same value on both levels.
        d.internalFormat = es3 ? GL_R8 : GL_LUMINANCE;
        d.format = es3 ? GL_RED : GL_LUMINANCE;
        d.type = GL_UNSIGNED_BYTE;
        break;
    case kTexFormatRGBAHalf:
        if (!caps.hasHalfFloatTexture)
            return TexFormatDesc();
        d.internalFormat = es3 ? GL_RGBA16F : GL_RGBA;
        d.format = GL_RGBA;
        // The extension's half-float enum has another value than the ES 3 one, so they cannot be
        // swapped.
        d.type = es3 ? GL_HALF_FLOAT : GL_HALF_FLOAT_OES;
        break;
    case kTexFormatRGBAFloat:
        d.internalFormat = es3 ? GL_RGBA32F : GL_RGBA;
        d.format = GL_RGBA;
        d.type = GL_FLOAT;
        break;
    default:
        // Everything not listed above ends here, unknown formats included; the description begun
        // in d is dropped.
        return GetCompressedDesc(caps, format, srgb);
    }
    return d;
}

bool gl::IsTextureFormatSupported(const GraphicsCapsGLES& caps, TextureFormat format)
{
    if (format == kTexFormatR16)
        return false; // no 16-bit normalised formats in OpenGL ES
    if (format == kTexFormatRGBAHalf)
        return caps.hasHalfFloatTexture;
    // For uncompressed formats a known pixel size is the test; a size of 0 means unsupported.
    if (!IsCompressedFormat(format))
        return GetTextureFormatBytesPerPixel(format) != 0;
    // Passing false for sRGB loses nothing: that flag only picks between variants and never
    // decides whether a format is found.
    return GetCompressedDesc(caps, format, false).valid;
}

namespace
{
// The level of a texture this upload writes: its size, and where it goes for each layer kind.
void UploadLevel(ApiGLES& api, const gl::TexFormatDesc& desc, GLenum target, TextureDimension dim, int m,
                 int w, int h, int d, int layer, const uint8_t* level, size_t bytes)
{
    const bool layered = dim == kTexDim2DArray || dim == kTexDimCubeArray;
    const bool volume = dim == kTexDim3D || layered;
    if (volume)
    {
        // Storage of every level exists already (allocated up front); layers of an array one at a time.
        const int z = layered ? layer : 0;
        const int depth = layered ? 1 : d;
        // Without data there is nothing left to do, as the storage is already there.
        if (!level)
            return;
        if (desc.compressed)
            api.glCompressedTexSubImage3D(target, m, 0, 0, z, w, h, depth, desc.format, GLsizei(bytes),
                                          level);
        else
            api.glTexSubImage3D(target, m, 0, 0, z, w, h, depth, desc.format, desc.type, level);
        return;
    }
    // Immutable storage may be filled only by sub-image calls; glTexImage2D on it is an error. In
    // the mutable case glTexImage2D creates and fills the level in one go, and with a null pointer
    // it only creates it.
    if (desc.immutable)
    {
        if (!level)
            return;
        if (desc.compressed)
            api.glCompressedTexSubImage2D(target, m, 0, 0, w, h, desc.format, GLsizei(bytes), level);
        else
            api.glTexSubImage2D(target, m, 0, 0, w, h, desc.format, desc.type, level);
    }
    else if (desc.compressed)
    {
        if (level)
            api.glCompressedTexImage2D(target, m, desc.format, w, h, 0, GLsizei(bytes), level);
    }
    else
        api.glTexImage2D(target, m, desc.internalFormat, w, h, 0, desc.format, desc.type, level);
}
} // namespace

// Returns the bytes the source takes for all layers, or 0 if the upload was refused. The data
// holds one whole mip chain per layer or cube face, one after the other. With null data the
// storage is created, and the size is returned all the same.
size_t gles::UploadTexture(ApiGLES& api, GLuint texture, int scratchUnit, TextureDimension dim,
                           TextureFormat format, const uint8_t* data, size_t dataSize, int width, int height,
                           int depth, int mipCount, TextureColorSpace colorSpace)
{
    const GraphicsCapsGLES& caps = api.GetCaps();
    const gl::TexFormatDesc desc = gl::GetTexFormatDesc(api, format, colorSpace);
    if (!desc.valid)
    {
        ErrorString("Texture upload: format not supported by this device");
        return 0;
    }
    const bool dimOk = dim == kTexDim2D || dim == kTexDimCUBE || (dim == kTexDim3D && caps.hasTexture3D) ||
                       (dim == kTexDim2DArray && caps.hasTexture2DArray) ||
                       (dim == kTexDimCubeArray && caps.hasCubeArray);
    if (!dimOk)
    {
        ErrorString("Texture upload: dimension not supported by this device");
        return 0;
    }
    // Compressed volumes exist in OpenGL ES only as slices of ASTC blocks, and only with the extension.
    const bool astc = format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
    if (dim == kTexDim3D && desc.compressed && !(astc && caps.hasASTCVolume))
    {
        ErrorString("Texture upload: compressed 3D textures are not supported by this device (ASTC only, "
                    "where the context takes ASTC slices)");
        return 0;
    }
    const bool layered = dim == kTexDim2DArray || dim == kTexDimCubeArray;
    // The caller's depth counts only for volumes and arrays; for 2D and cube textures it is
    // overridden, so any value passes the checks below.
    if (dim != kTexDim3D && !layered)
        depth = 1;
    const int maxSize = dim == kTexDimCUBE || dim == kTexDimCubeArray ? caps.maxCubeMapSize
                        : dim == kTexDim3D                            ? caps.max3DTextureSize
                                                                      : caps.maxTextureSize;
    // A cube array counts its faces as layers, so two cubes have depth 12, and that number is held
    // against the layer limit.
    const int maxDepth = dim == kTexDim3D ? caps.max3DTextureSize : layered ? caps.maxArrayTextureLayers : 1;
    // Compressed formats need data, because UploadLevel cannot create a mutable compressed level
    // without it.
    if (width <= 0 || height <= 0 || depth <= 0 || width > maxSize || height > maxSize || depth > maxDepth ||
        ((dim == kTexDimCUBE || dim == kTexDimCubeArray) && width != height) ||
        (dim == kTexDimCubeArray && depth % 6 != 0) || (desc.compressed && !data))
    {
        ErrorString("Texture upload: size outside what the device allows");
        return 0;
    }
    // The chain must exist for the size and fit the given data, or the upload would read past it.
    const int layers = dim == kTexDimCUBE ? 6 : layered ? depth : 1;
    const size_t chain = dim == kTexDim3D ? ComputeMipChainSize3D(format, width, height, depth, mipCount)
                                          : ComputeMipChainSize(format, width, height, mipCount);
    // Dividing the source size avoids an overflow in chain * layers. For a cube with a chain of
    // 100 bytes, 599 bytes give 599 / 6 = 99 and are refused, while 600 give 100 and pass.
    if (chain == 0 || (data && chain > dataSize / size_t(layers)))
    {
        ErrorString("Texture upload: mip chain does not match the source size");
        return 0;
    }
    const GLenum target = api.GetTranslate().TextureTarget(dim);
    // The GL calls below reach the texture through its target, so it must stay bound until the
    // end.
    api.BindTexture(scratchUnit, texture, dim);
    if (desc.swizzleAlpha)
    {
        // Sampling now gives (0, 0, 0, red), as an alpha-only texture does on ES 2.0.
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    // Volumes and arrays get all their levels here, with or without immutable storage, because
    // UploadLevel only writes into them. Mutable 2D and cube levels get nothing here; UploadLevel
    // creates those one by one.
    if (dim == kTexDim3D || layered)
    {
        if (caps.hasTextureStorage && api.glTexStorage3D && IsGfxLevelES3(caps.level))
            api.glTexStorage3D(target, mipCount, GLenum(desc.internalFormat), width, height, depth);
        else
            for (int m = 0; m < mipCount; ++m)
            {
                // ES 2.0's 3D extension has no storage call: each level is specified empty first.
                const int d = dim == kTexDim3D ? std::max(depth >> m, 1) : depth;
                // A volume halves in depth too, down to 1: 16x16x8 is followed by 8x8x4, 4x4x2,
                // 2x2x1 and 1x1x1. An array keeps its layer count at each level.
                api.glTexImage3D(target, m, desc.internalFormat, std::max(width >> m, 1),
                                 std::max(height >> m, 1), d, 0, desc.format, desc.type, nullptr);
            }
    }
    else if (desc.immutable)
        api.glTexStorage2D(target, mipCount, GLenum(desc.internalFormat), width, height);
    size_t total = 0;
    for (int layer = 0; layer < layers; ++layer)
    {
        // The six face targets are consecutive enums, so the data must hold the faces as +X, -X,
        // +Y, -Y, +Z, -Z. Texture parameters still go to the cube target itself.
        const GLenum levelTarget =
            dim == kTexDimCUBE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer) : target;
        // An RGBA32 cube of 8x8 with 4 levels has a chain of 256 + 64 + 16 + 4 = 340 bytes, so
        // face 2 starts at byte 680.
        size_t offset = size_t(layer) * chain;
        for (int m = 0; m < mipCount; ++m)
        {
            const int w = std::max(width >> m, 1);
            const int h = std::max(height >> m, 1);
            const int d = dim == kTexDim3D ? std::max(depth >> m, 1) : 1;
            // A volume level is d slices of equal size, and compressed blocks are rounded up
            // within each slice.
            const size_t bytes = ComputeTextureLevelBytes(format, w, h) * size_t(d);
            UploadLevel(api, desc, levelTarget, dim, m, w, h, d, layer, data ? data + offset : nullptr,
                        bytes);
            offset += bytes;
        }
        total += chain;
    }
    // ES 2.0 has no max level: there a texture without a full chain must not sample mipmaps.
    if (IsGfxLevelES3(caps.level))
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    // With a single level the filter must not ask for mipmaps: the GL default does, and would
    // leave such a texture incomplete on ES 2.0.
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Plain 2D textures keep their wrap mode; the other kinds are clamped so that filtering at an
    // edge does not blend in the opposite side.
    if (dim != kTexDim2D)
    {
        api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Only a volume filters along its third coordinate; in an array that coordinate picks the
        // layer.
        if (dim == kTexDim3D)
            api.glTexParameteri(target, GL_TEXTURE_WRAP_R_OES, GL_CLAMP_TO_EDGE);
    }
    return total;
}
