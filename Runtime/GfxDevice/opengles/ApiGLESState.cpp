// The state cache: setters that issue a call only when the cached value differs, and invalidation,
// which issues every call of a known state with caching off so that the cache records exactly what
// was issued.
#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace gles
{
void InitCaps(ApiGLES& api, GraphicsCapsGLES& caps, GfxDeviceLevelGL& level, bool clamped);
}

// Brings the API up in a fixed order: load the entry points, find the context's real version, drop
// pointers that version lacks, read the extensions, fill from them, then derive the capabilities
// and translation tables. A GL context must be current. Caching is not turned on here; that takes
// a call to Invalidate.
bool ApiGLES::Init(GfxDeviceLevelGL& level, bool noExtensions, bool forceClamped)
{
    m_NoExtensions = noExtensions;
    if (!Load(level))
        return false;
    // Without a current context glGetString returns null, and the steps after this one ask the
    // driver.
    if (!glGetString(GL_VERSION))
    {
        ErrorString("OpenGL ES: no current context");
        return false;
    }
    m_Caps.level = level;
    // The extension list is read at the level the context really offers.
    int major = 0, minor = 0;
    {
        const std::string v = GetDriverString(GL_VERSION);
        const char* p = std::strstr(v.c_str(), "OpenGL ES ");
        // Skips the 10 characters of "OpenGL ES ": "OpenGL ES 3.2 Mesa" gives major 3 and minor 2.
        // A string without that prefix gives 0 and 0.
        if (!p || std::sscanf(p + 10, "%d.%d", &major, &minor) != 2)
            major = minor = 0;
    }
    // A library can export ES 3 functions while the context is only ES 2, so the context's version
    // decides: with major 2 an ES 3 level is lowered.
    if (major < 3 && IsGfxLevelES3(level))
        m_Caps.level = kGfxLevelES2;
    if (!IsGfxLevelES3(m_Caps.level))
    {
        // ES 3 entry points must not be called on an ES 2.0 level; extensions may supply some.
#define ZELTA_GLES_CLEAR(name) name = nullptr;
        ZELTA_GLES3_ENTRY_POINTS(ZELTA_GLES_CLEAR)
        ZELTA_GLES_OPTIONAL_ENTRY_POINTS(ZELTA_GLES_CLEAR)
#undef ZELTA_GLES_CLEAR
    }
    ReadExtensions();
    LoadExtensions(m_Caps.level);
    gles::InitCaps(*this, m_Caps, level, forceClamped);
    m_Translate.Init(m_Caps.hasAdvancedBlend);
    if (m_Caps.hasVertexArrayObject && m_DefaultVertexArray == 0)
        glGenVertexArrays(1, &m_DefaultVertexArray);
    return true;
}

void ApiGLES::Enable(gl::EnabledCap cap)
{
    if (m_Caching && IsEnabled(cap))
        return;
    const GLenum glCap = m_Translate.Cap(cap);
    // A capability this context has no enum for issues nothing, but its bit is still recorded, so
    // IsEnabled reports what was asked for.
    if (glCap != kGLInvalidEnum)
        glEnable(glCap);
    m_EnabledCaps |= 1u << cap;
}

void ApiGLES::Disable(gl::EnabledCap cap)
{
    if (m_Caching && !IsEnabled(cap))
        return;
    const GLenum glCap = m_Translate.Cap(cap);
    if (glCap != kGLInvalidEnum)
        glDisable(glCap);
    m_EnabledCaps &= ~(1u << cap);
}

void ApiGLES::BindProgram(GLuint program)
{
    if (m_Caching && m_Program == program)
        return;
    glUseProgram(program);
    m_Program = program;
}

void ApiGLES::ActiveTextureUnit(int unit)
{
    if (m_Caching && m_ActiveUnit == unit)
        return;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    m_ActiveUnit = unit;
}

// Binding may leave the active unit changed, and a cache hit leaves it as it was. Code that goes
// on to edit the texture must call ActiveTextureUnit itself.
void ApiGLES::BindTexture(int unit, GLuint texture, TextureDimension dim)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
    {
        ErrorString("OpenGL ES: texture unit out of range");
        return;
    }
    if (m_Caching && m_Textures[unit] == texture && m_TextureDims[unit] == dim)
        return;
    ActiveTextureUnit(unit);
    glBindTexture(m_Translate.TextureTarget(dim), texture);
    m_Textures[unit] = texture;
    m_TextureDims[unit] = dim;
}

