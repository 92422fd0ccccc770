/*
 * Recycles GL buffer objects so that a buffer which queued GPU work may still read is not handed
 * out for new writes. AcquireBuffer takes one from the free pool of its usage or creates it,
 * RecordRender stamps it with the current frame, and ReleaseBuffer gives it back, directly to the
 * pool or through the pending list. AdvanceFrame, called once per frame, moves the completed frame
 * forward and frees pending buffers that it now covers. SetApi has to come before the first
 * buffer, since GetApi dereferences the pointer.
 */
#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

// The cases cover 0 to 10, matching kDataBufferUsageCount. A new usage needs a case here and a
// larger count, because the value also indexes m_Free.
GLenum TranslateDataBufferUsage(int usage)
{
    switch (usage)
    {
    case 0:
    case 4:
    case 7:
        return GL_STATIC_DRAW;
    case 1:
    case 5:
    case 8:
    case 9:
    case 10:
        return GL_DYNAMIC_DRAW;
    case 2:
    case 6:
        return GL_STREAM_DRAW;
    case 3:
        return GL_STATIC_COPY;
    default:
        printf_console("ERROR: Invalid DataBufferGLES usage: %d", usage);
        return GL_DYNAMIC_DRAW;
    }
}

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, size_t size, int usage, bool clear)
    : m_Manager(manager), m_Size(size), m_Usage(usage), m_GLUsage(TranslateDataBufferUsage(usage))
{
    ApiGLES& api = m_Manager.GetApi();
    // glGenBuffers only reserves a name. Without clear, storage waits for the first Upload or Map,
    // so a full upload allocates just once.
    api.glGenBuffers(1, &m_Buffer);
    if (clear)
    {
        std::vector<uint8_t> zeros(size, 0);
        Upload(0, size, zeros.data());
    }
}

DataBufferGLES::~DataBufferGLES()
{
    // The name is 0 after Abandon, and then no GL call is made.
    if (m_Buffer)
    {
        ApiGLES& api = m_Manager.GetApi();
        api.ForgetBuffer(m_Buffer);
        api.glDeleteBuffers(1, &m_Buffer);
    }
}

void DataBufferGLES::EnsureStorage()
{
    if (m_StorageSpecified)
        return;
    ApiGLES& api = m_Manager.GetApi();
    // GL acts on whatever is bound to the target, so the bind must come directly before the call
    // that uses it.
    api.BindCopyBuffer(m_Buffer);
    api.glBufferData(IsGfxLevelES3(api.GetCaps().level) ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER,
                     GLsizeiptr(m_Size), nullptr, m_GLUsage);
    m_StorageSpecified = true;
    m_LastRespecFrame = m_Manager.GetFrameNumber();
}

bool DataBufferGLES::Upload(size_t offset, size_t size, const void* data)
{
    // Subtracting instead of adding keeps a huge size from wrapping past the check. With m_Size
    // 100 and offset 80, a size of 30 exceeds the remaining 20 and is refused.
    if (offset > m_Size || size > m_Size - offset)
    {
        ErrorString("Buffer upload outside the buffer");
        return false;
    }
    ApiGLES& api = m_Manager.GetApi();
    const GLenum target = IsGfxLevelES3(api.GetCaps().level) ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER;
    api.BindCopyBuffer(m_Buffer);
    // A full write specifies the storage anew, which lets the driver supply fresh memory. A
    // partial write needs existing storage, hence EnsureStorage below.
    if (offset == 0 && size == m_Size)
    {
        api.glBufferData(target, GLsizeiptr(size), data, m_GLUsage);
        m_StorageSpecified = true;
        m_LastRespecFrame = m_Manager.GetFrameNumber();
    }
    else
    {
        EnsureStorage();
        api.BindCopyBuffer(m_Buffer);
        if (size)
            api.glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    }
    m_LastUpdateFrame = m_Manager.GetFrameNumber();
    return true;
}

// Returns null for an empty or out-of-range request, a missing entry point or a failed map.
// m_Mapped then guards the other two calls, so flushing or unmapping after a first failed map does
// nothing.
void* DataBufferGLES::Map(size_t offset, size_t size, GLbitfield access)
{
    ApiGLES& api = m_Manager.GetApi();
    if (!api.glMapBufferRange || offset > m_Size || size > m_Size - offset || size == 0)
        return nullptr;
    EnsureStorage();
    const GLenum target = IsGfxLevelES3(api.GetCaps().level) ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER;
    api.BindCopyBuffer(m_Buffer);
    void* p = api.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size), access);
    m_Mapped = p != nullptr;
    m_LastUpdateFrame = m_Manager.GetFrameNumber();
    return p;
}

void DataBufferGLES::FlushMappedRange(size_t offset, size_t size)
{
    ApiGLES& api = m_Manager.GetApi();
    if (!m_Mapped || !api.glFlushMappedBufferRange || size == 0)
        return;
    const GLenum target = IsGfxLevelES3(api.GetCaps().level) ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER;
    api.BindCopyBuffer(m_Buffer);
    // GL counts this offset from the start of the mapped range: after Map(256, ...), offset 0
    // means byte 256 of the buffer.
    api.glFlushMappedBufferRange(target, GLintptr(offset), GLsizeiptr(size));
}

