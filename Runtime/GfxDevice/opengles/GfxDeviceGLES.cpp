// Initialisation, state objects, frames and read-back of the OpenGL ES device.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

// Makes no GL call, as there may be no context yet; the device is usable only after Init has
// returned true.
GfxDeviceGLES::GfxDeviceGLES()
{
    // A starting value: Init replaces it once the level of the context is known.
    m_Renderer = kGfxRendererOpenGLES20;
}

// Deletes the GL objects while the context still exists and destroys the context last. The GL part
// is skipped when Init did not get as far as a loaded function table, but a context that Init
// created is destroyed even then.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialized)
    {
        ReleaseBaseResources();
        ReleaseComputeAndQueries();
        for (auto& entry : m_Framebuffers)
            m_Api.glDeleteFramebuffers(1, &entry.second);
        m_Framebuffers.clear();
        // Only textures marked as owned are deleted; the other names are merely dropped from the
        // map and the GL objects behind them live on.
        for (auto& entry : m_Textures)
            if (entry.second.owned)
                m_Api.glDeleteTextures(1, &entry.second.name);
        m_Textures.clear();
        GetBufferManagerGLES().Clear();
        // The buffer manager outlives this device and holds a pointer to its m_Api member, so the
        // pointer has to be taken back before the device is gone.
        GetBufferManagerGLES().SetApi(nullptr);
        // The function pointer is tested as well as the name, because vertex array objects are not
        // part of core ES 2.0 and the entry may be empty there.
        if (m_Api.GetDefaultVertexArray() && m_Api.glDeleteVertexArrays)
        {
            GLuint vao = m_Api.GetDefaultVertexArray();
            m_Api.glDeleteVertexArrays(1, &vao);
        }
    }
    if (m_OwnsContext)
        ContextGLES::Destroy();
}

// Brings the device up in a fixed order: context, function table, buffer manager, back buffer,
// capabilities, default states. When it returns false the object is only fit to be deleted, and
// the destructor undoes the steps already done.
bool GfxDeviceGLES::Init(GfxDeviceLevelGL level, const GfxDeviceGLESOptions& options)
{
    // With createContext off, the host must already have made its own context current on this
    // thread, since the GL calls below go straight to it. That context is not destroyed with the
    // device.
    if (options.createContext)
    {
        if (!ContextGLES::Create(options.context))
        {
            // Without a context every later call would run against nothing: creation fails here.
            ErrorString("GfxDeviceGLES: could not create the OpenGL ES context (video mode failed)");
            return false;
        }
        m_OwnsContext = true;
    }
    if (!m_Api.Init(level, options.noExtensions, options.forceClamped))
        return false;
    // Read back from the capabilities instead of taken from the argument, so that the level and
    // the renderer derived from it agree with what the function table settled on.
    m_Level = m_Api.GetCaps().level;
    m_Renderer = m_Level == kGfxLevelES2   ? kGfxRendererOpenGLES20
                 : IsGfxLevelCore(m_Level) ? kGfxRendererOpenGLCore
                                           : kGfxRendererOpenGLES3x;
    GetBufferManagerGLES().Clear();
    GetBufferManagerGLES().SetApi(&m_Api);
    // From here on the destructor also releases GL objects, which it can do only with the table
    // loaded.
    m_Initialized = true;

    // GL sets the viewport to the window size when a context is first made current, which gives
    // the size of a context that came from the host. Elements 2 and 3 are width and height. For a
    // context created here the size comes from ContextGLES instead.
    GLint viewport[4] = {0, 0, 0, 0};
    m_Api.glGetIntegerv(GL_VIEWPORT, viewport);
    m_BackBufferWidth = options.createContext ? ContextGLES::GetWidth() : viewport[2];
    m_BackBufferHeight = options.createContext ? ContextGLES::GetHeight() : viewport[3];

    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    printf_console("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    printf_console(
        "OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
        IsGfxLevelES(m_Level) ? " ES " : " ", caps.majorVersion, caps.minorVersion,
        GetGfxDeviceLevelName(m_Level, options.forceClamped),
        int(reinterpret_cast<uintptr_t>(ContextGLES::GetContextHandle())));

    RenderSurfaceBase color;
    color.width = m_BackBufferWidth;
    color.height = m_BackBufferHeight;
    RenderSurfaceBase depth;
    depth.width = m_BackBufferWidth;
    depth.height = m_BackBufferHeight;
    depth.depthFormat = kDepthFormat24;
    SetBackBufferColorDepthSurface(&color, &depth);
    m_Stats.SetScreenParams(m_BackBufferWidth, m_BackBufferHeight, 4, 4, 4, options.context.antiAliasing);

    FillDeviceCaps();
    // Has to come after the steps above: the default states need the translation tables of m_Api,
    // and the viewport needs the back buffer size.
    InitCommonState();
    return true;
}

