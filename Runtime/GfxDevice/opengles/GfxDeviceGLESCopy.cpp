// Copies between textures, read-back into images and grabs of the render target, and mip generation of
// render surfaces. Without an image copy call, copies go through a scratch framebuffer that reads the
// source level.
#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Texture copies, 3D ones aside, end in one region overload: the whole-texture form loops over
// mips and layers, and the single-level form passes on the rectangle of its level. That overload
// validates, applies pending render targets, then uses glCopyImageSubData or a framebuffer read.
// On the framebuffer path a successful BindCopySource must be followed by
// RestoreFramebufferAfterCopy, or later draws land in the scratch framebuffer. Grabs and mip
// generation also apply pending targets first, so that they work on the framebuffer the caller
// last asked for.
int LayerCount(const GLESTexture& t)
{
    // Cube arrays count layers (element * 6 + face) as their elements.
    return t.dim == kTexDimCUBE ? 6 : (t.dim == kTexDim2DArray || t.dim == kTexDimCubeArray) ? t.depth : 1;
}

// Rounds down and stops at 1: a side of 5 gives 2 at mip 1 and 1 at mip 2, and still 1 at mip 3,
// where the shift alone gives 0.
int LevelSide(int side, int mip)
{
    return std::max(side >> mip, 1);
}

// Formats glCopyTexSubImage can write from an RGBA framebuffer.
bool CopyableThroughFramebuffer(TextureFormat format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatRGB24 || format == kTexFormatRGB565;
}

// Returns 0 for a format that read-back cannot write; ReadbackImage refuses it before any sizes
// are computed from it.
size_t ImageBytesPerPixel(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatRGBA32:
        return 4;
    case kTexFormatRGB24:
        return 3;
    case kTexFormatAlpha8:
        return 1;
    default:
        return 0;
    }
}
} // namespace

// On success the scratch framebuffer stays bound, with the wanted level as its colour attachment.
// On 0 the caller has nothing to restore. For a cube, element is the face (0 to 5), for arrays the
// layer; the caller has already checked its range.
GLuint GfxDeviceGLES::BindCopySource(const GLESTexture& t, int element, int mip)
{
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    // ES 2.0 framebuffers attach level 0 only.
    if (t.dim == kTexDim3D || (mip != 0 && !IsGfxLevelES3(caps.level)))
        return 0;
    if (!m_CopyFramebuffer)
        m_Api.glGenFramebuffers(1, &m_CopyFramebuffer);
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, m_CopyFramebuffer);
    if (t.dim == kTexDim2DArray || t.dim == kTexDimCubeArray)
        m_Api.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.name, mip, element);
    else
        m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                     t.dim == kTexDimCUBE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + element)
                                                          : GL_TEXTURE_2D,
                                     t.name, mip);
    // Whether a format can be attached depends on the device, so GL is asked instead of a table.
    if (m_Api.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        RestoreFramebufferAfterCopy();
        return 0;
    }
    return m_CopyFramebuffer;
}

// Expects m_ActiveSetup to be what was in effect before the copy; the region overload of
// CopyTexture sees to that by applying pending targets before it binds the source.
void GfxDeviceGLES::RestoreFramebufferAfterCopy()
{
    // The scratch framebuffer keeps no texture attached: a deleted texture must not linger in it.
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, m_CopyFramebuffer);
    m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, GetFramebufferFor(m_ActiveSetup));
}

// Copies level by level, so a failure part way leaves dst with the levels and layers copied so
// far.
bool GfxDeviceGLES::CopyTexture(TextureID src, TextureID dst)
{
    const GLESTexture* s = FindTexture(src);
    const GLESTexture* d = FindTexture(dst);
    if (!s || !d || s->dim != d->dim || s->width != d->width || s->height != d->height ||
        s->depth != d->depth || s->format != d->format || s->mipCount != d->mipCount)
    {
        ErrorString("CopyTexture: the textures differ in size, format, dimension or mip count");
        return false;
    }
    const int mips = s->mipCount;
    const int layers = LayerCount(*s);
    for (int m = 0; m < mips; ++m)
    {
        // The depth of a volume shrinks with the mip, so one call moves a whole level: 32 slices
        // become 8 at mip 2. Array layers keep their number at each mip, hence the loop below.
        if (s->dim == kTexDim3D)
        {
            if (!m_Api.GetCaps().hasCopyImage)
                return false;
            m_Api.glCopyImageSubData(s->name, s->target, m, 0, 0, 0, d->name, d->target, m, 0, 0, 0,
                                     LevelSide(s->width, m), LevelSide(s->height, m), LevelSide(s->depth, m));
            continue;
        }
        for (int layer = 0; layer < layers; ++layer)
            if (!CopyTexture(src, layer, m, dst, layer, m))
                return false;
    }
    return true;
}

