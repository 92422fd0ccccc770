/*
 * Lists GL function names as X macros and generates nothing until a list is expanded. The user
 * passes a macro X, which the preprocessor applies to each entry, so one list can serve to declare
 * the pointers, load them by name or reset them. With X(name) defined as void* name; the entry
 * X(glClear) becomes void* glClear; and the next entries follow in the same way. The lists are
 * split by how sure a context is to have the function. The core lists pass X a name alone, while
 * the extension list passes a name and a pointer type, so it needs an X with two parameters.
 */
#pragma once
// The entry points of the ApiGLES table. Core ES 2.0 functions are loaded for every level; the ES 3
// set for levels 2 to 4. Extension variants fill pointers that are still empty.
// No include guard use beyond pragma: the lists are macros expanded with different definitions.

#define ZELTA_GLES2_ENTRY_POINTS(X)                                                                          \
    X(glActiveTexture)                                                                                       \
    X(glAttachShader)                                                                                        \
    X(glBindAttribLocation)                                                                                  \
    X(glBindBuffer)                                                                                          \
    X(glBindFramebuffer)                                                                                     \
    X(glBindRenderbuffer)                                                                                    \
    X(glBindTexture)                                                                                         \
    X(glBlendEquation)                                                                                       \
    X(glBlendEquationSeparate)                                                                               \
    X(glBlendFuncSeparate)                                                                                   \
    X(glBufferData)                                                                                          \
    X(glBufferSubData)                                                                                       \
    X(glCheckFramebufferStatus)                                                                              \
    X(glClear)                                                                                               \
    X(glClearColor)                                                                                          \
    X(glClearDepthf)                                                                                         \
    X(glClearStencil)                                                                                        \
    X(glColorMask)                                                                                           \
    X(glCompressedTexImage2D)                                                                                \
    X(glCompressedTexSubImage2D)                                                                             \
    X(glCopyTexSubImage2D)                                                                                   \
    X(glCompileShader)                                                                                       \
    X(glCreateProgram)                                                                                       \
    X(glCreateShader)                                                                                        \
    X(glCullFace)                                                                                            \
    X(glDeleteBuffers)                                                                                       \
    X(glDeleteFramebuffers)                                                                                  \
    X(glDeleteProgram)                                                                                       \
    X(glDeleteRenderbuffers)                                                                                 \
    X(glDeleteShader)                                                                                        \
    X(glDeleteTextures)                                                                                      \
    X(glDepthFunc)                                                                                           \
    X(glDepthMask)                                                                                           \
    X(glDisable)                                                                                             \
    X(glDisableVertexAttribArray)                                                                            \
    X(glDrawArrays)                                                                                          \
    X(glDrawElements)                                                                                        \
    X(glEnable)                                                                                              \
    X(glEnableVertexAttribArray)                                                                             \
    X(glFinish)                                                                                              \
    X(glFlush)                                                                                               \
    X(glFramebufferRenderbuffer)                                                                             \
    X(glFramebufferTexture2D)                                                                                \
    X(glFrontFace)                                                                                           \
    X(glGenBuffers)                                                                                          \
    X(glGenerateMipmap)                                                                                      \
    X(glGenFramebuffers)                                                                                     \
    X(glGenRenderbuffers)                                                                                    \
    X(glGenTextures)                                                                                         \
    X(glGetActiveUniform)                                                                                    \
    X(glGetError)                                                                                            \
    X(glGetIntegerv)                                                                                         \
    X(glGetFloatv)                                                                                           \
    X(glGetProgramInfoLog)                                                                                   \
    X(glGetProgramiv)                                                                                        \
    X(glGetShaderInfoLog)                                                                                    \
    X(glGetShaderiv)                                                                                         \
    X(glGetString)                                                                                           \
    X(glGetUniformLocation)                                                                                  \
    X(glLinkProgram)                                                                                         \
    X(glPixelStorei)                                                                                         \
    X(glPolygonOffset)                                                                                       \
    X(glReadPixels)                                                                                          \
    X(glRenderbufferStorage)                                                                                 \
    X(glScissor)                                                                                             \
    X(glShaderSource)                                                                                        \
    X(glStencilFuncSeparate)                                                                                 \
    X(glStencilMask)                                                                                         \
    X(glStencilOpSeparate)                                                                                   \
    X(glTexImage2D)                                                                                          \
    X(glTexParameterf)                                                                                       \
    X(glTexParameteri)                                                                                       \
    X(glTexSubImage2D)                                                                                       \
    X(glUniform1iv)                                                                                          \
    X(glUniform1fv)                                                                                          \
    X(glUniform2fv)                                                                                          \
    X(glUniform3fv)                                                                                          \
    X(glUniform4fv)                                                                                          \
    X(glUniform2iv)                                                                                          \
    X(glUniform3iv)                                                                                          \
    X(glUniform4iv)                                                                                          \
    X(glUniformMatrix3fv)                                                                                    \
    X(glUniformMatrix4fv)                                                                                    \
    X(glUseProgram)                                                                                          \
    X(glVertexAttribPointer)                                                                                 \
    X(glViewport)

