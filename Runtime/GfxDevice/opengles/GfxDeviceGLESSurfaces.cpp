// Render surfaces and framebuffer objects. A render-target change is only recorded; it is applied
// before the next draw, clear or read-back.
#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

// Creates the GL textures and renderbuffers behind render surfaces and gathers them into
// framebuffers on demand. SetRenderTargetsImpl stores a pending setup; ApplyPendingRenderTargets
// makes it active, gets its framebuffer from GetFramebufferFor, performs the requested discards
// and resets the viewport. Framebuffers are cached in m_Framebuffers under the GL names they
// attach, so DestroyRenderSurfacePlatform must drop the entries using a surface before its names
// are freed. ResolveColorSurface uses the same cache to copy a multisampled surface into another
// one.
RenderSurfaceBase* GfxDeviceGLES::AllocRenderSurface(bool color)
{
    RenderSurfaceGLES* rs = new RenderSurfaceGLES();
    rs->colorSurface = color;
    rs->samples = 1;
    return rs;
}

// Makes either a multisampled renderbuffer or a single-sampled texture, never both. Size and mip
// checks come before any GL name is generated, so a false result leaves nothing to free.
bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(surface);
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    if (rs->width <= 0 || rs->height <= 0 || rs->width > caps.maxTextureSize ||
        rs->height > caps.maxTextureSize || rs->dim != kTexDim2D)
        return false;
    const bool es3 = IsGfxLevelES3(caps.level);
    // A multisampled surface has no texture to sample; its pixels reach one through
    // ResolveColorSurface. The count is capped by the device: 8 samples asked of a device with 4
    // gives 4.
    if (rs->samples > 1 && caps.hasMultisample)
    {
        m_Api.glGenRenderbuffers(1, &rs->renderbuffer);
        m_Api.glBindRenderbuffer(GL_RENDERBUFFER, rs->renderbuffer);
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, std::min(rs->samples, caps.maxSamples),
                                               GL_RGBA8, rs->width, rs->height);
        return true;
    }
    // Records that there is no multisampling, so ResolveColorSurface returns early for this
    // surface.
    rs->samples = 1;
    const bool mips = (rs->flags & kSurfaceMipmaps) != 0;
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296.
    const bool pow2 = (rs->width & (rs->width - 1)) == 0 && (rs->height & (rs->height - 1)) == 0;
    if (mips && !pow2 && !caps.hasNPOT)
        return false; // ES 2.0 makes mip chains of power-of-two sizes only
    m_Api.glGenTextures(1, &rs->texture);
    // The last unit is used for set-up, which leaves the bindings of the lower units alone; max
    // keeps the index from going negative.
    m_Api.BindTexture(std::max(caps.maxTextureUnits - 1, 0), rs->texture, kTexDim2D);
    // Immutable storage where the context has it: only such textures can be random-write targets.
    const bool immutable = es3 && caps.hasTextureStorage;
    // Immutable storage fixes the number of levels at creation, so the whole chain must be counted
    // now.
    const int levels = mips ? CalculateMaxMipCount(rs->width, rs->height) : 1;
    if (immutable)
        m_Api.glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, rs->width, rs->height);
    else
        m_Api.glTexImage2D(GL_TEXTURE_2D, 0, es3 ? GL_RGBA8 : GL_RGBA, rs->width, rs->height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps; without this a single-level texture would be
    // incomplete and sample as black.
    m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Core ES 2.0 samples sizes that are not powers of two only with clamped edges.
    m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The levels below 0 exist from the start (empty), so the texture is complete while drawn into.
    if (mips)
        m_Api.glGenerateMipmap(GL_TEXTURE_2D);
    if (rs->textureID.IsValid())
    {
        // The render texture is sampled through its engine id.
        GLESTexture t;
        t.name = rs->texture;
        t.format = kTexFormatRGBA32;
        t.width = rs->width;
        t.height = rs->height;
        t.mipCount = levels;
        // A format of 0 makes SetRandomWriteTargetTexture refuse the texture, as mutable storage
        // cannot be bound as an image.
        t.storageFormat = immutable ? GL_RGBA8 : 0;
        t.bytes = ComputeMipChainSize(kTexFormatRGBA32, rs->width, rs->height, t.mipCount);
        // The surface keeps ownership of the name, and DestroyRenderSurfacePlatform deletes it.
        t.owned = false;
        m_Textures[rs->textureID.m_ID] = t;
        // Raised here and on destruction, the two places where the id's entry changes in this
        // code.
        ++m_TextureEpoch;
    }
    return true;
}

