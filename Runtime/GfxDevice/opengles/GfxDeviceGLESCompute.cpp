// Compute buffers and programs of the OpenGL ES device (ES 3.1 level). Buffers are storage buffers
// bound by binding point at dispatch; every dispatch ends with a barrier, so that later draws, copies
// and read-backs see what it wrote.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The handle's object field carries the GL name itself and not an address, so program 5 is stored
// as the pointer value 5. CreateComputeProgram does the reverse conversion.
GLuint ProgramName(ComputeProgramHandle program)
{
    return GLuint(reinterpret_cast<uintptr_t>(program.object));
}

// Storage buffers above this many bytes are refused: the size comes from callers and scripts.
constexpr size_t kMaxComputeBufferBytes = size_t(1) << 30;
} // namespace

// The result points into the map. It stays valid while other buffers are added, since
// unordered_map does not move its elements, but not after the entry itself is destroyed.
const GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id) const
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    return it == m_ComputeBuffers.end() ? nullptr : &it->second;
}

GLuint GfxDeviceGLES::GetComputeBufferName(ComputeBufferID id) const
{
    const ComputeBufferGLES* b = FindComputeBuffer(id);
    return b ? b->name : 0;
}

bool GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Api.GetCaps().hasComputeShader)
        return false;
    // The stride is tested for 0 before it is used as a divisor. Dividing the limit avoids the
    // overflow that count * stride could have: a stride of 16 allows 1073741824 / 16 = 67108864
    // elements.
    if (!id.IsValid() || count == 0 || stride == 0 || stride % 4 != 0 ||
        count > kMaxComputeBufferBytes / stride)
    {
        ErrorString(
            "ComputeBuffer: count and stride must be positive, the stride a multiple of 4, and the size "
            "at most 1 GiB");
        return false;
    }
    // Comes after the checks, so a refused request leaves the buffer already under this id
    // untouched. Without it, the assignment to the map below would overwrite the old GL names and
    // leak them. An unknown id makes it do nothing.
    DestroyComputeBuffer(id);
    ComputeBufferGLES b;
    b.size = count * stride;
    b.flags = flags;
    m_Api.glGenBuffers(1, &b.name);
    // The copy target is used for uploads because no draw or dispatch reads from it, so vertex,
    // index and storage bindings stay as they are.
    m_Api.BindCopyBuffer(b.name);
    m_Api.glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(b.size), nullptr, GL_DYNAMIC_DRAW);
    // OpenGL ES has no buffer clear: zeros go in from one small block, not a copy of the whole size.
    const std::vector<uint8_t> zeros(std::min<size_t>(b.size, 64 * 1024), 0);
    // For 150000 bytes the blocks start at 0, 65536 and 131072, and the last one is cut to the
    // remaining 18928. A buffer smaller than 64 KiB makes the block its own size and is filled in
    // one pass.
    for (size_t at = 0; at < b.size; at += zeros.size())
        m_Api.glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(at),
                              GLsizeiptr(std::min(zeros.size(), b.size - at)), zeros.data());
    // The counter gets a buffer of its own, so it takes no room from the elements and can be bound
    // to the atomic counter target separately. It starts at 0.
    if (flags & kComputeBufferCounter)
    {
        const uint32_t zero = 0;
        m_Api.glGenBuffers(1, &b.counter);
        m_Api.BindCopyBuffer(b.counter);
        m_Api.glBufferData(GL_COPY_WRITE_BUFFER, sizeof(zero), &zero, GL_DYNAMIC_DRAW);
    }
    m_ComputeBuffers[id.m_ID] = b;
    return true;
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = m_ComputeBuffers.find(id.m_ID);
    if (it == m_ComputeBuffers.end())
        return;
    // The cache has to drop the name before GL does. GL may return a deleted name from the next
    // glGenBuffers, and a cache that still held it would take the new buffer for already bound and
    // skip the bind.
    m_Api.ForgetBuffer(it->second.name);
    m_Api.glDeleteBuffers(1, &it->second.name);
    if (it->second.counter)
    {
        m_Api.ForgetBuffer(it->second.counter);
        m_Api.glDeleteBuffers(1, &it->second.counter);
    }
    m_ComputeBuffers.erase(it);
}

bool GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    const ComputeBufferGLES* b = FindComputeBuffer(id);
    // GL does not hand out 0 as a buffer name, so a counter of 0 means the buffer was made without
    // kComputeBufferCounter.
    if (!b || !b->counter)
    {
        ErrorString("ComputeBuffer.SetCounterValue: the buffer has no counter (not an append buffer)");
        return false;
    }
    m_Api.BindCopyBuffer(b->counter);
    m_Api.glBufferSubData(GL_COPY_WRITE_BUFFER, 0, sizeof(value), &value);
    return true;
}

