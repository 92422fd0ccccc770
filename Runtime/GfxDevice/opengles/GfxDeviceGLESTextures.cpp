// Textures, samplers and render surfaces of the OpenGL ES device.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureFormatGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Keeps the device's textures in m_Textures, keyed by texture ID, each entry holding a GL name and
// the shape it was created with. The upload entry points check dimension or device support and
// then meet in UploadTextureLayers, which creates, reuses or replaces the GL object.
// m_TextureEpoch advances when an ID may have come to mean another GL object, and SetTextures
// compares it with the epoch saved per unit to skip repeated binds. Uploads and parameter changes
// bind on the last texture unit.
int ScratchUnit(const ApiGLES& api)
{
    // With 16 units this gives unit 15; with none reported it stays at 0 instead of going to -1.
    return std::max(api.GetCaps().maxTextureUnits - 1, 0);
}
} // namespace

// Gives null for an unknown ID. The pointer leads into m_Textures itself, so it must not be used
// after that entry is erased.
const GLESTexture* GfxDeviceGLES::FindTexture(TextureID texture) const
{
    auto it = m_Textures.find(texture.m_ID);
    return it == m_Textures.end() ? nullptr : &it->second;
}

bool GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data,
                                    size_t dataSize, int width, int height, TextureFormat format,
                                    int mipCount, TextureColorSpace colorSpace)
{
    if (dim != kTexDim2D && dim != kTexDimCUBE)
        return false;
    return UploadTextureLayers(texture, dim, data, dataSize, width, height, 1, format, mipCount, colorSpace);
}

bool GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width,
                                    int height, int depth, TextureFormat format, int mipCount)
{
    if (!m_Api.GetCaps().hasTexture3D)
    {
        ErrorString("Texture upload: 3D textures are not supported by this device");
        return false;
    }
    return UploadTextureLayers(texture, kTexDim3D, data, dataSize, width, height, depth, format, mipCount,
                               kTexColorSpaceLinear);
}

bool GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width,
                                         int height, int depth, TextureFormat format, int mipCount,
                                         TextureColorSpace colorSpace)
{
    if (!m_Api.GetCaps().hasTexture2DArray)
    {
        ErrorString("Texture upload: 2D array textures are not supported by this device");
        return false;
    }
    return UploadTextureLayers(texture, kTexDim2DArray, data, dataSize, width, height, depth, format,
                               mipCount, colorSpace);
}

bool GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int size,
                                           int count, TextureFormat format, int mipCount,
                                           TextureColorSpace colorSpace)
{
    if (!m_Api.GetCaps().hasCubeArray)
    {
        ErrorString("Texture upload: cube map arrays are not supported by this device");
        return false;
    }
    // Each element holds six faces, each a whole chain: the layers are element * 6 + face.
    if (count <= 0 || count > INT32_MAX / 6)
        return false;
    // A count of 4 goes on as 24 layers, and the table then keeps 24 as the depth. The check above
    // keeps the product within an int.
    return UploadTextureLayers(texture, kTexDimCubeArray, data, dataSize, size, size, count * 6, format,
                               mipCount, colorSpace);
}

// The table entry is filled in only after the upload succeeded. A failed upload removes both the
// GL object and the entry, so the ID is then unknown to FindTexture.
bool GfxDeviceGLES::UploadTextureLayers(TextureID texture, TextureDimension dim, const uint8_t* data,
                                        size_t dataSize, int width, int height, int depth,
                                        TextureFormat format, int mipCount, TextureColorSpace colorSpace)
{
    if (!texture.IsValid())
        return false;
    GLESTexture& t = m_Textures[texture.m_ID];
    if (t.name && (t.width != width || t.height != height || t.depth != depth || t.format != format ||
                   t.mipCount != mipCount || t.dim != dim))
    {
        // Immutable storage cannot change shape: a new texture object replaces it.
        m_Api.ForgetTexture(t.name);
        m_Api.glDeleteTextures(1, &t.name);
        t.name = 0;
    }
    if (!t.name)
        m_Api.glGenTextures(1, &t.name);
    // GL may hand a deleted name out again, so equal names do not prove equal textures. The new
    // epoch makes SetTextures look the ID up afresh.
    ++m_TextureEpoch;
    const size_t bytes = gles::UploadTexture(m_Api, t.name, ScratchUnit(m_Api), dim, format, data, dataSize,
                                             width, height, depth, mipCount, colorSpace);
    // Zero bytes means failure. `t` refers into the table, so its name must be deleted before the
    // entry is erased.
    if (bytes == 0)
    {
        m_Api.ForgetTexture(t.name);
        m_Api.glDeleteTextures(1, &t.name);
        m_Textures.erase(texture.m_ID);
        return false;
    }
    t.target = m_Api.GetTranslate().TextureTarget(dim);
    t.dim = dim;
    t.format = format;
    t.width = width;
    t.height = height;
    t.depth = dim == kTexDim3D || dim == kTexDim2DArray || dim == kTexDimCubeArray ? depth : 1;
    t.mipCount = mipCount;
    t.bytes = bytes;
    const gl::TexFormatDesc desc = gl::GetTexFormatDesc(m_Api, format, colorSpace);
    t.storageFormat = desc.immutable && !desc.compressed ? GLenum(desc.internalFormat) : 0;
    t.owned = true;
    return true;
}

