#pragma once
// Pooled GL buffer objects. A buffer the GPU may still read is never re-specified: writers take
// another one and the old one waits in a pending list until its frame has completed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

class ApiGLES;
class BufferManagerGLES;

constexpr int kDataBufferUsageCount = 11;
GLenum TranslateDataBufferUsage(int usage);

class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& manager, size_t size, int usage, bool clear);
    ~DataBufferGLES();

    // False when offset + size is past the buffer.
    bool Upload(size_t offset, size_t size, const void* data);
    void* Map(size_t offset, size_t size, GLbitfield access);
    void FlushMappedRange(size_t offset, size_t size);
    void Unmap();
    inline void RecordRender(); // every draw calls it: inline below the manager
    uint32_t GetRenderAge() const;
    bool UpdateCausesStall() const;

    GLuint GetBuffer() const { return m_Buffer; }
    size_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    // The GL name belongs to a context that is gone: the destructor must not delete it.
    void Abandon() { m_Buffer = 0; }

private:
    void EnsureStorage();
    BufferManagerGLES& m_Manager;
    GLuint m_Buffer = 0;
    size_t m_Size = 0;
    int m_Usage = 0;
    GLenum m_GLUsage = GL_DYNAMIC_DRAW;
    bool m_StorageSpecified = false;
    uint32_t m_LastRespecFrame = 0;
    uint32_t m_LastUpdateFrame = 0;
    uint32_t m_LastRenderFrame = 0;
    bool m_Rendered = false;
    bool m_Mapped = false;
};

class BufferManagerGLES
{
public:
    void SetApi(ApiGLES* api) { m_Api = api; }
    ApiGLES& GetApi() { return *m_Api; }

    // The smallest free buffer of at least `size` bytes unless it is 1.5 x size or larger; else a new one.
    DataBufferGLES* AcquireBuffer(size_t size, int usage, bool clear = false);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    void PruneFreeBuffers();
    // Forgets every buffer without GL calls (the context is gone).
    void InvalidateAll();
    // Deletes every pooled buffer.
    void Clear();

    uint32_t GetFrameNumber() const { return m_FrameNumber; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetFreeBufferCount() const;
    size_t GetPendingBufferCount() const { return m_Pending.size(); }
    // For tests of the pool: pretends frames pass without GPU work.
    void SetUseFences(bool use) { m_UseFences = use; }

private:
    ApiGLES* m_Api = nullptr;
    uint32_t m_FrameNumber = 1;
    uint32_t m_CompletedFrame = 0;
    std::multimap<size_t, DataBufferGLES*> m_Free[kDataBufferUsageCount];
    std::vector<DataBufferGLES*> m_Pending;
    std::vector<std::pair<GLsync, uint32_t>> m_Fences;
    bool m_UseFences = true;
};

BufferManagerGLES& GetBufferManagerGLES();

inline void DataBufferGLES::RecordRender()
{
    m_LastRenderFrame = m_Manager.GetFrameNumber();
    m_Rendered = true;
}
