// Loading the entry points and reading the extension list.
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Tries the names in order up to the terminating null and returns the first that opens. The handle
// is never closed, so symbols taken from it stay usable.
void* OpenLibrary(const char* const* names)
{
    // RTLD_NOW makes a library with unresolved symbols fail here, so that the next name gets its
    // turn, instead of at a later call.
    for (const char* const* n = names; *n; ++n)
        if (void* handle = dlopen(*n, RTLD_NOW | RTLD_LOCAL))
            return handle;
    return nullptr;
}

void* GetGLESLibrary()
{
    // Debian's runtime package installs only the versioned name; the unversioned one comes with -dev.
    static const char* const kNames[] = {"libGLESv2.so", "libGLESv2.so.2", nullptr};
    // Opened once, on first use; a failure is kept too, so null stays null for the life of the
    // process.
    static void* s_Library = OpenLibrary(kNames);
    return s_Library;
}

using EGLGetProcAddressFn = void* (*)(const char*);
EGLGetProcAddressFn GetEGLGetProcAddress()
{
    static const char* const kNames[] = {"libEGL.so.1", "libEGL.so", nullptr};
    static EGLGetProcAddressFn s_Fn = []() -> EGLGetProcAddressFn
    {
        void* lib = OpenLibrary(kNames);
        return lib ? reinterpret_cast<EGLGetProcAddressFn>(dlsym(lib, "eglGetProcAddress")) : nullptr;
    }();
    return s_Fn;
}

// Fills only a null pointer, so a core function already loaded, or one from an extension tried
// earlier, wins over later names.
template <class T>
void FillFromExtension(T& pointer, const char* name)
{
    if (pointer == nullptr)
        pointer = reinterpret_cast<T>(gles::GetProcAddress(name));
}
} // namespace

void* gles::GetProcAddress_core(const char* name)
{
    void* lib = GetGLESLibrary();
    return lib ? dlsym(lib, name) : nullptr;
}

// A non-null result does not prove that the context supports the function, as EGL may return an
// address for any name; LoadExtensions therefore queries the extension first.
void* gles::GetProcAddress(const char* name)
{
    EGLGetProcAddressFn fn = GetEGLGetProcAddress();
    return fn ? fn(name) : nullptr;
}