// Creates the states that stand in when a Set function is given null, then puts the tracked state
// and the viewport back to their starting point.
void GfxDeviceGLES::InitCommonState()
{
    GfxDepthState depth;
    depth.depthWrite = 0;
    // The default depth state neither tests nor writes.
    depth.depthFunc = kFuncDisabled;
    m_DefaultDepth = static_cast<const DeviceDepthStateGLES*>(CreateDepthState(depth));
    m_DefaultBlend = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(GfxBlendState()));
    m_DefaultStencil = static_cast<const DeviceStencilStateGLES*>(CreateStencilState(GfxStencilState()));
    m_DefaultRaster = static_cast<const DeviceRasterStateGLES*>(CreateRasterState(GfxRasterState()));
    // Follows the creation of the defaults and clears the current state pointers, so nothing
    // counts as bound and the first Set calls really reach GL.
    InvalidateState();
    // Minus one means that no reference has been set yet; Clear passes 0 in its place.
    m_StencilRef = -1;
    m_InsideFrame = false;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    // Records the back buffer as the active target without binding anything; BeginFrame does the
    // binding.
    m_ActiveSetup = GfxRenderTargetSetup();
    m_ActiveSetup.color[0] = m_BackBufferColor;
    m_ActiveSetup.depth = m_BackBufferDepth;
    m_ActiveSetup.colorCount = 1;
    SetViewport(RectInt(0, 0, m_BackBufferWidth, m_BackBufferHeight));
}

// Forgets what is believed to be bound, for use when GL state may have changed behind the device.
// Blend, depth, stencil, raster and program are only dropped, so the caller must set them again
// before drawing. Winding, sRGB writing and the viewport are sent again here from the stored
// values.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_Api.Invalidate();
    m_CurrentBlend = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    // With no current raster state, SetRasterState has no old values to compare with and issues
    // the polygon offset again even if it is unchanged.
    m_CurrentRaster = nullptr;
    m_RequestedRaster = nullptr;
    m_Program = nullptr;
    // All three matrices are marked dirty, because no program can be assumed to hold their values
    // any more.
    m_InstanceMatricesDirty = kWorldViewProjDirtyWorld | kWorldViewProjDirtyView | kWorldViewProjDirtyProj;
    m_TransformVersion += 1;
    SetBackfaceMode(m_Backface);
    SetSRGBWrite(m_SRGBWrite);
    // A width of zero means that no usable viewport has been set yet, so there is nothing to send
    // again.
    if (m_Viewport.width > 0)
        m_Api.SetViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    // Stored even when the context has no control over it, so that InvalidateState can apply the
    // last request again.
    m_SRGBWrite = enable;
    // Without write control, sRGB targets always convert and linear ones never do.
    if (!m_Api.GetCaps().hasSRGBWriteControl)
        return;
    if (enable)
        m_Api.Enable(gl::kFramebufferSRGB);
    else
        m_Api.Disable(gl::kFramebufferSRGB);
}