void ApiGLES::BindArrayBuffer(GLuint buffer)
{
    if (m_Caching && m_ArrayBuffer == buffer)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    m_ArrayBuffer = buffer;
}

// The binding is part of the current vertex array, so bind the vertex array first.
void ApiGLES::BindElementArrayBuffer(GLuint buffer)
{
    if (m_Caching && m_ElementBuffer == buffer)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    m_ElementBuffer = buffer;
    m_VertexInputDirty |= 7u;
}

void ApiGLES::BindCopyBuffer(GLuint buffer)
{
    // Without ES 3 there is no copy target: the array target stands in for it.
    if (!IsGfxLevelES3(m_Caps.level))
    {
        BindArrayBuffer(buffer);
        return;
    }
    if (m_Caching && m_CopyBuffer == buffer)
        return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    m_CopyBuffer = buffer;
}

void ApiGLES::BindVertexArray(GLuint vao)
{
    if (!glBindVertexArray)
        return;
    if (m_Caching && m_VertexArray == vao)
        return;
    glBindVertexArray(vao);
    m_VertexArray = vao;
    // The element binding belongs to the vertex array.
    m_ElementBuffer = 0;
    // Attribute pointers also live in the vertex array, so the cached ones no longer describe the
    // bound one.
    ForgetVertexAttribs();
}

void ApiGLES::BindFramebuffer(GLenum target, GLuint framebuffer)
{
    const bool es3 = IsGfxLevelES3(m_Caps.level);
    if (target == GL_FRAMEBUFFER || !es3)
    {
        // GL_FRAMEBUFFER sets the draw and read bindings together, so both must match before the
        // call can be dropped. Without ES 3 there are no separate targets and every request takes
        // this path.
        if (m_Caching && m_DrawFramebuffer == framebuffer && m_ReadFramebuffer == framebuffer)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m_DrawFramebuffer = m_ReadFramebuffer = framebuffer;
        return;
    }
    GLuint& current = target == GL_READ_FRAMEBUFFER ? m_ReadFramebuffer : m_DrawFramebuffer;
    if (m_Caching && current == framebuffer)
        return;
    glBindFramebuffer(target, framebuffer);
    current = framebuffer;
}

void ApiGLES::BindDepthState(const DeviceDepthStateGLES* state)
{
    // States are compared by address, so a state object must not be changed after it was bound.
    // Null keeps the current state.
    if (!state || (m_Caching && m_DepthState == state))
        return;
    const bool write = state->sourceState.depthWrite != 0;
    // Two objects can share values: if only the write flag differs, glDepthMask is issued alone.
    if (!m_Caching || m_DepthFunc != state->depthFunc)
    {
        glDepthFunc(state->depthFunc);
        m_DepthFunc = state->depthFunc;
    }
    if (!m_Caching || m_DepthWrite != write)
    {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_DepthWrite = write;
    }
    m_DepthState = state;
}

void ApiGLES::BindStencilState(const DeviceStencilStateGLES* state, int ref)
{
    if (!state || (m_Caching && m_StencilState == state && m_StencilRef == ref))
        return;
    const GfxStencilState& s = state->sourceState;
    if (s.stencilEnable)
        Enable(gl::kStencilTest);
    else
        Disable(gl::kStencilTest);
    // The reference value goes in with the function, so a new ref alone repeats the whole set;
    // single values are not cached here.
    glStencilFuncSeparate(GL_FRONT, state->funcFront, ref, s.readMask);
    glStencilOpSeparate(GL_FRONT, state->failFront, state->zfailFront, state->passFront);
    glStencilFuncSeparate(GL_BACK, state->funcBack, ref, s.readMask);
    glStencilOpSeparate(GL_BACK, state->failBack, state->zfailBack, state->passBack);
    glStencilMask(s.writeMask);
    m_StencilState = state;
    m_StencilRef = ref;
}