bool GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest, uint32_t destOffset)
{
    const ComputeBufferGLES* src = FindComputeBuffer(source);
    const ComputeBufferGLES* dst = FindComputeBuffer(dest);
    // The size is tested before 4 is subtracted, because the subtraction is unsigned and would
    // wrap below 0. With a destination of 16 bytes, 12 is the last offset accepted.
    if (!src || !src->counter || !dst || destOffset % 4 != 0 || dst->size < 4 || destOffset > dst->size - 4)
    {
        ErrorString("ComputeBuffer.CopyCount: the source needs a counter, the destination 4 bytes at an "
                    "aligned offset");
        return false;
    }
    // The copy-read target is not cached: it is bound only around copies like this one.
    m_Api.glBindBuffer(GL_COPY_READ_BUFFER, src->counter);
    m_Api.BindCopyBuffer(dst->name);
    // The copy stays within GL, so the count is not read back to the CPU. Source and destination
    // may be the same id, since the counter lies in a separate buffer and the ranges cannot
    // overlap.
    m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, GLintptr(destOffset), 4);
    m_Api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return true;
}

bool GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset)
{
    const ComputeBufferGLES* b = FindComputeBuffer(id);
    // The offset is checked first so that b->size - offset cannot wrap, and the sum offset + size,
    // which could overflow, is not formed. With 100 bytes and an offset of 60, up to 40 bytes fit.
    if (!b || !data || size == 0 || offset > b->size || size > b->size - offset)
    {
        ErrorString("ComputeBuffer.SetData: no such buffer, or the range is outside it");
        return false;
    }
    m_Api.BindCopyBuffer(b->name);
    m_Api.glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
    return true;
}

bool GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* dest, size_t size, size_t offset)
{
    const ComputeBufferGLES* b = FindComputeBuffer(id);
    // Same range rule as in SetComputeBufferData. The refusal of size 0 matters here too, because
    // GL reports an error for mapping an empty range.
    if (!b || !dest || size == 0 || offset > b->size || size > b->size - offset)
    {
        ErrorString("ComputeBuffer.GetData: no such buffer, or the range is outside it");
        return false;
    }
    m_Api.BindCopyBuffer(b->name);
    // Mapping for reading waits for the GPU's writes to the buffer.
    const void* mapped =
        m_Api.glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), GL_MAP_READ_BIT);
    if (!mapped)
        return false;
    // The copy has to happen before the unmap, which ends the life of the mapped pointer.
    std::memcpy(dest, mapped, size);
    m_Api.glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    return true;
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const char* source)
{
    if (!m_Api.GetCaps().hasComputeShader || !source)
        return ComputeProgramHandle();
    // Kernels may come without their version line; compute needs ES 3.1 shading.
    std::string text = source;
    // GLSL wants the version directive ahead of all other code, so it is put in front. Without one
    // the text would be compiled as ES 1.00 shading language, which has no compute shaders.
    if (text.find("#version") == std::string::npos)
        text = "#version 310 es\n" + text;
    const GLuint shader = m_Api.glCreateShader(GL_COMPUTE_SHADER);
    const char* ptr = text.c_str();
    m_Api.glShaderSource(shader, 1, &ptr, nullptr);
    m_Api.glCompileShader(shader);
    GLint ok = 0;
    m_Api.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        m_Api.glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        printf_console("-------- Compute shader compilation failed\n%s\n", log);
        m_Api.glDeleteShader(shader);
        return ComputeProgramHandle();
    }
    const GLuint program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, shader);
    m_Api.glLinkProgram(program);
    // The shader is still attached, so GL only marks it here and frees it together with the
    // program. Doing this before the link check covers both outcomes.
    m_Api.glDeleteShader(shader);
    m_Api.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        m_Api.glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        printf_console("-------- GLSL link error: %s\n\n", log);
        m_Api.glDeleteProgram(program);
        return ComputeProgramHandle();
    }
    // Only linked programs are entered, and from here on the later calls accept the handle.
    m_ComputePrograms.push_back(program);
    ComputeProgramHandle handle;
    handle.object = reinterpret_cast<void*>(uintptr_t(program));
    return handle;
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    const GLuint name = ProgramName(program);
    auto it = std::find(m_ComputePrograms.begin(), m_ComputePrograms.end(), name);
    if (it != m_ComputePrograms.end())
    {
        // GL keeps a program alive while it is current, and the cache would go on reporting the
        // name as bound. Unbinding first lets the deletion take effect and keeps the two in step.
        if (m_Api.GetBoundProgram() == name)
            m_Api.BindProgram(0);
        m_Api.glDeleteProgram(name);
        m_ComputePrograms.erase(it);
    }
    // The handle is reset even when its name is not in the list, so destroying a second copy of a
    // handle is harmless to the programs that remain.
    program = ComputeProgramHandle();
}

// GL has one current program for draws and compute alike, so each method here that binds a compute
// program to use it ends with this call.
void GfxDeviceGLES::RebindDrawProgram()
{
    // Draws after a dispatch use the program that was set for them.
    m_Api.BindProgram(m_Program ? m_Program->GetProgram() : 0);
}

