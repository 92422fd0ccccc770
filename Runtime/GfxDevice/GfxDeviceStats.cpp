/*
 * Fills the counters and timers of a frame. BeginFrameStats stamps the start and opens recording,
 * the Add methods count while it is open, and either End method closes it and adds the elapsed
 * time to its own total. ResetFrame is separate and must be called to start counting from zero.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <chrono>

// The steady clock does not jump when the system time changes. Its epoch is arbitrary, so only
// differences between two readings mean anything.
uint64_t GetGfxStatsTimeNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Also empties the used-texture set, but leaves the time totals, client counters, screen
// parameters and recording state alone.
void GfxDeviceStats::ResetFrame()
{
    m_Draw = DrawCounters();
    for (uint32_t& c : m_StateCounters)
        c = 0;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_StartNanoseconds = GetGfxStatsTimeNanoseconds();
    m_Recording = true;
}

// Needs a preceding BeginFrameStats for a meaningful start. A span of 16,000,000 ns adds 0.016 s.
void GfxDeviceStats::EndClientFrameStats()
{
    m_Recording = false;
    m_ClientFrameSeconds += double(GetGfxStatsTimeNanoseconds() - m_StartNanoseconds) * 1e-9;
}

void GfxDeviceStats::EndRenderFrameStats()
{
    m_Recording = false;
    m_RenderFrameSeconds += double(GetGfxStatsTimeNanoseconds() - m_StartNanoseconds) * 1e-9;
}

void GfxDeviceStats::AddBatch(GfxBatchStatsType kind, uint64_t primitives, uint64_t vertices,
                              uint64_t objects, uint64_t nanoseconds)
{
    // The range test protects the array index below; kGfxBatchStatsTypeCount itself is rejected.
    if (!m_Recording || kind < 0 || kind >= kGfxBatchStatsTypeCount)
        return;
    BatchCounters& c = m_Draw.kinds[kind];
    c.batches += 1;
    c.objects += objects;
    c.primitives += primitives;
    c.vertices += vertices;
    if (kind == kGfxBatchDynamic)
        m_Draw.dynamicBatchingNanoseconds += nanoseconds;
}

// These totals are separate from kinds[kGfxBatchDynamic], which only AddBatch changes.
void GfxDeviceStats::AddDynamicBatch(uint64_t meshes, uint64_t primitives, uint64_t vertices,
                                     uint64_t nanoseconds)
{
    if (!m_Recording)
        return;
    m_Draw.dynamicBatches += 1;
    m_Draw.dynamicBatchedMeshes += meshes;
    m_Draw.dynamicBatchedPrimitives += primitives;
    m_Draw.dynamicBatchedVertices += vertices;
    m_Draw.dynamicBatchedNanoseconds += nanoseconds;
}

void GfxDeviceStats::AddSetPass()
{
    if (m_Recording)
        m_Draw.setPassCalls += 1;
}

// Works whether or not recording is on. Width and height are stored unconditionally, while a
// negative value keeps the old setting for the others.
void GfxDeviceStats::SetScreenParams(int width, int height, int frontBpp, int backBpp, int depthBpp,
                                     int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    if (frontBpp >= 0)
        m_Screen.frontBytesPerPixel = frontBpp;
    if (backBpp >= 0)
        m_Screen.backBytesPerPixel = backBpp;
    if (depthBpp >= 0)
        m_Screen.depthBytesPerPixel = depthBpp;
    if (samples >= 0)
        m_Screen.samples = samples;
}