void ApiGLES::SetColorMask(uint8_t mask)
{
    // After per-target masks the single cached mask says nothing about targets 1 to 7.
    if (m_Caching && m_ColorMask == mask && !m_BlendIndexed)
        return;
    glColorMask((mask & kColorWriteR) ? GL_TRUE : GL_FALSE, (mask & kColorWriteG) ? GL_TRUE : GL_FALSE,
                (mask & kColorWriteB) ? GL_TRUE : GL_FALSE, (mask & kColorWriteA) ? GL_TRUE : GL_FALSE);
    m_ColorMask = mask;
    // glColorMask writes every draw buffer, so the per-target record must follow, or
    // BindBlendTargets would later skip a needed call.
    for (uint8_t& m : m_TargetMasks)
        m = mask;
    // A per-target state bound now no longer holds: binding it again must set its targets again.
    if (m_BlendIndexed)
        m_BlendState = nullptr;
}

void ApiGLES::BindBlendTargets(const DeviceBlendStateGLES* state)
{
    // Each target's mask, factors and equations, issued where they differ from what the target has.
    for (int i = 0; i < GfxBlendState::kMaxTargets && i < m_Caps.maxRenderTargets; ++i)
    {
        const GfxBlendTarget& t = state->sourceState.renderTarget[i];
        const uint8_t mask = t.renderTargetWriteMask;
        if (!m_Caching || m_TargetMasks[i] != mask)
        {
            glColorMaski(GLuint(i), (mask & kColorWriteR) ? GL_TRUE : GL_FALSE,
                         (mask & kColorWriteG) ? GL_TRUE : GL_FALSE,
                         (mask & kColorWriteB) ? GL_TRUE : GL_FALSE,
                         (mask & kColorWriteA) ? GL_TRUE : GL_FALSE);
            m_TargetMasks[i] = mask;
        }
        const GLenum f[4] = {state->srcRGB[i], state->dstRGB[i], state->srcAlpha[i], state->dstAlpha[i]};
        if (!m_Caching || std::memcmp(f, m_TargetFactors[i], sizeof(f)) != 0)
        {
            glBlendFuncSeparatei(GLuint(i), f[0], f[1], f[2], f[3]);
            std::memcpy(m_TargetFactors[i], f, sizeof(f));
        }
        const GLenum ops[2] = {state->opRGB[i], state->opAlpha[i]};
        // Advanced equations blend into one target only, so never per target.
        const bool supported =
            ops[0] != kGLInvalidEnum && ops[1] != kGLInvalidEnum && !IsAdvancedBlendEquation(ops[0]);
        if (supported && (!m_Caching || ops[0] != m_TargetOps[i][0] || ops[1] != m_TargetOps[i][1]))
        {
            glBlendEquationSeparatei(GLuint(i), ops[0], ops[1]);
            m_TargetOps[i][0] = ops[0];
            m_TargetOps[i][1] = ops[1];
        }
    }
    // From here on the single cached mask, factors and equations are out of date; SetColorMask and
    // the next non-indexed state read this flag and issue their calls regardless.
    m_BlendIndexed = true;
}