// Uses one packed depth and stencil renderbuffer where it can. Otherwise depth has 16 bits, and a
// 24-bit request also gets a separate stencil renderbuffer. GetFramebufferFor tells the cases
// apart by whether stencilRenderbuffer is 0.
bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(surface);
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    // Success without any GL name: GetFramebufferFor then attaches no depth.
    if (rs->depthFormat == kDepthFormatNone)
        return true;
    if (rs->width <= 0 || rs->height <= 0 || rs->width > caps.maxTextureSize ||
        rs->height > caps.maxTextureSize)
        return false;
    const bool packed = caps.hasPackedDepthStencil && rs->depthFormat == kDepthFormat24;
    const GLenum format = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16;
    m_Api.glGenRenderbuffers(1, &rs->renderbuffer);
    m_Api.glBindRenderbuffer(GL_RENDERBUFFER, rs->renderbuffer);
    if (rs->samples > 1 && caps.hasMultisample)
        m_Api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, std::min(rs->samples, caps.maxSamples),
                                               format, rs->width, rs->height);
    else
    {
        // Records the real count when multisampling was not asked for or is not available.
        rs->samples = 1;
        m_Api.glRenderbufferStorage(GL_RENDERBUFFER, format, rs->width, rs->height);
    }
    if (!packed && rs->depthFormat == kDepthFormat24)
    {
        m_Api.glGenRenderbuffers(1, &rs->stencilRenderbuffer);
        m_Api.glBindRenderbuffer(GL_RENDERBUFFER, rs->stencilRenderbuffer);
        m_Api.glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, rs->width, rs->height);
    }
    return true;
}

// Cached framebuffers go first, then the references in setups and the texture table, and the GL
// names last. GL reuses freed names, so a cache entry left behind could later match a new surface
// that got the same number.
void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(surface);
    const GLuint names[3] = {rs->texture, rs->renderbuffer, rs->stencilRenderbuffer};
    // Every framebuffer that attaches one of its names goes with it.
    for (auto fb = m_Framebuffers.begin(); fb != m_Framebuffers.end();)
    {
        bool uses = false;
        // Zeros are skipped because keys hold 0 for an empty attachment, which would otherwise
        // match almost any framebuffer.
        for (GLuint n : names)
            uses |= n != 0 && std::find(fb->first.begin(), fb->first.end(), n) != fb->first.end();
        if (uses)
        {
            // Deleting the bound framebuffer makes GL fall back to 0 by itself; binding 0 through
            // m_Api first keeps its record in step.
            if (m_Api.GetDrawFramebuffer() == fb->second)
                m_Api.BindFramebuffer(GL_FRAMEBUFFER, 0);
            m_Api.glDeleteFramebuffers(1, &fb->second);
            fb = m_Framebuffers.erase(fb);
        }
        else
            ++fb;
    }
    // Setups hold plain surface pointers. A match in a colour slot of either one resets both and
    // cancels the pending change, so a new target has to be set afterwards.
    for (int i = 0; i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
        if (m_ActiveSetup.color[i] == surface || m_PendingSetup.color[i] == surface)
        {
            m_ActiveSetup = GfxRenderTargetSetup();
            m_PendingSetup = GfxRenderTargetSetup();
            m_RenderTargetsPending = false;
        }
    if (rs->textureID.IsValid())
    {
        auto it = m_Textures.find(rs->textureID.m_ID);
        // The entry is removed only while it still refers to this surface's texture; the id may
        // have been given another one since.
        if (it != m_Textures.end() && it->second.name == rs->texture)
            m_Textures.erase(it);
        ++m_TextureEpoch;
    }
    if (rs->texture)
    {
        m_Api.ForgetTexture(rs->texture);
        m_Api.glDeleteTextures(1, &rs->texture);
    }
    if (rs->renderbuffer)
        m_Api.glDeleteRenderbuffers(1, &rs->renderbuffer);
    if (rs->stencilRenderbuffer)
        m_Api.glDeleteRenderbuffers(1, &rs->stencilRenderbuffer);
    // Zeroed names make a second call delete nothing, and let ResolveColorSurface report the
    // surface as empty.
    rs->texture = rs->renderbuffer = rs->stencilRenderbuffer = 0;
}

