// Random-write targets of draws (ES 3.1 level): textures bound as images and compute buffers bound as
// storage for fragment programs. A barrier runs whenever the set changes, so what the draws wrote is
// seen by whatever reads it next.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The formats OpenGL ES 3.1 lets an image unit read and write.
bool IsImageFormat(GLenum format)
{
    switch (format)
    {
    case GL_RGBA32F:
    case GL_RGBA16F:
    case GL_R32F:
    case GL_RGBA8:
    case GL_RGBA8_SNORM:
    case GL_RGBA32UI:
    case GL_RGBA16UI:
    case GL_RGBA8UI:
    case GL_R32UI:
    case GL_RGBA32I:
    case GL_RGBA16I:
    case GL_RGBA8I:
    case GL_R32I:
        return true;
    default:
        return false;
    }
}
} // namespace

void GfxDeviceGLES::FinishRandomWrites()
{
    if (HasActiveRandomWriteTarget())
        m_Api.glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

bool GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    if (!caps.hasComputeShader || caps.maxFragmentImageUniforms == 0)
    {
        ErrorString("Random-write textures are not supported by this device");
        return false;
    }
    const GLESTexture* t = FindTexture(texture);
    if (index < 0 || index >= caps.maxImageUnits || !t || !IsImageFormat(t->storageFormat))
    {
        ErrorString("Random-write texture: the unit is past the device's image units, or the texture has no "
                    "immutable storage of an image format");
        return false;
    }
    FinishRandomWrites();
    // Every slice of 3D, array and cube textures is writable, as layers of mip 0.
    const GLboolean layered = t->dim == kTexDim2D ? GL_FALSE : GL_TRUE;
    m_Api.glBindImageTexture(GLuint(index), t->name, 0, layered, 0, GL_READ_WRITE, t->storageFormat);
    m_RandomWriteImages |= 1u << index;
    return true;
}

bool GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    if (!caps.hasComputeShader || caps.maxFragmentStorageBlocks == 0)
    {
        ErrorString("Random-write buffers are not supported by this device");
        return false;
    }
    const ComputeBufferGLES* b = FindComputeBuffer(buffer);
    if (index < 0 || index >= caps.maxFragmentStorageBlocks || !b ||
        (b->counter && index >= caps.maxFragmentAtomicCounterBuffers))
    {
        ErrorString("Random-write buffer: no such buffer, or the binding is past the device's fragment "
                    "storage (or counter) bindings");
        return false;
    }
    FinishRandomWrites();
    m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(index), b->name);
    if (b->counter)
        m_Api.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(index), b->counter);
    m_RandomWriteBuffers |= 1u << index;
    return true;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    FinishRandomWrites();
    for (int i = 0; i < 32; ++i)
    {
        if (m_RandomWriteImages & (1u << i))
            m_Api.glBindImageTexture(GLuint(i), 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
        if (m_RandomWriteBuffers & (1u << i))
        {
            m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(i), 0);
            m_Api.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 0);
        }
    }
    m_RandomWriteImages = 0;
    m_RandomWriteBuffers = 0;
}