void ApiGLES::BindBlendState(const DeviceBlendStateGLES* state)
{
    if (!state || (m_Caching && m_BlendState == state))
        return;
    if (state->blendingEnabled)
        Enable(gl::kBlend);
    else
        Disable(gl::kBlend);
    // Without indexed blending a state with separate targets falls back to target 0's values for
    // all.
    if ((state->sourceState.flags & GfxBlendState::kSeparateMRTBlend) && m_Caps.hasIndexedBlend)
        BindBlendTargets(state);
    else
    {
        // One set of blend values for every target. Non-indexed calls set all targets, so after
        // per-target values they are issued whatever target 0 had.
        const bool wasIndexed = m_BlendIndexed;
        const GfxBlendTarget& t = state->sourceState.renderTarget[0];
        // Must run before m_BlendIndexed is cleared: SetColorMask needs the flag to get past its
        // own cache check after per-target masks. It may null m_BlendState, which is set again at
        // the end.
        SetColorMask(t.renderTargetWriteMask);
        m_BlendIndexed = false;
        // With blending off the factors and equations have no effect and are not issued, unless
        // per-target values have to be replaced. The cache then still holds the older values that
        // GL has.
        if (state->blendingEnabled || wasIndexed)
        {
            const GLenum f[4] = {state->srcRGB[0], state->dstRGB[0], state->srcAlpha[0], state->dstAlpha[0]};
            if (!m_Caching || wasIndexed || std::memcmp(f, m_BlendFactors, sizeof(f)) != 0)
            {
                glBlendFuncSeparate(f[0], f[1], f[2], f[3]);
                std::memcpy(m_BlendFactors, f, sizeof(f));
            }
            GLenum ops[2] = {state->opRGB[0], state->opAlpha[0]};
            // Without hasBlendMinMax only operations ordered before kBlendOpMin pass, so this
            // depends on the order of that enum.
            const bool supported =
                ops[0] != kGLInvalidEnum && ops[1] != kGLInvalidEnum &&
                (m_Caps.hasBlendMinMax || (t.blendOp < kBlendOpMin && t.blendOpAlpha < kBlendOpMin));
            if (supported && (!m_Caching || wasIndexed || ops[0] != m_BlendOps[0] || ops[1] != m_BlendOps[1]))
            {
                // Advanced equations are accepted only by the single-equation call.
                if (IsAdvancedBlendEquation(ops[0]))
                    glBlendEquation(ops[0]);
                else
                    glBlendEquationSeparate(ops[0], ops[1]);
                m_BlendOps[0] = ops[0];
                m_BlendOps[1] = ops[1];
            }
            // The non-indexed calls reached all targets. Copying the values per target lets a
            // later BindBlendTargets issue only real differences: if only target 2 has other
            // factors, glBlendFuncSeparatei runs once.
            for (int i = 0; i < GfxBlendState::kMaxTargets; ++i)
            {
                std::memcpy(m_TargetFactors[i], m_BlendFactors, sizeof(m_BlendFactors));
                m_TargetOps[i][0] = m_BlendOps[0];
                m_TargetOps[i][1] = m_BlendOps[1];
            }
        }
    }
    // Without coherent advanced blending each draw must wait for the previous one's blended pixels.
    m_AdvancedBlendBarrier = state->blendingEnabled && !m_BlendIndexed &&
                             IsAdvancedBlendEquation(m_BlendOps[0]) && !m_Caps.hasAdvancedBlendCoherent &&
                             glBlendBarrierKHR;
    if (state->sourceState.flags & GfxBlendState::kAlphaToMask)
        Enable(gl::kSampleAlphaToCoverage);
    else
        Disable(gl::kSampleAlphaToCoverage);
    m_BlendState = state;
}

void ApiGLES::SetCullMode(CullMode mode)
{
    if (m_Caching && m_CullMode == mode)
        return;
    // Any other mode turns culling off and leaves the face in GL as it was; the face is issued
    // again when culling returns.
    if (mode == kCullFront || mode == kCullBack)
    {
        glCullFace(mode == kCullFront ? GL_FRONT : GL_BACK);
        Enable(gl::kCullFace);
    }
    else
        Disable(gl::kCullFace);
    m_CullMode = mode;
}

void ApiGLES::SetFrontFace(bool clockwise)
{
    if (m_Caching && m_FrontFaceCW == int(clockwise))
        return;
    glFrontFace(clockwise ? GL_CW : GL_CCW);
    m_FrontFaceCW = clockwise;
}

void ApiGLES::SetPolygonMode(bool wire)
{
    // OpenGL ES has no polygon modes.
    if (!m_Caps.hasPolygonMode)
        return;
    m_PolygonWire = wire;
}

void ApiGLES::SetViewport(int x, int y, int w, int h)
{
    const int v[4] = {x, y, w, h};
    if (m_Caching && std::memcmp(v, m_Viewport, sizeof(v)) == 0)
        return;
    glViewport(x, y, w, h);
    std::memcpy(m_Viewport, v, sizeof(v));
}

void ApiGLES::SetScissor(int x, int y, int w, int h)
{
    const int v[4] = {x, y, w, h};
    if (m_Caching && std::memcmp(v, m_Scissor, sizeof(v)) == 0)
        return;
    glScissor(x, y, w, h);
    std::memcpy(m_Scissor, v, sizeof(v));
}

