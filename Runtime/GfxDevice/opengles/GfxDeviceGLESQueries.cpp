// GPU timer queries (timestamps of the disjoint timer extension), debug groups, and the device's
// capabilities as the layers above see them.
#include <algorithm>

#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TextureFormatGLES.h"
#include "Runtime/Logging/LogAssert.h"

class TimerQueryGLES : public GfxTimerQuery
{
public:
    explicit TimerQueryGLES(GfxDeviceGLES& device) : m_Device(device)
    {
        m_Device.m_Api.glGenQueriesEXT(1, &m_Query);
    }
    GLuint GetName() const { return m_Query; }

    void Measure() override
    {
        ApiGLES& api = m_Device.m_Api;
        api.glQueryCounterEXT(m_Query, GL_TIMESTAMP_EXT);
        m_Previous = m_Device.m_LastMeasuredQuery;
        m_Device.m_LastMeasuredQuery = m_Query;
        m_Measured = true;
    }

    uint64_t GetElapsed(uint32_t flags) override
    {
        if (!m_Measured || m_Previous == 0)
            return kInvalidTime;
        ApiGLES& api = m_Device.m_Api;
        // Waiting finishes the GPU's work once; a stamp still missing after that (its name already
        // released, kTimerQueryFrames frames on) has no result.
        if (flags & kWaitForResult)
            api.Submit(1);
        for (GLuint q : {m_Previous, m_Query})
        {
            GLuint available = 0;
            api.glGetQueryObjectuivEXT(q, GL_QUERY_RESULT_AVAILABLE_EXT, &available);
            if (!available)
                return kInvalidTime;
        }
        // A disjoint event (clock change, power state) makes the two stamps incomparable.
        GLint disjoint = 0;
        api.glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
        if (disjoint)
            return kInvalidTime;
        GLuint64 start = 0, end = 0;
        api.glGetQueryObjectui64vEXT(m_Previous, GL_QUERY_RESULT_EXT, &start);
        api.glGetQueryObjectui64vEXT(m_Query, GL_QUERY_RESULT_EXT, &end);
        return end >= start ? uint64_t(end - start) : kInvalidTime;
    }

private:
    GfxDeviceGLES& m_Device;
    GLuint m_Query = 0;
    GLuint m_Previous = 0;
    bool m_Measured = false;
};

GfxTimerQuery* GfxDeviceGLES::CreateTimerQuery()
{
    if (!m_Api.GetCaps().hasTimerQuery)
        return nullptr;
    return new TimerQueryGLES(*this);
}

void GfxDeviceGLES::DeleteTimerQuery(GfxTimerQuery* query)
{
    if (!query)
        return;
    // A later query may still time from it: its name lives on for a few frames of queries.
    const GLuint name = static_cast<TimerQueryGLES*>(query)->GetName();
    if (name)
        m_DeadQueries.push_back({name, m_TimerFrame});
    delete query;
}

void GfxDeviceGLES::BeginTimerQueries()
{
    if (!m_Api.GetCaps().hasTimerQuery || m_TimerQueriesActive)
        return;
    m_TimerFrame += 1;
    // Results are read a few frames late: a released name (a deleted query, an old frame start) is kept
    // until no query measured since could time from it.
    auto it = m_DeadQueries.begin();
    for (; it != m_DeadQueries.end() && it->frame + kTimerQueryFrames <= m_TimerFrame; ++it)
        m_Api.glDeleteQueriesEXT(1, &it->name);
    m_DeadQueries.erase(m_DeadQueries.begin(), it);
    if (m_FrameStartQuery)
        m_DeadQueries.push_back({m_FrameStartQuery, m_TimerFrame});
    m_Api.glGenQueriesEXT(1, &m_FrameStartQuery);
    GLint disjoint = 0;
    m_Api.glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint); // reading it clears it for this frame
    m_Api.glQueryCounterEXT(m_FrameStartQuery, GL_TIMESTAMP_EXT);
    m_LastMeasuredQuery = m_FrameStartQuery;
    m_TimerQueriesActive = true;
}

void GfxDeviceGLES::EndTimerQueries(bool waitForCompletion)
{
    if (!m_TimerQueriesActive)
        return;
    m_TimerQueriesActive = false;
    m_LastMeasuredQuery = 0;
    m_Api.Submit(waitForCompletion ? 1 : 0);
}