// Makes no GL call. When targets are set several times before a draw, the last setup wins and the
// others cost nothing.
void GfxDeviceGLES::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    GfxRenderTargetSetup s = setup;
    // No first colour target means the back buffer.
    if (s.colorCount <= 0 || !s.color[0])
    {
        s.color[0] = m_BackBufferColor;
        s.colorCount = 1;
    }
    // The back buffer brings its own depth surface, so that a discard asked of that depth is found
    // on apply. An off-screen target without depth stays without it.
    if (s.color[0] && s.color[0]->backBuffer && !s.depth)
        s.depth = m_BackBufferDepth;
    m_PendingSetup = s;
    m_RenderTargetsPending = true;
}

// Returns 0 for the back buffer, else a cached or newly built framebuffer. A cache hit binds
// nothing, while a new framebuffer is left bound for both reading and drawing, so callers must
// bind what they need afterwards.
GLuint GfxDeviceGLES::GetFramebufferFor(const GfxRenderTargetSetup& setup)
{
    if (setup.color[0] && setup.color[0]->backBuffer)
        return 0;
    // Two names for each colour slot, then depth and stencil. Colour texture 5 with depth
    // renderbuffer 7 gives {5, 0, 7, 0}. A null slot still adds two zeros, so the position of a
    // target is part of the key.
    std::vector<GLuint> key;
    for (int i = 0; i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
    {
        const RenderSurfaceGLES* c = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        key.push_back(c ? c->texture : 0);
        key.push_back(c ? c->renderbuffer : 0);
    }
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(setup.depth);
    key.push_back(d && !d->backBuffer ? d->renderbuffer : 0);
    key.push_back(d && !d->backBuffer ? d->stencilRenderbuffer : 0);
    auto it = m_Framebuffers.find(key);
    if (it != m_Framebuffers.end())
        return it->second;

    GLuint fbo = 0;
    m_Api.glGenFramebuffers(1, &fbo);
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    std::vector<GLenum> drawBuffers;
    const int maxTargets = m_Api.GetCaps().hasDrawBuffers ? m_Api.GetCaps().maxRenderTargets : 1;
    for (int i = 0; i < setup.colorCount && i < maxTargets; ++i)
    {
        const RenderSurfaceGLES* c = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        if (!c)
            continue;
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        if (c->texture)
            m_Api.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, c->texture, 0);
        else
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, c->renderbuffer);
        drawBuffers.push_back(attachment);
    }
    if (d && !d->backBuffer && d->renderbuffer)
    {
        // A 24-bit surface without a stencil renderbuffer of its own can only be the packed kind
        // made by CreateDepthRenderSurfacePlatform.
        const bool packed = d->stencilRenderbuffer == 0 && d->depthFormat == kDepthFormat24;
        if (packed && IsGfxLevelES3(m_Api.GetCaps().level))
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                            d->renderbuffer);
        else
        {
            m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                            d->renderbuffer);
            // ES 2.0 has no combined attachment point, so the packed renderbuffer is attached to
            // both depth and stencil.
            const GLuint stencil = packed ? d->renderbuffer : d->stencilRenderbuffer;
            if (stencil)
                m_Api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                stencil);
        }
    }
    // A new framebuffer draws to colour attachment 0 alone until it is given a list; the list is
    // stored in the framebuffer, so setting it once is enough.
    if (drawBuffers.size() > 1 && m_Api.glDrawBuffers)
        m_Api.glDrawBuffers(GLsizei(drawBuffers.size()), drawBuffers.data());
    // An incomplete framebuffer is logged but still cached, so the message appears once for a set
    // of names rather than on every apply.
    const GLenum status = m_Api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        printf_console("OPENGL: framebuffer incomplete (0x%x)\n", status);
    m_Framebuffers.emplace(std::move(key), fbo);
    return fbo;
}