void ApiGLES::SetEnabledVertexAttribs(uint32_t mask)
{
    // Only changed bits lead to calls: going from 0b0011 to 0b0101 gives 0b0110, so location 1 is
    // disabled, 2 enabled and 0 left alone. With caching off all 16 bits count as changed.
    const uint32_t changed = m_Caching ? (mask ^ m_EnabledAttribs) : 0xFFFFu;
    for (GLuint i = 0; i < GLuint(m_Caps.maxVertexAttribs); ++i)
    {
        if (!((changed >> i) & 1u))
            continue;
        if ((mask >> i) & 1u)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    m_EnabledAttribs = mask;
}

void ApiGLES::VertexAttribPointer(GLuint location, GLint size, GLenum type, bool normalized, GLsizei stride,
                                  GLuint buffer, uintptr_t offset)
{
    if (location >= GLuint(kMaxVertexAttribs))
        return;
    AttribPointer& a = m_Attribs[location];
    if (m_Caching && a.valid && a.buffer == buffer && a.offset == offset && a.size == size &&
        a.type == type && a.stride == stride && a.normalized == normalized)
        return;
    // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the time of the call,
    // so the binding must come first. On a cache hit above the array binding is not touched, so
    // callers cannot count on it.
    BindArrayBuffer(buffer);
    glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    a = {buffer, offset, size, type, stride, normalized, true};
}

void ApiGLES::ForgetVertexAttribs()
{
    ++m_AttribEpoch;
    for (AttribPointer& a : m_Attribs)
        a.valid = false;
}

void ApiGLES::ForgetBuffer(GLuint buffer)
{
    // GL unbinds a deleted buffer from the current bindings; a new buffer may get the same name.
    if (m_ArrayBuffer == buffer)
        m_ArrayBuffer = 0;
    if (m_ElementBuffer == buffer)
        m_ElementBuffer = 0;
    if (m_CopyBuffer == buffer)
        m_CopyBuffer = 0;
    // An attribute naming the deleted buffer must be set again even if a new buffer gets the same
    // name with the same layout.
    for (AttribPointer& a : m_Attribs)
        if (a.buffer == buffer)
            a.valid = false;
    // Raised even when no attribute used the buffer, since callers' own caches may name it.
    ++m_AttribEpoch;
}

void ApiGLES::ForgetTexture(GLuint texture)
{
    // Without this a new texture that reuses the name would look bound and BindTexture would skip
    // it. Every unit is checked, as one texture can be bound to several.
    for (GLuint& t : m_Textures)
        if (t == texture)
            t = 0;
}

void ApiGLES::DrawArrays(GfxPrimitiveType topology, GLint first, GLsizei count, GLsizei instances)
{
    const GLenum mode = m_Translate.Topology(topology);
    if (mode == kGLInvalidEnum)
        return;
    // No null check is needed: the flag is set only when glBlendBarrierKHR exists.
    if (m_AdvancedBlendBarrier)
        glBlendBarrierKHR();
    if (instances > 1 && glDrawArraysInstanced)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

void ApiGLES::DrawArraysIndirect(GfxPrimitiveType topology, GLuint args, uint32_t offset)
{
    const GLenum mode = m_Translate.Topology(topology);
    if (mode == kGLInvalidEnum)
        return;
    if (m_AdvancedBlendBarrier)
        glBlendBarrierKHR();
    // Indirect draws read from a vertex array object, never the client's arrays: the default one is
    // bound on every level that has indirect draws.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, args);
    glDrawArraysIndirect(mode, reinterpret_cast<const void*>(uintptr_t(offset)));
    // This target is not in the state cache, so it is put back to 0 after each draw.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void ApiGLES::DrawElementsIndirect(GfxPrimitiveType topology, GLuint args, uint32_t offset)
{
    const GLenum mode = m_Translate.Topology(topology);
    if (mode == kGLInvalidEnum)
        return;
    if (m_AdvancedBlendBarrier)
        glBlendBarrierKHR();
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, args);
    glDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(uintptr_t(offset)));
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void ApiGLES::DrawElements(GfxPrimitiveType topology, uintptr_t indexOffsetBytes, GLsizei count,
                           GLsizei instances)
{
    const GLenum mode = m_Translate.Topology(topology);
    if (mode == kGLInvalidEnum)
        return;
    if (m_AdvancedBlendBarrier)
        glBlendBarrierKHR();
    // The offset counts bytes into the bound element buffer; with 16-bit indices, index 6 starts
    // at 12.
    if (instances > 1 && glDrawElementsInstanced)
        glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(indexOffsetBytes), instances);
    else
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(indexOffsetBytes));
}