// The rectangle is the full source level placed at 0, 0, so the destination level may be larger
// but not smaller. The source mip is checked here because the rectangle is derived from it before
// the region overload runs its own checks.
bool GfxDeviceGLES::CopyTexture(TextureID src, int srcElement, int srcMip, TextureID dst, int dstElement,
                                int dstMip)
{
    const GLESTexture* s = FindTexture(src);
    if (!s || srcMip < 0 || srcMip >= s->mipCount)
    {
        ErrorString("CopyTexture: no such source texture or mip level");
        return false;
    }
    return CopyTexture(src, srcElement, srcMip, 0, 0, LevelSide(s->width, srcMip),
                       LevelSide(s->height, srcMip), dst, dstElement, dstMip, 0, 0);
}

bool GfxDeviceGLES::CopyTexture(TextureID src, int srcElement, int srcMip, int srcX, int srcY, int width,
                                int height, TextureID dst, int dstElement, int dstMip, int dstX, int dstY)
{
    const GLESTexture* s = FindTexture(src);
    const GLESTexture* d = FindTexture(dst);
    // Subtracting the extent from the side, not adding it to the offset, avoids overflow with
    // large values: mip 2 of a texture 64 wide is 16 wide, so a width of 8 allows x up to 8.
    auto inside = [](const GLESTexture& t, int element, int mip, int x, int y, int w, int h)
    {
        if (mip < 0 || mip >= t.mipCount || element < 0 || element >= LayerCount(t) || t.dim == kTexDim3D)
            return false;
        const int lw = LevelSide(t.width, mip), lh = LevelSide(t.height, mip);
        return x >= 0 && y >= 0 && w > 0 && h > 0 && x <= lw - w && y <= lh - h;
    };
    if (!s || !d || s->format != d->format || !inside(*s, srcElement, srcMip, srcX, srcY, width, height) ||
        !inside(*d, dstElement, dstMip, dstX, dstY, width, height))
    {
        ErrorString("CopyTexture: missing textures, different formats, or a region outside either texture");
        return false;
    }
    if (IsCompressedFormat(s->format))
    {
        // Whole blocks only, unless the region ends at the level's edge.
        const int b = GetCompressedBlockSide(s->format);
        // With blocks of 4 and a level side of 10, start 8 with size 2 passes because it ends at
        // 10, while start 4 with size 2 fails.
        auto endsOnBlock = [b](int start, int size, int side)
        { return size % b == 0 || start + size == side; };
        if ((srcX | srcY | dstX | dstY) % b != 0 || !endsOnBlock(srcX, width, LevelSide(s->width, srcMip)) ||
            !endsOnBlock(srcY, height, LevelSide(s->height, srcMip)) ||
            !endsOnBlock(dstX, width, LevelSide(d->width, dstMip)) ||
            !endsOnBlock(dstY, height, LevelSide(d->height, dstMip)))
        {
            ErrorString("CopyTexture: a compressed region must be whole blocks");
            return false;
        }
    }
    ApplyPendingRenderTargets();
    if (m_Api.GetCaps().hasCopyImage)
    {
        // The element goes in as z, which selects the cube face or array layer, and a depth of 1
        // copies just that one.
        m_Api.glCopyImageSubData(s->name, s->target, srcMip, srcX, srcY, srcElement, d->name, d->target,
                                 dstMip, dstX, dstY, dstElement, width, height, 1);
        return true;
    }
    if (!CopyableThroughFramebuffer(s->format) || BindCopySource(*s, srcElement, srcMip) == 0)
    {
        ErrorString("CopyTexture: this device cannot copy the texture's format or level");
        return false;
    }
    // The last texture unit serves as the scratch binding; max keeps the index at 0 should the
    // caps report no units.
    m_Api.BindTexture(std::max(m_Api.GetCaps().maxTextureUnits - 1, 0), d->name, d->dim);
    if (d->dim == kTexDim2DArray || d->dim == kTexDimCubeArray)
        m_Api.glCopyTexSubImage3D(d->target, dstMip, dstX, dstY, dstElement, srcX, srcY, width, height);
    else
        m_Api.glCopyTexSubImage2D(d->dim == kTexDimCUBE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + dstElement)
                                                        : GL_TEXTURE_2D,
                                  dstMip, dstX, dstY, srcX, srcY, width, height);
    RestoreFramebufferAfterCopy();
    return true;
}