// An ES 2.0 context need not have these, so a caller checks the pointer or a capability first, as
// the GfxDeviceGLES destructor does before glDeleteVertexArrays and EndFrame before
// glInvalidateFramebuffer. Entries have no separator between them: X has to bring its own
// semicolon or comma. When adding a name, end each line but the last with a backslash as its final
// character, and put no double-slash comment inside the list, because the lines are joined before
// comments are removed and it would swallow the entries after it.
#define ZELTA_GLES3_ENTRY_POINTS(X)                                                                          \
    X(glBindVertexArray)                                                                                     \
    X(glGenVertexArrays)                                                                                     \
    X(glDeleteVertexArrays)                                                                                  \
    X(glGetStringi)                                                                                          \
    X(glMapBufferRange)                                                                                      \
    X(glUnmapBuffer)                                                                                         \
    X(glFlushMappedBufferRange)                                                                              \
    X(glInvalidateFramebuffer)                                                                               \
    X(glBlitFramebuffer)                                                                                     \
    X(glRenderbufferStorageMultisample)                                                                      \
    X(glTexStorage2D)                                                                                        \
    X(glGetProgramBinary)                                                                                    \
    X(glProgramBinary)                                                                                       \
    X(glProgramParameteri)                                                                                   \
    X(glBindSampler)                                                                                         \
    X(glFenceSync)                                                                                           \
    X(glClientWaitSync)                                                                                      \
    X(glDeleteSync)                                                                                          \
    X(glDrawBuffers)                                                                                         \
    X(glReadBuffer)                                                                                          \
    X(glBindBufferBase)                                                                                      \
    X(glCopyBufferSubData)                                                                                   \
    X(glTexImage3D)                                                                                          \
    X(glTexSubImage3D)                                                                                       \
    X(glTexStorage3D)                                                                                        \
    X(glCompressedTexImage3D)                                                                                \
    X(glCompressedTexSubImage3D)                                                                             \
    X(glCopyTexSubImage3D)                                                                                   \
    X(glFramebufferTextureLayer)                                                                             \
    X(glDrawArraysInstanced)                                                                                 \
    X(glDrawElementsInstanced)

// Core entry points of ES 3.1 and 3.2: looked up without failing, used only where the capabilities say
// the context has them (extensions of the same signature may fill them on older contexts).
#define ZELTA_GLES_OPTIONAL_ENTRY_POINTS(X)                                                                  \
    X(glDispatchCompute)                                                                                     \
    X(glDispatchComputeIndirect)                                                                             \
    X(glMemoryBarrier)                                                                                       \
    X(glBindImageTexture)                                                                                    \
    X(glDrawArraysIndirect)                                                                                  \
    X(glDrawElementsIndirect)                                                                                \
    X(glCopyImageSubData)                                                                                    \
    X(glBlendFuncSeparatei)                                                                                  \
    X(glBlendEquationSeparatei)                                                                              \
    X(glColorMaski)

// Entry points that exist only as extensions, with their pointer types.
#define ZELTA_GLES_EXTENSION_ENTRY_POINTS(X)                                                                 \
    X(glDiscardFramebufferEXT, PFNGLDISCARDFRAMEBUFFEREXTPROC)                                               \
    X(glMapBufferOES, PFNGLMAPBUFFEROESPROC)                                                                 \
    X(glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)                     \
    X(glGenQueriesEXT, PFNGLGENQUERIESEXTPROC)                                                               \
    X(glDeleteQueriesEXT, PFNGLDELETEQUERIESEXTPROC)                                                         \
    X(glQueryCounterEXT, PFNGLQUERYCOUNTEREXTPROC)                                                           \
    X(glGetQueryObjectuivEXT, PFNGLGETQUERYOBJECTUIVEXTPROC)                                                 \
    X(glGetQueryObjectui64vEXT, PFNGLGETQUERYOBJECTUI64VEXTPROC)                                             \
    X(glPushDebugGroupKHR, PFNGLPUSHDEBUGGROUPKHRPROC)                                                       \
    X(glPopDebugGroupKHR, PFNGLPOPDEBUGGROUPKHRPROC)                                                         \
    X(glObjectLabelKHR, PFNGLOBJECTLABELKHRPROC)                                                             \
    X(glBlendBarrierKHR, PFNGLBLENDBARRIERKHRPROC)

// Expands the three one-argument lists in a row with the same X, for work that treats all core
// names alike. The extension list cannot join them, since its entries pass two arguments. A name
// may stand in only one of the three lists: an X that declares a member would otherwise declare it
// twice. Being listed here does not mean that a pointer is filled, because the optional entries
// are looked up without failing and the ES 3 set depends on the level. Work that must tell
// required names from optional ones has to expand the single lists instead.
#define ZELTA_GLES_ALL_CORE_ENTRY_POINTS(X)                                                                  \
    ZELTA_GLES2_ENTRY_POINTS(X) ZELTA_GLES3_ENTRY_POINTS(X) ZELTA_GLES_OPTIONAL_ENTRY_POINTS(X)