void GfxDeviceGLES::ApplyPendingRenderTargets()
{
    if (!m_RenderTargetsPending)
        return;
    m_RenderTargetsPending = false;
    m_ActiveSetup = m_PendingSetup;
    const GLuint fbo = GetFramebufferFor(m_ActiveSetup);
    // Bound here even if just built, since a framebuffer found in the cache has not been bound by
    // the lookup.
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Attachments whose contents are not needed are discarded so that tiled GPUs need not load them.
    std::vector<GLenum> discard;
    for (int i = 0; i < m_ActiveSetup.colorCount; ++i)
        if (RenderSurfaceGLES* c = static_cast<RenderSurfaceGLES*>(m_ActiveSetup.color[i]);
            c && c->discardNextLoad)
        {
            // GL names the parts of the default framebuffer differently from the attachments of a
            // framebuffer object.
            discard.push_back(fbo == 0 ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i));
            // The request holds for one apply; later ones load the contents again.
            c->discardNextLoad = false;
        }
    if (RenderSurfaceGLES* d = static_cast<RenderSurfaceGLES*>(m_ActiveSetup.depth); d && d->discardNextLoad)
    {
        discard.push_back(fbo == 0 ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT));
        discard.push_back(fbo == 0 ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT));
        d->discardNextLoad = false;
    }
    // Where the device has neither call, the requests are still used up and the old contents
    // simply stay.
    if (!discard.empty())
    {
        if (m_Api.GetCaps().hasInvalidateFramebuffer)
            m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, GLsizei(discard.size()), discard.data());
        else if (m_Api.GetCaps().hasDiscardFramebuffer)
            m_Api.glDiscardFramebufferEXT(GL_FRAMEBUFFER, GLsizei(discard.size()), discard.data());
    }
    // The viewport is reset to the whole first colour target, so a viewport set before the change
    // was applied does not survive it.
    const RenderSurfaceBase* c = m_ActiveSetup.color[0];
    const int w = c && !c->backBuffer ? c->width : m_BackBufferWidth;
    const int h = c && !c->backBuffer ? c->height : m_BackBufferHeight;
    SetViewport(RectInt(0, 0, w, h));
}

// Sets a flag and no more. It takes effect when a setup containing the surface is next applied, so
// a surface that is already active keeps its contents until then.
void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(surface))
        rs->discardNextLoad = true;
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(src);
    RenderSurfaceGLES* d = static_cast<RenderSurfaceGLES*>(dst);
    if (!s || !d || !s->colorSurface || !d->colorSurface)
    {
        ErrorString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if ((!s->texture && !s->renderbuffer) || (!d->texture && !d->renderbuffer))
    {
        ErrorString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // A single-sampled source has nothing to resolve, and dst is left untouched.
    if (!m_Api.GetCaps().hasMultisample || s->samples <= 1)
        return;
    // Applied first so that m_ActiveSetup is the current target when it is bound again at the end.
    ApplyPendingRenderTargets();
    GfxRenderTargetSetup from;
    from.color[0] = s;
    from.colorCount = 1;
    GfxRenderTargetSetup to;
    to.color[0] = d;
    to.colorCount = 1;
    // Both lookups come before either bind: building a framebuffer binds it for reading and
    // drawing at once, and would replace a read binding already made.
    const GLuint readFbo = GetFramebufferFor(from);
    const GLuint drawFbo = GetFramebufferFor(to);
    m_Api.BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    m_Api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    // ES accepts a multisampled source only when both rectangles are the same, so src and dst must
    // have equal sizes.
    m_Api.glBlitFramebuffer(0, 0, s->width, s->height, 0, 0, d->width, d->height, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    // The samples are already copied, so a tiled GPU need not write them out; src has undefined
    // contents from here on.
    m_Api.glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 1, &attachment);
    // Back to the active target.
    m_Api.BindFramebuffer(GL_FRAMEBUFFER, GetFramebufferFor(m_ActiveSetup));
}

void* GfxDeviceGLES::GetNativeRenderSurfacePointer(RenderSurfaceBase* surface)
{
    // The texture where the surface is one, else its renderbuffer; the back buffer has neither.
    const RenderSurfaceGLES* rs = static_cast<const RenderSurfaceGLES*>(surface);
    if (!rs || rs->backBuffer)
        return nullptr;
    // The pointer carries a GL name as a number, not an address, and must not be dereferenced.
    return reinterpret_cast<void*>(uintptr_t(rs->texture ? rs->texture : rs->renderbuffer));
}
