#pragma once
// The thin layer through which every OpenGL ES call passes: a table of entry points resolved at run
// time, extension queries, and the state cache that drops calls that would change nothing. Tests wrap
// the table's pointers to count calls.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

struct GLESFunctions
{
#define ZELTA_GLES_DECLARE_CORE(name) decltype(&::name) name = nullptr;
#define ZELTA_GLES_DECLARE_EXT(name, type) type name = nullptr;
    ZELTA_GLES_ALL_CORE_ENTRY_POINTS(ZELTA_GLES_DECLARE_CORE)
    ZELTA_GLES_EXTENSION_ENTRY_POINTS(ZELTA_GLES_DECLARE_EXT)
#undef ZELTA_GLES_DECLARE_CORE
#undef ZELTA_GLES_DECLARE_EXT
};

namespace gles
{
// The GL library's own symbol ("libGLESv2.so", else "libGLESv2.so.2"); null when it or the name is missing.
void* GetProcAddress_core(const char* name);
// An extension entry point through eglGetProcAddress; null when EGL or the name is missing.
void* GetProcAddress(const char* name);
// Whole-word search of a space-separated list: the name must be bounded by the list's ends or spaces.
bool FindWholeWord(const char* list, const char* name);
} // namespace gles

class ApiGLES : public GLESFunctions
{
public:
    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxVertexAttribs = 16;

    // Loads the entry points, reads the capabilities and fills the translation tables. The level is
    // lowered to what the context offers. False when the library or a core entry point is missing.
    bool Init(GfxDeviceLevelGL& level, bool noExtensions, bool forceClamped);
    // Resolves the core entry points from the first library of `libraryNames` that opens (null: the
    // system GL library). False when none opens or a core entry point of the level is missing.
    bool Load(GfxDeviceLevelGL level, const char* const* libraryNames = nullptr);
    // Forgets every cached value and issues every call of a known state.
    void Invalidate();

    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    std::string GetDriverString(GLenum query) const;

    // State setters: each issues its call only when the cached value differs (or caching is off).
    void Enable(gl::EnabledCap cap);
    void Disable(gl::EnabledCap cap);
    bool IsEnabled(gl::EnabledCap cap) const { return (m_EnabledCaps >> cap) & 1u; }
    void BindProgram(GLuint program);
    GLuint GetBoundProgram() const { return m_Program; }
    void ActiveTextureUnit(int unit);
    void BindTexture(int unit, GLuint texture, TextureDimension dim);
    GLuint GetBoundTexture(int unit) const
    {
        return unit >= 0 && unit < kMaxTextureUnits ? m_Textures[unit] : 0;
    }
    void BindArrayBuffer(GLuint buffer);
    void BindElementArrayBuffer(GLuint buffer);
    void BindCopyBuffer(GLuint buffer);
    void BindVertexArray(GLuint vao);
    void BindFramebuffer(GLenum target, GLuint framebuffer);
    GLuint GetDrawFramebuffer() const { return m_DrawFramebuffer; }
    void BindDepthState(const DeviceDepthStateGLES* state);
    void BindStencilState(const DeviceStencilStateGLES* state, int ref);
    void BindBlendState(const DeviceBlendStateGLES* state);
    void SetCullMode(CullMode mode);
    void SetFrontFace(bool clockwise);
    void SetPolygonMode(bool wire);
    void SetViewport(int x, int y, int w, int h);
    void SetScissor(int x, int y, int w, int h);
    void SetColorMask(uint8_t mask); // ColorWriteMask bits: bit 0 red .. bit 3 alpha
    // Attribute arrays: enables exactly the given locations.
    void SetEnabledVertexAttribs(uint32_t mask);
    void VertexAttribPointer(GLuint location, GLint size, GLenum type, bool normalized, GLsizei stride,
                             GLuint buffer, uintptr_t offset);
    // Drops the attribute pointer cache (a buffer it named was deleted or re-created).
    void ForgetVertexAttribs();
    // Changes whenever the attribute pointer cache is dropped, so that callers may keep their own.
    uint64_t GetVertexAttribEpoch() const { return m_AttribEpoch; }
    void ForgetBuffer(GLuint buffer);
    void ForgetTexture(GLuint texture);