// Returns the one object that stands for this description, creating it on first use. Equal
// descriptions give the same pointer, so states can be compared by address. The map owns the
// object and callers must not delete it; the address holds while the map grows, since the map
// stores only a pointer to it.
const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    auto it = m_BlendStates.find(state);
    if (it != m_BlendStates.end())
        return it->second.get();
    std::unique_ptr<DeviceBlendStateGLES> s(new DeviceBlendStateGLES());
    s->sourceState = state;
    const TranslateGLES& t = m_Api.GetTranslate();
    bool enabled = false;
    // All slots are filled even when the targets share one setting: without kSeparateMRTBlend,
    // index 0 is read each time.
    for (int i = 0; i < GfxBlendState::kMaxTargets; ++i)
    {
        const GfxBlendTarget& rt =
            state.renderTarget[(state.flags & GfxBlendState::kSeparateMRTBlend) ? i : 0];
        s->srcRGB[i] = t.BlendFactor(rt.srcBlend);
        s->dstRGB[i] = t.BlendFactor(rt.dstBlend);
        s->srcAlpha[i] = t.BlendFactor(rt.srcBlendAlpha);
        s->dstAlpha[i] = t.BlendFactor(rt.dstBlendAlpha);
        s->opRGB[i] = t.BlendEquation(rt.blendOp);
        s->opAlpha[i] = t.BlendEquation(rt.blendOpAlpha);
        // An advanced equation blends colour and alpha together: the alpha operation is not used.
        if (rt.blendOp >= kBlendOpFirstAdvanced && rt.blendOp < kBlendOpCount)
            s->opAlpha[i] = s->opRGB[i];
        // Source one, destination zero and add give source * 1 + destination * 0, the plain
        // source, so blending can stay off. One target with anything else, such as source alpha
        // and one minus source alpha, turns the flag on for the whole state.
        enabled |=
            !(rt.srcBlend == kBlendOne && rt.dstBlend == kBlendZero && rt.srcBlendAlpha == kBlendOne &&
              rt.dstBlendAlpha == kBlendZero && rt.blendOp == kBlendOpAdd && rt.blendOpAlpha == kBlendOpAdd);
    }
    s->blendingEnabled = enabled;
    // Taken before the move, which leaves s empty.
    DeviceBlendStateGLES* raw = s.get();
    m_BlendStates.emplace(state, std::move(s));
    return raw;
}

// Cached by description in the same way as blend states; only the compare function needs
// translating, and the write flag is read from sourceState.
const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    auto it = m_DepthStates.find(state);
    if (it != m_DepthStates.end())
        return it->second.get();
    std::unique_ptr<DeviceDepthStateGLES> s(new DeviceDepthStateGLES());
    s->sourceState = state;
    s->depthFunc = m_Api.GetTranslate().Func(state.depthFunc);
    DeviceDepthStateGLES* raw = s.get();
    m_DepthStates.emplace(state, std::move(s));
    return raw;
}

// Cached like the other states. The reference value is not part of the object: it is given to
// SetStencilState, so one object serves for any number of references.
const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    auto it = m_StencilStates.find(state);
    if (it != m_StencilStates.end())
        return it->second.get();
    std::unique_ptr<DeviceStencilStateGLES> s(new DeviceStencilStateGLES());
    s->sourceState = state;
    const TranslateGLES& t = m_Api.GetTranslate();
    s->funcFront = t.Func(state.stencilFuncFront);
    s->passFront = t.StencilOperation(state.stencilPassOpFront);
    s->failFront = t.StencilOperation(state.stencilFailOpFront);
    s->zfailFront = t.StencilOperation(state.stencilZFailOpFront);
    s->funcBack = t.Func(state.stencilFuncBack);
    s->passBack = t.StencilOperation(state.stencilPassOpBack);
    s->failBack = t.StencilOperation(state.stencilFailOpBack);
    s->zfailBack = t.StencilOperation(state.stencilZFailOpBack);
    DeviceStencilStateGLES* raw = s.get();
    m_StencilStates.emplace(state, std::move(s));
    return raw;
}