void ApiGLES::Clear(GLbitfield flags, const float color[4], float depth, int stencil)
{
    // Clear values are set only for the buffers being cleared, so color is not read when the color
    // bit is absent.
    if (flags & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (flags & GL_DEPTH_BUFFER_BIT)
        glClearDepthf(depth);
    if (flags & GL_STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    // glClear obeys the current color, depth and stencil write masks and the scissor, so these
    // must be right beforehand.
    if (flags)
        glClear(flags);
}

void ApiGLES::Submit(int mode)
{
    // glFinish blocks until the GPU is done; glFlush only hands the commands over and is the
    // choice for any mode but 1.
    if (mode == 1)
        glFinish();
    else
        glFlush();
}

void ApiGLES::Invalidate()
{
    // With caching off each setter below issues its call and records it, so cache and GL agree
    // whatever other code did to the context.
    m_Caching = false;
    m_EnabledCaps = 0;
    // The state object pointers are dropped because the calls below bypass those objects; the next
    // bind of any state then goes through its checks.
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_StencilRef = -1;
    m_BlendState = nullptr;

    Disable(gl::kDepthTest);
    Disable(gl::kBlend);
    Disable(gl::kSampleAlphaToCoverage);
    Disable(gl::kStencilTest);
    Disable(gl::kPolygonOffsetFill);
    Disable(gl::kScissorTest);
    Enable(gl::kDither);

    glDepthMask(GL_FALSE);
    m_DepthWrite = false;
    // Depth writes need the test enabled; "always" makes it pass everything. The cache records the
    // test as enabled and the function as always, which is what was issued last.
    Enable(gl::kDepthTest);
    glDepthFunc(GL_ALWAYS);
    m_DepthFunc = GL_ALWAYS;
    SetColorMask(kColorWriteAll);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    const GLenum factors[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    std::memcpy(m_BlendFactors, factors, sizeof(factors));
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    m_BlendOps[0] = m_BlendOps[1] = GL_FUNC_ADD;
    m_AdvancedBlendBarrier = false;
    m_BlendIndexed = false;
    // The non-indexed calls above reset every target, so each per-target record gets the same
    // values.
    for (int i = 0; i < GfxBlendState::kMaxTargets; ++i)
    {
        std::memcpy(m_TargetFactors[i], factors, sizeof(factors));
        m_TargetOps[i][0] = m_TargetOps[i][1] = GL_FUNC_ADD;
    }
    if (m_Caps.hasSRGBWriteControl)
        Disable(gl::kFramebufferSRGB); // on by default in OpenGL ES
    // m_StencilState is null, so these raw calls need no cache entry: the next BindStencilState
    // issues its full set.
    glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 255);
    glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(255);
    SetCullMode(kCullBack);
    SetFrontFace(true);
    m_PolygonWire = 0;

    // A bound sampler object overrides the texture's own filter and wrap settings; 0 gives them
    // back control.
    if (m_Caps.hasSamplerObjects)
        for (GLuint unit = 0; unit < GLuint(kMaxTextureUnits) && int(unit) < m_Caps.maxTextureUnits; ++unit)
            glBindSampler(unit, 0);
    BindArrayBuffer(0);
    BindElementArrayBuffer(0);
    if (IsGfxLevelES3(m_Caps.level))
    {
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        m_CopyBuffer = 0;
        // While a pixel buffer is bound, the pointer given to texture uploads or glReadPixels is
        // taken as an offset into it, so client memory needs both pixel targets at 0.
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    BindProgram(0);
    for (int unit = 0; unit < m_Caps.maxTextureUnits; ++unit)
        BindTexture(unit, 0, kTexDim2D);
    ActiveTextureUnit(0);
    // Rows are tightly packed: a 3-pixel RGB24 row takes 9 bytes, where GL's default alignment of
    // 4 would step 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Comes before the attribute reset below, since enables and pointers belong to the vertex
    // array that is bound.
    BindVertexArray(m_DefaultVertexArray);
    ForgetVertexAttribs();
    for (int i = 0; i < kMaxVertexAttribs; ++i)
        m_Attribs[i] = AttribPointer();
    // Caching is still off, so the locations are really disabled one by one, not only those in the
    // old mask.
    SetEnabledVertexAttribs(0);
    // No viewport or scissor call is made here; a width of -1 matches no valid rectangle, so the
    // next setter call is issued.
    for (int& v : m_Viewport)
        v = -1;
    for (int& v : m_Scissor)
        v = -1;
    ++m_AttribEpoch;
    // Turned on last: any earlier, and the setters above could skip calls on the strength of old
    // values.
    m_Caching = true;
}