    void DrawArrays(GfxPrimitiveType topology, GLint first, GLsizei count, GLsizei instances = 1);
    void DrawElements(GfxPrimitiveType topology, uintptr_t indexOffsetBytes, GLsizei count,
                      GLsizei instances = 1);
    // Vertex count, instance count and first vertex from an indirect-argument buffer.
    void DrawArraysIndirect(GfxPrimitiveType topology, GLuint args, uint32_t offset);
    // The same for indexed draws from the bound 16-bit element array.
    void DrawElementsIndirect(GfxPrimitiveType topology, GLuint args, uint32_t offset);
    // Clears with the masks the caller has set up.
    void Clear(GLbitfield flags, const float color[4], float depth, int stencil);
    void Submit(int mode); // 0 glFlush, 1 glFinish

    const GraphicsCapsGLES& GetCaps() const { return m_Caps; }
    GraphicsCapsGLES& GetCapsMutable() { return m_Caps; }
    const TranslateGLES& GetTranslate() const { return m_Translate; }
    bool IsCaching() const { return m_Caching; }
    GLuint GetDefaultVertexArray() const { return m_DefaultVertexArray; }
    uint8_t GetColorMask() const { return m_ColorMask; }

private:
    void ReadExtensions();
    void BindBlendTargets(const DeviceBlendStateGLES* state);
    void LoadExtensions(GfxDeviceLevelGL level);

    GraphicsCapsGLES m_Caps;
    TranslateGLES m_Translate;
    std::vector<std::string> m_Extensions;
    std::string m_ExtensionString;
    bool m_NoExtensions = false;
    bool m_Caching = false;

    uint32_t m_EnabledCaps = 0;
    GLuint m_Program = 0;
    int m_ActiveUnit = -1;
    GLuint m_Textures[kMaxTextureUnits] = {};
    TextureDimension m_TextureDims[kMaxTextureUnits] = {};
    GLuint m_ArrayBuffer = 0;
    GLuint m_ElementBuffer = 0;
    GLuint m_CopyBuffer = 0;
    GLuint m_VertexArray = 0;
    GLuint m_DefaultVertexArray = 0;
    GLuint m_DrawFramebuffer = 0;
    GLuint m_ReadFramebuffer = 0;
    uint32_t m_VertexInputDirty = 0;

    // What was last issued, so that a state object that repeats it issues nothing.
    const DeviceDepthStateGLES* m_DepthState = nullptr;
    GLenum m_DepthFunc = GL_LESS;
    bool m_DepthWrite = true;
    const DeviceStencilStateGLES* m_StencilState = nullptr;
    int m_StencilRef = -1;
    const DeviceBlendStateGLES* m_BlendState = nullptr;
    uint8_t m_ColorMask = kColorWriteAll;
    GLenum m_BlendFactors[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    GLenum m_BlendOps[2] = {GL_FUNC_ADD, GL_FUNC_ADD};
    // Per-target values once indexed blending was used (m_BlendIndexed): then targets may differ.
    bool m_BlendIndexed = false;
    bool m_AdvancedBlendBarrier = false; // the bound blend state needs a barrier before each draw
    uint8_t m_TargetMasks[8] = {kColorWriteAll, kColorWriteAll, kColorWriteAll, kColorWriteAll,
                                kColorWriteAll, kColorWriteAll, kColorWriteAll, kColorWriteAll};
    GLenum m_TargetFactors[8][4] = {};
    GLenum m_TargetOps[8][2] = {};
    CullMode m_CullMode = kCullUnknown;
    int m_FrontFaceCW = -1;
    int m_PolygonWire = -1;
    int m_Viewport[4] = {-1, -1, -1, -1};
    int m_Scissor[4] = {-1, -1, -1, -1};

    uint32_t m_EnabledAttribs = 0;
    uint64_t m_AttribEpoch = 1;
    struct AttribPointer
    {
        GLuint buffer = 0;
        uintptr_t offset = 0;
        GLint size = 0;
        GLenum type = 0;
        GLsizei stride = 0;
        bool normalized = false;
        bool valid = false;
    };
    AttribPointer m_Attribs[kMaxVertexAttribs];
};