// The cache also receives the variants that SetRasterState derives for a global bias or a forced
// cull mode, one entry for each distinct result.
const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    auto it = m_RasterStates.find(state);
    if (it != m_RasterStates.end())
        return it->second.get();
    std::unique_ptr<DeviceRasterStateGLES> s(new DeviceRasterStateGLES());
    s->sourceState = state;
    DeviceRasterStateGLES* raw = s.get();
    m_RasterStates.emplace(state, std::move(s));
    return raw;
}

// Null selects the default state, so m_CurrentBlend is never null after this call. Clear relies on
// that pointer to put the caller's state back.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    const DeviceBlendStateGLES* s = state ? static_cast<const DeviceBlendStateGLES*>(state) : m_DefaultBlend;
    m_CurrentBlend = s;
    m_Api.BindBlendState(s);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* s = state ? static_cast<const DeviceDepthStateGLES*>(state) : m_DefaultDepth;
    m_CurrentDepth = s;
    m_Api.BindDepthState(s);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* s =
        state ? static_cast<const DeviceStencilStateGLES*>(state) : m_DefaultStencil;
    m_CurrentStencil = s;
    m_StencilRef = stencilRef;
    m_Api.BindStencilState(s, stencilRef);
}

// Works with two states: m_RequestedRaster is what the caller asked for, m_CurrentRaster is that
// state with the global bias and the forced cull mode applied. Keeping the request apart lets
// SetForceCullMode derive again from the original instead of stacking one override on another.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterStateGLES* s =
        state ? static_cast<const DeviceRasterStateGLES*>(state) : m_DefaultRaster;
    // The same request under the same bias and forced mode gives the same object: nothing to do.
    if (s == m_RequestedRaster && m_CurrentRaster && m_Api.IsCaching() && m_RasterBias == m_GlobalDepthBias &&
        m_RasterSlopeBias == m_GlobalSlopeDepthBias && m_RasterForcedCull == m_ForceCullMode)
        return;
    m_RequestedRaster = s;
    // The inputs of the derivation are remembered with the request, because the same pointer gives
    // a different result once one of them changes.
    m_RasterBias = m_GlobalDepthBias;
    m_RasterSlopeBias = m_GlobalSlopeDepthBias;
    m_RasterForcedCull = m_ForceCullMode;
    GfxRasterState desc = s->sourceState;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        // The constant bias is an integer, so the sum is cut towards zero, while the slope bias
        // stays a float. A state with bias 2 and slope 1 under a global 1.5 and 0.5 gives int(3.5)
        // = 3 and 1.5, sent below as glPolygonOffset(1.5, 3).
        desc.depthBias = int32_t(float(desc.depthBias) + m_GlobalDepthBias);
        desc.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
    }
    if (m_ForceCullMode != kCullUnknown)
        desc.cullMode = m_ForceCullMode;
    // Going through the cache gives equal results the same address, so the test below also catches
    // two different requests that end up as the same state.
    s = static_cast<const DeviceRasterStateGLES*>(CreateRasterState(desc));
    if (s == m_CurrentRaster && m_Api.IsCaching())
        return;
    const GfxRasterState* old = m_CurrentRaster ? &m_CurrentRaster->sourceState : nullptr;
    m_Api.SetCullMode(CullMode(s->sourceState.cullMode));
    if (!old || old->depthBias != s->sourceState.depthBias ||
        old->slopeScaledDepthBias != s->sourceState.slopeScaledDepthBias)
    {
        // GL takes the slope factor first and the constant units second. The offset is enabled
        // only if one of them is not zero.
        m_Api.glPolygonOffset(s->sourceState.slopeScaledDepthBias, float(s->sourceState.depthBias));
        if (s->sourceState.depthBias != 0 || s->sourceState.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(gl::kPolygonOffsetFill);
        else
            m_Api.Disable(gl::kPolygonOffsetFill);
    }
    m_CurrentRaster = s;
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable;
    // Passes the stored transform flag through again, so that the winding is worked out from both
    // flags.
    SetBackfaceMode(m_Backface);
}