bool GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize,
                                           int mipLevel, int x, int y, int width, int height,
                                           TextureFormat format)
{
    auto it = m_Textures.find(texture.m_ID);
    if (it == m_Textures.end() || !data)
        return false;
    GLESTexture& t = it->second;
    const int lw = std::max(t.width >> mipLevel, 1), lh = std::max(t.height >> mipLevel, 1);
    // The offsets are compared with lw - width, not x + width with lw, so a huge x cannot overflow
    // the sum. In a level 64 texels wide, a 16-wide update may start at x = 48 at the latest.
    if (format != t.format || mipLevel < 0 || mipLevel >= t.mipCount || x < 0 || y < 0 || width <= 0 ||
        height <= 0 || x > lw - width || y > lh - height || t.dim != kTexDim2D ||
        ComputeTextureLevelBytes(format, width, height) > dataSize ||
        (IsCompressedFormat(format) && ((x | y) % GetCompressedBlockSide(format) != 0)))
    {
        ErrorString("Texture sub-data upload outside the texture or its data");
        return false;
    }
    const gl::TexFormatDesc desc = gl::GetTexFormatDesc(m_Api, format, kTexColorSpaceLinear);
    // ETC1 data can only be given whole: the format has no sub-image update, and the call would fail.
    if (desc.compressed && desc.format == GL_ETC1_RGB8_OES)
    {
        ErrorString("Texture sub-data upload: ETC1 textures can only be uploaded whole");
        return false;
    }
    // Only texels change, not the name or the shape, so the epoch stays as it is and the bindings
    // remembered by SetTextures stay usable.
    m_Api.BindTexture(ScratchUnit(m_Api), t.name, kTexDim2D);
    if (desc.compressed)
        m_Api.glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, desc.format,
                                        GLsizei(ComputeTextureLevelBytes(format, width, height)), data);
    else
        m_Api.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, desc.format, desc.type, data);
    return true;
}

// The table entry is erased last, because its name is still needed to find the framebuffers and to
// delete the GL object.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    auto it = m_Textures.find(texture.m_ID);
    if (it == m_Textures.end())
        return;
    ++m_TextureEpoch;
    m_Api.ForgetTexture(it->second.name);
    // Framebuffers that attach it go with it.
    for (auto fb = m_Framebuffers.begin(); fb != m_Framebuffers.end();)
    {
        if (std::find(fb->first.begin(), fb->first.end(), it->second.name) != fb->first.end())
        {
            // GL falls back to framebuffer 0 by itself when the bound one is deleted; binding 0
            // through m_Api first keeps its record of the current framebuffer in step.
            if (m_Api.GetDrawFramebuffer() == fb->second)
                m_Api.BindFramebuffer(GL_FRAMEBUFFER, 0);
            m_Api.glDeleteFramebuffers(1, &fb->second);
            fb = m_Framebuffers.erase(fb);
        }
        else
            ++fb;
    }
    // A registered native texture leaves the table here, but its GL object stays with whoever
    // registered it.
    if (it->second.owned)
        m_Api.glDeleteTextures(1, &it->second.name);
    m_Textures.erase(it);
}