// Captures into a temporary RGBA buffer and repacks it into the format of the image, so a failed
// capture leaves the image untouched.
bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                                  int destX, int destY)
{
    const size_t bpp = ImageBytesPerPixel(image.format);
    if (!image.data || bpp == 0 || width <= 0 || height <= 0 || destX < 0 || destY < 0 ||
        destX > image.width - width || destY > image.height - height ||
        image.rowBytes < size_t(image.width) * bpp)
    {
        ErrorString(
            "ReadbackImage: the rectangle does not fit the image, or the image format is not readable");
        return false;
    }
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    if (!CaptureScreenshot(left, bottom, width, height, rgba.data()))
        return false;
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* from = &rgba[size_t(row) * size_t(width) * 4];
        // Rows are rowBytes apart, which may be more than the packed width. With RGB24, destX 2,
        // destY 1 and rowBytes 64, row 0 starts at byte 64 + 6 = 70.
        uint8_t* to = image.data + size_t(destY + row) * image.rowBytes + size_t(destX) * bpp;
        for (int x = 0; x < width; ++x, from += 4, to += bpp)
        {
            // Alpha8 keeps the fourth byte of each pixel; the other formats take the first bpp
            // bytes, so RGB24 drops alpha.
            if (image.format == kTexFormatAlpha8)
                to[0] = from[3];
            else
                std::copy(from, from + bpp, to);
        }
    }
    return true;
}

// Copies to the lower left corner of level 0. A rectangle smaller than the texture leaves the rest
// of it as it was.
bool GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y,
                                          int width, int height)
{
    (void)depth; // the depth of the active target is not copied: OpenGL ES cannot read it back
    RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(color);
    if (!rs || !rs->colorSurface || !rs->texture)
    {
        ErrorString("GrabIntoRenderTexture: the destination is not a colour texture");
        return false;
    }
    ApplyPendingRenderTargets();
    // Copying into a texture that the bound framebuffer reads from is a feedback loop, with
    // undefined results in OpenGL ES.
    for (int i = 0; i < m_ActiveSetup.colorCount; ++i)
        if (m_ActiveSetup.color[i] == color)
        {
            ErrorString("GrabIntoRenderTexture: the destination is the active render target");
            return false;
        }
    const RenderSurfaceBase* target = m_ActiveSetup.color[0];
    // With no colour surface, or a back buffer surface, the rectangle is checked against the back
    // buffer size the device keeps.
    const int tw = target && !target->backBuffer ? target->width : m_BackBufferWidth;
    const int th = target && !target->backBuffer ? target->height : m_BackBufferHeight;
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > tw - width || y > th - height ||
        width > rs->width || height > rs->height)
    {
        ErrorString("GrabIntoRenderTexture: rectangle outside the render target or the texture");
        return false;
    }
    m_Api.BindTexture(std::max(m_Api.GetCaps().maxTextureUnits - 1, 0), rs->texture, kTexDim2D);
    m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    return true;
}

// Rebuilds the levels below level 0 from it, so anything drawn into those levels before is
// overwritten.
bool GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(surface);
    if (!rs || !rs->texture || !(rs->flags & kSurfaceMipmaps))
    {
        ErrorString("GenerateRenderSurfaceMips: the surface has no mip chain");
        return false;
    }
    // What was drawn into it must land before its levels are made from it.
    ApplyPendingRenderTargets();
    m_Api.BindTexture(std::max(m_Api.GetCaps().maxTextureUnits - 1, 0), rs->texture, kTexDim2D);
    m_Api.glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}