// The two flips cancel each other: with both flags false or both true the front face stays
// clockwise, and with just one of them true it becomes counter-clockwise.
void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    m_Backface = backface;
    // Front faces are clockwise; a mirrored transform or the user's backface mode flips the winding.
    m_Api.SetFrontFace(!(backface != m_UserBackface));
}

// Before the first SetRasterState, or after InvalidateState, there is no request to derive from;
// the mode is then only stored and takes effect with the next SetRasterState.
void GfxDeviceGLES::SetForceCullMode(CullMode mode)
{
    m_ForceCullMode = mode;
    // Re-derived from the state the caller set; the forced mode is applied on top of it.
    if (const DeviceRasterStateGLES* requested = m_RequestedRaster)
    {
        // Cleared so that the early return in SetRasterState cannot match; the local copy keeps
        // the state to apply.
        m_RequestedRaster = nullptr;
        SetRasterState(requested);
    }
}

void GfxDeviceGLES::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    m_Api.SetPolygonMode(wire);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_Api.SetViewport(rect.x, rect.y, rect.width, rect.height);
}

// Turns the scissor test on as well, and it stays on until DisableScissor is called.
void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_Api.Enable(gl::kScissorTest);
    m_Api.SetScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::DisableScissor()
{
    m_Api.Disable(gl::kScissorTest);
}

// GL clears obey the colour, depth and stencil write masks, so each buffer to be cleared first
// gets a variant of the current state with its mask fully open. These variants are bound directly
// on m_Api, which leaves the m_Current pointers on the caller's states for restoring them at the
// end.
void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // A target change may still be waiting; without this the clear would hit the target bound
    // before it.
    ApplyPendingRenderTargets();
    const DeviceBlendStateGLES* blend = m_CurrentBlend;
    const DeviceDepthStateGLES* depthState = m_CurrentDepth;
    const DeviceStencilStateGLES* stencilState = m_CurrentStencil;
    GLbitfield bits = 0;
    if (clearFlags & kGfxClearColor)
    {
        // Clears write every channel whatever the pass's mask is.
        GfxBlendState all = blend ? blend->sourceState : GfxBlendState();
        for (GfxBlendTarget& t : all.renderTarget)
            t.renderTargetWriteMask = kColorWriteAll;
        // The variant comes from the cache, so repeated clears under the same state create it only
        // once.
        m_Api.BindBlendState(static_cast<const DeviceBlendStateGLES*>(CreateBlendState(all)));
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // With no depth state set, the variant starts from a default description.
        GfxDepthState d = depthState ? depthState->sourceState : GfxDepthState();
        d.depthWrite = 1;
        m_Api.BindDepthState(static_cast<const DeviceDepthStateGLES*>(CreateDepthState(d)));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        GfxStencilState s = stencilState ? stencilState->sourceState : GfxStencilState();
        // Opens all eight stencil bits; with a narrower mask the masked bits would keep their old
        // values.
        s.writeMask = 255;
        m_Api.BindStencilState(static_cast<const DeviceStencilStateGLES*>(CreateStencilState(s)),
                               m_StencilRef < 0 ? 0 : m_StencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api.Clear(bits, color.GetPtr(), depth, stencil);
    // The caller's state stays in force after the clear.
    if (blend && (clearFlags & kGfxClearColor))
        m_Api.BindBlendState(blend);
    if (depthState && (clearFlags & kGfxClearDepth))
        m_Api.BindDepthState(depthState);
    if (stencilState && (clearFlags & kGfxClearStencil))
        m_Api.BindStencilState(stencilState, m_StencilRef);
}

// Starts the frame on the back buffer. Both surfaces are marked so that their old contents need
// not be loaded, and this is done before they are made the target, so the marks are in place when
// they are bound.
void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    if (RenderSurfaceGLES* c = static_cast<RenderSurfaceGLES*>(m_BackBufferColor))
        c->discardNextLoad = true;
    if (RenderSurfaceGLES* d = static_cast<RenderSurfaceGLES*>(m_BackBufferDepth))
        d->discardNextLoad = true;
    GfxRenderTargetSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    // Calls the implementation directly, so the back buffer does not have to wait for
    // ApplyPendingRenderTargets.
    SetRenderTargetsImpl(setup);
}