void DataBufferGLES::Unmap()
{
    ApiGLES& api = m_Manager.GetApi();
    if (!m_Mapped || !api.glUnmapBuffer)
        return;
    const GLenum target = IsGfxLevelES3(api.GetCaps().level) ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER;
    api.BindCopyBuffer(m_Buffer);
    api.glUnmapBuffer(target);
    m_Mapped = false;
}

uint32_t DataBufferGLES::GetRenderAge() const
{
    return m_Manager.GetFrameNumber() - m_LastRenderFrame;
}

bool DataBufferGLES::UpdateCausesStall() const
{
    // Drawn in frame 5 with frame 4 completed, the buffer is busy; once 5 completes it is not.
    // m_Rendered keeps a buffer that was never drawn from counting as busy.
    return m_Rendered && m_LastRenderFrame > m_Manager.GetCompletedFrame();
}

// The caller holds the buffer until ReleaseBuffer; meanwhile the manager keeps no pointer to it,
// so Clear and InvalidateAll do not reach it.
DataBufferGLES* BufferManagerGLES::AcquireBuffer(size_t size, int usage, bool clear)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
        usage = 1;
    auto& set = m_Free[usage];
    auto it = set.lower_bound(size);
    // For 1000 bytes a free buffer of 1499 is reused and one of 1500 is not. A request for 0 bytes
    // creates a new buffer each time.
    if (it == set.end() || double(it->first) >= double(size) * 1.5)
        return new DataBufferGLES(*this, size, usage, clear);
    DataBufferGLES* buffer = it->second;
    set.erase(it);
    if (clear)
    {
        // The reused buffer may be larger than asked for, so its whole size is zeroed. Without
        // clear it keeps its old contents.
        std::vector<uint8_t> zeros(buffer->GetSize(), 0);
        buffer->Upload(0, zeros.size(), zeros.data());
    }
    return buffer;
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    if (buffer->UpdateCausesStall())
        m_Pending.push_back(buffer);
    else
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    const bool fences = m_UseFences && m_Api && m_Api->GetCaps().hasFenceSync;
    if (fences)
    {
        size_t done = 0;
        // Fences are queued oldest first and polled with a zero timeout, so this never blocks. If
        // those of frames 3 and 4 have signalled but 5 has not, the completed frame becomes 4.
        while (done < m_Fences.size() &&
               m_Api->glClientWaitSync(m_Fences[done].first, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_CompletedFrame = m_Fences[done].second;
            m_Api->glDeleteSync(m_Fences[done].first);
            ++done;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + long(done));
        // Inserted before the frame number goes up, so the fence stands for the frame that is
        // ending and the commands issued in it.
        m_Fences.emplace_back(m_Api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_FrameNumber);
    }
    else
    {
        // Without fences the frame that ends now counts as done. Counting up from a completed frame
        // that fences had left behind would keep buffers pending for as many frames as it lagged.
        m_CompletedFrame = m_FrameNumber;
    }
    m_FrameNumber += 1;
    std::vector<DataBufferGLES*> still;
    // Must run after m_CompletedFrame is updated, or buffers would wait a frame longer than
    // needed.
    for (DataBufferGLES* b : m_Pending)
    {
        if (b->UpdateCausesStall())
            still.push_back(b);
        else
            m_Free[b->GetUsage()].emplace(b->GetSize(), b);
    }
    m_Pending.swap(still);
    if (m_FrameNumber % 10 == 0)
        PruneFreeBuffers();
}

void BufferManagerGLES::PruneFreeBuffers()
{
    for (auto& set : m_Free)
    {
        for (auto it = set.begin(); it != set.end();)
        {
            DataBufferGLES* b = it->second;
            const uint32_t age = b->GetRenderAge();
            const uint32_t sizeTerm = uint32_t(std::min<size_t>(b->GetSize() / 6000, 50));
            // Large buffers leave sooner. Below 6000 bytes the age must reach 59 frames; from
            // 300000 bytes the term is capped at 50 and an age of 9 is enough.
            if (age + sizeTerm >= 59 && !b->UpdateCausesStall())
            {
                delete b;
                it = set.erase(it);
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES::InvalidateAll()
{
    // The context that owned these names is gone: forget them without deleting.
    for (auto& set : m_Free)
    {
        for (auto& entry : set)
        {
            // Abandon must precede delete, otherwise the destructor would call glDeleteBuffers on
            // a name from the lost context.
            entry.second->Abandon();
            delete entry.second;
        }
        set.clear();
    }
    for (DataBufferGLES* b : m_Pending)
    {
        b->Abandon();
        delete b;
    }
    m_Pending.clear();
    m_Fences.clear();
}

// Needs the context current, because the destructors and glDeleteSync issue GL calls. Pending
// buffers go too, without waiting for their frames.
void BufferManagerGLES::Clear()
{
    for (auto& set : m_Free)
    {
        for (auto& entry : set)
            delete entry.second;
        set.clear();
    }
    for (DataBufferGLES* b : m_Pending)
        delete b;
    m_Pending.clear();
    if (m_Api && m_Api->glDeleteSync)
        for (auto& f : m_Fences)
            m_Api->glDeleteSync(f.first);
    m_Fences.clear();
}

size_t BufferManagerGLES::GetFreeBufferCount() const
{
    size_t n = 0;
    for (const auto& set : m_Free)
        n += set.size();
    return n;
}

BufferManagerGLES& GetBufferManagerGLES()
{
    static BufferManagerGLES s_Manager;
    return s_Manager;
}