// Only the name, dimension and target are set; size, format and mip count keep the defaults of
// GLESTexture.
void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, GLuint name, TextureDimension dim)
{
    GLESTexture t;
    t.name = name;
    t.dim = dim;
    t.target = m_Api.GetTranslate().TextureTarget(dim);
    t.owned = false;
    m_Textures[texture.m_ID] = t;
    ++m_TextureEpoch;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    auto it = m_Textures.find(texture.m_ID);
    if (it != m_Textures.end() && !it->second.owned)
        m_Textures.erase(it);
    ++m_TextureEpoch;
}

void GfxDeviceGLES::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    (void)shaderType;
    const int units = m_Api.GetCaps().maxTextureUnits;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& p = textures[i];
        // A bad unit drops only its own entry; the remaining textures are still bound. The check
        // also keeps the index into m_UnitBindings in range.
        if (p.samplerUnit < 0 || p.samplerUnit >= units)
        {
            ErrorString("Texture bound to a unit this device does not have");
            continue;
        }
        m_Stats.AddUsedTexture(p.textureID);
        // The same engine texture as last time, its GL name unchanged and still bound: nothing to do.
        UnitBinding& ub = m_UnitBindings[p.samplerUnit];
        // The bound name is checked as well because uploads and SetTextureParams bind on the last
        // unit, which SetTextures may use too. A ub.name of 0 never takes the shortcut, so a
        // texture unknown last time is looked up again.
        if (ub.id == p.textureID.m_ID && ub.epoch == m_TextureEpoch && ub.dim == p.dimension &&
            ub.name != 0 && m_Api.IsCaching() && m_Api.GetBoundTexture(p.samplerUnit) == ub.name)
            continue;
        const GLESTexture* t = FindTexture(p.textureID);
        const TextureDimension dim = t ? t->dim : p.dimension;
        m_Api.BindTexture(p.samplerUnit, t ? t->name : 0, dim);
        ub.id = p.textureID.m_ID;
        ub.epoch = m_TextureEpoch;
        ub.dim = p.dimension;
        ub.name = t ? t->name : 0;
    }
}

// These settings are stored in the texture object, so they go with it to whichever unit it is
// bound to later. An unknown ID is ignored.
void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter,
                                     TextureWrapMode wrap, int anisoLevel, float mipBias, bool hasMipMap)
{
    (void)mipBias; // no level-of-detail bias in OpenGL ES
    const GLESTexture* t = FindTexture(texture);
    if (!t)
        return;
    const TranslateGLES& tr = m_Api.GetTranslate();
    const GLenum target = tr.TextureTarget(dim);
    m_Api.BindTexture(ScratchUnit(m_Api), t->name, dim);
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(tr.Wrap(wrap)));
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(tr.Wrap(wrap)));
    if (dim == kTexDim3D)
        m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_R_OES, GLint(tr.Wrap(wrap)));
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(tr.MagFilter(filter)));
    GLenum minFilter;
    // GL treats a texture as incomplete if its minification filter uses mip levels that were not
    // supplied, so the mipmapped filters need hasMipMap to be true. Bilinear picks the nearest
    // level; trilinear blends two.
    if (hasMipMap)
        minFilter = filter == kTexFilterNearest    ? GL_NEAREST_MIPMAP_NEAREST
                    : filter == kTexFilterBilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                   : GL_LINEAR_MIPMAP_LINEAR;
    else
        minFilter = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    // A request for 16 on a device limited to 8 sets 8. A level of 0 or less leaves the texture's
    // current value untouched.
    if (m_Api.GetCaps().hasAnisoFilter && anisoLevel > 0)
        m_Api.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                              std::min(float(anisoLevel), m_Api.GetCaps().maxAnisoLevel));
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const GLESTexture* t = FindTexture(texture);
    if (t && name && m_Api.GetCaps().hasDebugLabel)
        m_Api.glObjectLabelKHR(GL_TEXTURE, t->name, -1, name);
}

// The pointer carries the GL name as a number, not an address, and must not be dereferenced. Name
// 5 comes back as the pointer value 5; an unknown ID gives null.
void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const GLESTexture* t = FindTexture(texture);
    return t ? reinterpret_cast<void*>(uintptr_t(t->name)) : nullptr;
}