void GfxDeviceGLES::EndFrame()
{
    // Depth and stencil are not shown on screen, so the driver is told that it may drop them,
    // which saves tile-based GPUs from writing them to memory. GL_DEPTH and GL_STENCIL name the
    // buffers of the default framebuffer only, while framebuffer objects use attachment names,
    // hence the test for framebuffer 0.
    if (m_Api.GetDrawFramebuffer() == 0 && m_Api.GetCaps().hasInvalidateFramebuffer)
    {
        const GLenum attachments[2] = {GL_DEPTH, GL_STENCIL};
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    }
    GetBufferManagerGLES().AdvanceFrame();
    m_InsideFrame = false;
}

bool GfxDeviceGLES::PresentFrame()
{
    // For a window that must look opaque, alpha is set to 1 just before the swap, so that a
    // compositor does not blend the picture with what lies behind it.
    if (m_Api.GetCaps().opaqueBackBuffer && !ContextGLES::IgnoreAlphaClear())
    {
        m_Api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        const uint8_t mask = m_Api.GetColorMask();
        // Only alpha is writable here, so the zeros for red, green and blue never reach the
        // picture. The previous mask is put back after the clear.
        m_Api.SetColorMask(kColorWriteA);
        const float one[4] = {0, 0, 0, 1};
        m_Api.Clear(GL_COLOR_BUFFER_BIT, one, 1.0f, 0);
        m_Api.SetColorMask(mask);
    }
    if (!ContextGLES::Present())
    {
        ErrorString("GfxDeviceGLES: present failed, no valid context");
        return false;
    }
    return true;
}

// A context supplied by the host is taken as valid without asking; only one created by this device
// is checked.
bool GfxDeviceGLES::IsValidState()
{
    return !m_OwnsContext || ContextGLES::IsValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    if (IsValidState())
        return true;
    if (!ContextGLES::HandleInvalidState())
        return false;
    InvalidateState();
    return true;
}

// Reads a rectangle of the current colour target as four bytes per pixel, so a 64 by 64 read needs
// 16384 bytes in rgba32. GL counts y from the bottom, which makes the lowest row the first one in
// the buffer.
bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    // Makes sure that the read comes from the target last asked for and that the size check uses
    // that same target.
    ApplyPendingRenderTargets();
    const RenderSurfaceBase* target = m_ActiveSetup.color[0];
    const int tw = target && !target->backBuffer ? target->width : m_BackBufferWidth;
    const int th = target && !target->backBuffer ? target->height : m_BackBufferHeight;
    // Written as a subtraction because x + width could overflow for large arguments. On a target
    // 1280 wide, a width of 1280 fits only at x = 0: at x = 1 the test is 1 > 0 and the call
    // fails.
    if (x > tw - width || y > th - height)
    {
        ErrorString("Screenshot rectangle outside the render target");
        return false;
    }
    // Older errors are drained first, so that the check after the read reports on the read alone.
    while (m_Api.glGetError() != GL_NO_ERROR)
    {
    }
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return m_Api.glGetError() == GL_NO_ERROR;
}

// The renderer decides over the level: the ES 2.0 renderer ignores the level passed in, and any
// other renderer replaces a level outside ES 3 with kGfxLevelES3. The caller owns the returned
// device and must delete it; null means that Init failed.
GfxDeviceGLES* CreateGLESGfxDevice(GfxDeviceRenderer renderer, GfxDeviceLevelGL level,
                                   const GfxDeviceGLESOptions& options)
{
    if (renderer == kGfxRendererOpenGLES20)
        level = kGfxLevelES2;
    else if (!IsGfxLevelES3(level))
        level = kGfxLevelES3;
    GfxDeviceGLES* device = new GfxDeviceGLES();
    if (!device->Init(level, options))
    {
        // The destructor also destroys the context if Init had already created it, so a failed
        // attempt does not leave a window behind.
        delete device;
        return nullptr;
    }
    return device;
}