void GfxDeviceGLES::BeginProfileEvent(const char* name)
{
    if (!m_Api.GetCaps().hasDebugLabel || !name)
        return;
    m_Api.glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION_KHR, 0, -1, name);
    ++m_ProfileEventDepth;
}

void GfxDeviceGLES::EndProfileEvent()
{
    // An end without its begin would pop a group the driver reports as an error.
    if (m_ProfileEventDepth <= 0)
        return;
    m_Api.glPopDebugGroupKHR();
    --m_ProfileEventDepth;
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    // The label goes with the pooled GL buffer the engine buffer holds now.
    if (b && b->m_Data && name && m_Api.GetCaps().hasDebugLabel)
        m_Api.glObjectLabelKHR(GL_BUFFER_KHR, b->m_Data->GetBuffer(), -1, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    GlslGpuProgramGLES* p = static_cast<GlslGpuProgramGLES*>(program);
    if (p && p->GetProgram() && name && m_Api.GetCaps().hasDebugLabel)
        m_Api.glObjectLabelKHR(GL_PROGRAM_KHR, p->GetProgram(), -1, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceGLES* rs = static_cast<RenderSurfaceGLES*>(surface);
    if (!rs || !name || !m_Api.GetCaps().hasDebugLabel)
        return;
    if (rs->texture)
        m_Api.glObjectLabelKHR(GL_TEXTURE, rs->texture, -1, name);
    if (rs->renderbuffer)
        m_Api.glObjectLabelKHR(GL_RENDERBUFFER, rs->renderbuffer, -1, name);
}

void GfxDeviceGLES::ReleaseComputeAndQueries()
{
    for (auto& entry : m_ComputeBuffers)
    {
        m_Api.glDeleteBuffers(1, &entry.second.name);
        if (entry.second.counter)
            m_Api.glDeleteBuffers(1, &entry.second.counter);
    }
    m_ComputeBuffers.clear();
    for (GLuint p : m_ComputePrograms)
        m_Api.glDeleteProgram(p);
    m_ComputePrograms.clear();
    m_SkinProgram = ComputeProgramHandle();
    for (const DeadQuery& q : m_DeadQueries)
        m_Api.glDeleteQueriesEXT(1, &q.name);
    m_DeadQueries.clear();
    if (m_FrameStartQuery)
        m_Api.glDeleteQueriesEXT(1, &m_FrameStartQuery);
    m_FrameStartQuery = 0;
    if (m_CopyFramebuffer)
        m_Api.glDeleteFramebuffers(1, &m_CopyFramebuffer);
    m_CopyFramebuffer = 0;
}

void GfxDeviceGLES::FillDeviceCaps()
{
    const GraphicsCapsGLES& c = m_Api.GetCaps();
    GfxDeviceCaps caps;
    caps.maxTextureSize = c.maxTextureSize;
    caps.maxCubeMapSize = c.maxCubeMapSize;
    caps.maxRenderTextureSize = c.maxTextureSize;
    caps.max3DTextureSize = c.hasTexture3D ? c.max3DTextureSize : 0;
    caps.maxTextureArraySlices = c.hasTexture2DArray ? c.maxArrayTextureLayers : 0;
    caps.hasCubeArrays = c.hasCubeArray;
    caps.maxTextureUnits = c.maxTextureUnits;
    caps.maxRenderTargets = c.hasDrawBuffers ? c.maxRenderTargets : 1;
    caps.maxAnisoLevel = c.hasAnisoFilter ? int(c.maxAnisoLevel) : 1;
    caps.hasComputeShaders = c.hasComputeShader;
    caps.maxComputeBufferBindings = c.hasComputeShader ? c.maxComputeStorageBlocks : 0;
    caps.hasTimerQuery = c.hasTimerQuery;
    caps.hasCopyTexture = true; // by image copy, or through a framebuffer for colour formats
    caps.hasRenderTargetMips = true;
    caps.hasGPUSkinning = c.hasComputeShader && c.maxComputeStorageBlocks >= 4;
    caps.hasHalfVertexFormat = c.hasVertexHalfFloat;
    for (int f = 1; f < kTexFormatCount; ++f)
        caps.SetFormatSupported(TextureFormat(f), gl::IsTextureFormatSupported(c, TextureFormat(f)));
    m_Caps = caps;
}