bool gles::FindWholeWord(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer word is passed over and the search resumes one character on: in
    // "GL_EXT_foo_bar GL_EXT_foo" the name "GL_EXT_foo" fails at offset 0, where '_' follows, and
    // matches at offset 15.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    {
        // p[-1] is read only when p is past the start; p[length] is at worst the terminator.
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

bool ApiGLES::Load(GfxDeviceLevelGL level, const char* const* libraryNames)
{
    void* library = libraryNames ? OpenLibrary(libraryNames) : GetGLESLibrary();
    if (!library)
    {
        ErrorString("OpenGL ES: could not open libGLESv2.so or libGLESv2.so.2");
        return false;
    }
    // Loading goes on after a missing name, so that the log lists all of them; this only remembers
    // that one failed.
    bool complete = true;
#define ZELTA_GLES_LOAD_CORE(name)                                                                           \
    name = reinterpret_cast<decltype(name)>(dlsym(library, #name));                                          \
    if (!name)                                                                                               \
    {                                                                                                        \
        ErrorString("OpenGL ES: missing core entry point " #name);                                           \
        complete = false;                                                                                    \
    }
    ZELTA_GLES2_ENTRY_POINTS(ZELTA_GLES_LOAD_CORE)
    if (IsGfxLevelES3(level) || IsGfxLevelCore(level))
    {
        // Required on these levels. The optional names that follow are looked up without an error
        // and may stay null, so callers must test them before use.
        ZELTA_GLES3_ENTRY_POINTS(ZELTA_GLES_LOAD_CORE)
#define ZELTA_GLES_LOAD_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(dlsym(library, #name));
        ZELTA_GLES_OPTIONAL_ENTRY_POINTS(ZELTA_GLES_LOAD_OPTIONAL)
#undef ZELTA_GLES_LOAD_OPTIONAL
    }
#undef ZELTA_GLES_LOAD_CORE
    return complete;
}

void ApiGLES::ReadExtensions()
{
    // Reset so that a second read does not append to the first.
    m_Extensions.clear();
    m_ExtensionString.clear();
    // The indexed query gives one name at a time and fills both the list and the joined string. In
    // the other branch m_Extensions stays empty, which tells QueryExtension to search the string.
    if (IsGfxLevelES3(m_Caps.level) && glGetStringi)
    {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLubyte* s = glGetStringi(GL_EXTENSIONS, GLuint(i));
            if (!s)
                continue;
            m_Extensions.emplace_back(reinterpret_cast<const char*>(s));
            if (!m_ExtensionString.empty())
                m_ExtensionString += ' ';
            m_ExtensionString += m_Extensions.back();
        }
    }
    else
    {
        const GLubyte* s = glGetString(GL_EXTENSIONS);
        m_ExtensionString = s ? reinterpret_cast<const char*>(s) : "";
    }
}

bool ApiGLES::QueryExtension(const char* name) const
{
    // With extensions turned off every query fails, so LoadExtensions fills nothing and callers
    // see a bare context.
    if (m_NoExtensions || !name)
        return false;
    // Whole names are compared here, so no word-boundary check is needed.
    if (!m_Extensions.empty())
    {
        for (const std::string& e : m_Extensions)
            if (e == name)
                return true;
        return false;
    }
    return gles::FindWholeWord(m_ExtensionString.c_str(), name);
}

std::string ApiGLES::GetExtensionString() const
{
    return m_NoExtensions ? std::string() : m_ExtensionString;
}

std::string ApiGLES::GetDriverString(GLenum query) const
{
    // Usable before Load, when the pointer is still null: the result is then an empty string, as
    // it is when the driver returns null.
    const GLubyte* s = glGetString ? glGetString(query) : nullptr;
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Fills entry points from the extensions the context reports. Needs ReadExtensions first, and the
// ES 3 pointers already cleared on an ES 2 level; otherwise they would be non-null and keep the
// suffixed versions out.
void ApiGLES::LoadExtensions(GfxDeviceLevelGL level)
{
    if (QueryExtension("GL_EXT_multisampled_render_to_texture"))
    {
        FillFromExtension(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
        FillFromExtension(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    }
    if (QueryExtension("GL_OES_vertex_array_object"))
    {
        FillFromExtension(glBindVertexArray, "glBindVertexArrayOES");
        FillFromExtension(glGenVertexArrays, "glGenVertexArraysOES");
        FillFromExtension(glDeleteVertexArrays, "glDeleteVertexArraysOES");
    }
    if (QueryExtension("GL_EXT_draw_buffers"))
        FillFromExtension(glDrawBuffers, "glDrawBuffersEXT");
    if (QueryExtension("GL_EXT_discard_framebuffer"))
        FillFromExtension(glDiscardFramebufferEXT, "glDiscardFramebufferEXT");
    if (QueryExtension("GL_EXT_map_buffer_range"))
    {
        FillFromExtension(glMapBufferRange, "glMapBufferRangeEXT");
        FillFromExtension(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        FillFromExtension(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (QueryExtension("GL_OES_mapbuffer"))
    {
        FillFromExtension(glMapBufferOES, "glMapBufferOES");
        // Already set if GL_EXT_map_buffer_range supplied it above; filled here for contexts that
        // have only GL_OES_mapbuffer.
        FillFromExtension(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (QueryExtension("GL_OES_get_program_binary"))
    {
        FillFromExtension(glGetProgramBinary, "glGetProgramBinaryOES");
        FillFromExtension(glProgramBinary, "glProgramBinaryOES");
    }
    if (QueryExtension("GL_EXT_texture_storage"))
    {
        FillFromExtension(glTexStorage2D, "glTexStorage2DEXT");
        FillFromExtension(glTexStorage3D, "glTexStorage3DEXT");
    }
    if (QueryExtension("GL_KHR_debug"))
    {
        // Desktop levels name them without the suffix.
        const bool desktop = IsGfxLevelCore(level);
        FillFromExtension(glPushDebugGroupKHR, desktop ? "glPushDebugGroup" : "glPushDebugGroupKHR");
        FillFromExtension(glPopDebugGroupKHR, desktop ? "glPopDebugGroup" : "glPopDebugGroupKHR");
        FillFromExtension(glObjectLabelKHR, desktop ? "glObjectLabel" : "glObjectLabelKHR");
    }
    if (QueryExtension("GL_EXT_disjoint_timer_query"))
    {
        FillFromExtension(glGenQueriesEXT, "glGenQueriesEXT");
        FillFromExtension(glDeleteQueriesEXT, "glDeleteQueriesEXT");
        FillFromExtension(glQueryCounterEXT, "glQueryCounterEXT");
        FillFromExtension(glGetQueryObjectuivEXT, "glGetQueryObjectuivEXT");
        FillFromExtension(glGetQueryObjectui64vEXT, "glGetQueryObjectui64vEXT");
    }
    if (level == kGfxLevelES2 && QueryExtension("GL_OES_texture_3D"))
    {
        // The same signatures as the ES 3 functions.
        FillFromExtension(glTexImage3D, "glTexImage3DOES");
        FillFromExtension(glTexSubImage3D, "glTexSubImage3DOES");
        FillFromExtension(glCompressedTexImage3D, "glCompressedTexImage3DOES");
        FillFromExtension(glCompressedTexSubImage3D, "glCompressedTexSubImage3DOES");
        FillFromExtension(glCopyTexSubImage3D, "glCopyTexSubImage3DOES");
    }
    if (QueryExtension("GL_OES_copy_image"))
        FillFromExtension(glCopyImageSubData, "glCopyImageSubDataOES");
    // Takes effect only if the OES extension left the pointer null.
    if (QueryExtension("GL_EXT_copy_image"))
        FillFromExtension(glCopyImageSubData, "glCopyImageSubDataEXT");
    // Builds matching names per suffix: GL_OES_draw_buffers_indexed leads to
    // glBlendFuncSeparateiOES. OES is tried first, so on a context with both, the EXT names fill
    // only what is still null.
    for (const char* suffix : {"OES", "EXT"})
        if (QueryExtension((std::string("GL_") + suffix + "_draw_buffers_indexed").c_str()))
        {
            FillFromExtension(glBlendFuncSeparatei, (std::string("glBlendFuncSeparatei") + suffix).c_str());
            FillFromExtension(glBlendEquationSeparatei,
                              (std::string("glBlendEquationSeparatei") + suffix).c_str());
            FillFromExtension(glColorMaski, (std::string("glColorMaski") + suffix).c_str());
        }
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        FillFromExtension(glBlendBarrierKHR, "glBlendBarrierKHR");
}