bool GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const char* name, const void* values,
                                      int words, bool isInt)
{
    const GLuint p = ProgramName(program);
    if (std::find(m_ComputePrograms.begin(), m_ComputePrograms.end(), p) == m_ComputePrograms.end() ||
        !name || !values || words < 1 || words > 4)
        return false;
    // The lookup does not need the program to be bound, so a failure leaves the bindings alone. GL
    // compilers drop uniforms that do not affect the result, so false can also mean that the
    // kernel declares the name but does not use it.
    const GLint location = m_Api.glGetUniformLocation(p, name);
    if (location < 0)
        return false;
    // The glUniform calls write to the current program, so the bind has to come before them. The
    // value then stays with that program for later dispatches.
    m_Api.BindProgram(p);
    const GLint* iv = static_cast<const GLint*>(values);
    const GLfloat* fv = static_cast<const GLfloat*>(values);
    switch (words)
    {
    case 1:
        isInt ? m_Api.glUniform1iv(location, 1, iv) : m_Api.glUniform1fv(location, 1, fv);
        break;
    case 2:
        isInt ? m_Api.glUniform2iv(location, 1, iv) : m_Api.glUniform2fv(location, 1, fv);
        break;
    case 3:
        isInt ? m_Api.glUniform3iv(location, 1, iv) : m_Api.glUniform3fv(location, 1, fv);
        break;
    // The check above limits words to 1 to 4, so this case stands for 4.
    default:
        isInt ? m_Api.glUniform4iv(location, 1, iv) : m_Api.glUniform4fv(location, 1, fv);
        break;
    }
    RebindDrawProgram();
    return true;
}

bool GfxDeviceGLES::UpdateComputeResources(ComputeProgramHandle program, int count,
                                           const ComputeBufferBinding* bindings)
{
    if (!program.IsValid() || count < 0 || (count > 0 && !bindings))
        return false;
    // Entries are checked and bound one at a time. If the third is refused, the first two are
    // already bound when the method returns false.
    for (int i = 0; i < count; ++i)
    {
        const ComputeBufferGLES* b = FindComputeBuffer(bindings[i].buffer);
        if (!b || bindings[i].binding < 0 || bindings[i].binding >= m_Api.GetCaps().maxComputeStorageBlocks)
        {
            ErrorString("Compute: buffer binding to a missing buffer or past the device's storage bindings");
            return false;
        }
        if (b->counter && bindings[i].binding >= m_Api.GetCaps().maxComputeAtomicCounterBuffers)
        {
            ErrorString("Compute: an append buffer's counter binding is past the device's atomic counter "
                        "bindings");
            return false;
        }
        // Indexed bindings belong to the context and not to the program, so they stay in place for
        // the dispatch that follows.
        m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(bindings[i].binding), b->name);
        // Storage and atomic counter bindings are numbered separately, so both can use the same
        // index. A kernel reading an append buffer at binding 2 has to declare its counter at
        // atomic counter binding 2.
        if (b->counter)
            m_Api.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(bindings[i].binding), b->counter);
    }
    return true;
}

// Binds the program but no buffers, so UpdateComputeResources has to run before it for kernels
// that use any.
bool GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z)
{
    const GLuint p = ProgramName(program);
    if (std::find(m_ComputePrograms.begin(), m_ComputePrograms.end(), p) == m_ComputePrograms.end())
        return false;
    // OpenGL ES guarantees 65535 groups in each direction.
    if (x < 1 || y < 1 || z < 1 || x > 65535 || y > 65535 || z > 65535)
    {
        ErrorString("Compute: thread group counts must be 1 to 65535");
        return false;
    }
    m_Api.BindProgram(p);
    m_Api.glDispatchCompute(GLuint(x), GLuint(y), GLuint(z));
    m_Api.glMemoryBarrier(GL_ALL_BARRIER_BITS);
    RebindDrawProgram();
    return true;
}

bool GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args,
                                                   uint32_t offset)
{
    const GLuint p = ProgramName(program);
    const ComputeBufferGLES* b = FindComputeBuffer(args);
    // The arguments are three 32-bit group counts, 12 bytes in all. A buffer of 16 bytes allows
    // the offsets 0 and 4, while 8 would read past its end. Testing the size first keeps the
    // unsigned subtraction from wrapping.
    if (std::find(m_ComputePrograms.begin(), m_ComputePrograms.end(), p) == m_ComputePrograms.end() || !b ||
        !(b->flags & kComputeBufferIndirectArgs) || offset % 4 != 0 || b->size < 12 || offset > b->size - 12)
    {
        ErrorString("Compute: indirect arguments need an argument buffer with 12 bytes at an aligned offset");
        return false;
    }
    m_Api.BindProgram(p);
    m_Api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, b->name);
    // The offset counts bytes into the buffer bound above. The group counts may come from an
    // earlier dispatch, whose closing barrier makes them visible to this command.
    m_Api.glDispatchComputeIndirect(GLintptr(offset));
    m_Api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    m_Api.glMemoryBarrier(GL_ALL_BARRIER_BITS);
    RebindDrawProgram();
    return true;
}
