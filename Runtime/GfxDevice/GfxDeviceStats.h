/*
 * Holds the draw counters, screen description and timers of one device. The Add methods write to
 * m_Draw while m_Recording is set, and readers take it through GetDraw. Used textures are first
 * gathered as a set of IDs and turned into a count and a byte total by AccumulateUsedTextureUsage,
 * which has to run before ResetFrame or the set is lost. No locking is done, so calls from several
 * threads need outside synchronisation.
 */
#pragma once
// Per-frame statistics of a device. Counters change only between BeginFrameStats and the end of the
// client or render frame.
#include <cstdint>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The values index DrawCounters::kinds, so they must stay contiguous from 0 with the count last.
enum GfxBatchStatsType
{
    kGfxBatchStatic = 0,
    kGfxBatchDynamic = 1,
    kGfxBatchOther = 2,
    kGfxBatchStatsTypeCount = 3,
};

class GfxDeviceStats
{
public:
    struct BatchCounters
    {
        uint64_t batches = 0;
        uint64_t objects = 0;
        uint64_t primitives = 0;
        uint64_t vertices = 0;
    };
    struct DrawCounters
    {
        BatchCounters kinds[kGfxBatchStatsTypeCount];
        uint64_t dynamicBatchingNanoseconds = 0;
        // The device's own dynamic-batching path.
        uint64_t dynamicBatches = 0;
        uint64_t dynamicBatchedMeshes = 0;
        uint64_t dynamicBatchedPrimitives = 0;
        uint64_t dynamicBatchedVertices = 0;
        uint64_t dynamicBatchedNanoseconds = 0;
        // Fed by AddDrawCall alone; AddBatch does not add its primitives and vertices to these
        // totals.
        uint64_t drawCalls = 0;
        uint64_t primitives = 0;
        uint64_t vertices = 0;
        uint64_t setPassCalls = 0;
        uint64_t usedTextureCount = 0;
        uint64_t usedTextureBytes = 0;
        // A set, so a texture used by many draws in a frame is counted once.
        std::set<TextureID> usedTextures;
    };
    struct ScreenParams
    {
        int width = 64;
        int height = 64;
        int frontBytesPerPixel = 4;
        int backBytesPerPixel = 4;
        int depthBytesPerPixel = 4;
        int samples = 0;
        uint64_t GetScreenMemory() const
        {
            // Sample counts 0 and 1 both mean one sample per pixel.
            const int s = samples > 1 ? samples : 1;
            // Only the back and depth buffers scale with samples. The default 64 x 64 screen gives
            // 4096 * (4 + 8) = 49152 bytes; with 4 samples it is 4096 * (4 + 32) = 147456.
            // Widening width first keeps the pixel product out of int arithmetic.
            return uint64_t(width) * height *
                   (frontBytesPerPixel + (backBytesPerPixel + depthBytesPerPixel) * s);
        }
    };

    void ResetFrame();
    void BeginFrameStats();
    void EndClientFrameStats();
    void EndRenderFrameStats();
    bool IsRecording() const { return m_Recording; }

    void AddBatch(GfxBatchStatsType kind, uint64_t primitives, uint64_t vertices, uint64_t objects,
                  uint64_t nanoseconds);
    void AddDynamicBatch(uint64_t meshes, uint64_t primitives, uint64_t vertices, uint64_t nanoseconds);
    void AddDrawCall(uint64_t primitives, uint64_t vertices)
    {
        if (!m_Recording)
            return;
        m_Draw.drawCalls += 1;
        m_Draw.primitives += primitives;
        m_Draw.vertices += vertices;
    }
    void AddSetPass();
    void AddUsedTexture(TextureID id)
    {
        if (m_Recording && id.IsValid())
            m_Draw.usedTextures.insert(id);
    }
    // Adds the used set's size and each texture's bytes (by the given lookup), then clears the set.
    template <class BytesOf>
    void AccumulateUsedTextureUsage(BytesOf bytesOf)
    {
        // Adds to the totals rather than replacing them, so a texture used again after this call
        // is counted a second time. It runs even when recording is off.
        m_Draw.usedTextureCount += m_Draw.usedTextures.size();
        for (TextureID id : m_Draw.usedTextures)
            m_Draw.usedTextureBytes += bytesOf(id);
        m_Draw.usedTextures.clear();
    }
    // Only the byte sizes and sample count given as 0 or more change.
    void SetScreenParams(int width, int height, int frontBpp, int backBpp, int depthBpp, int samples);

    // Refers to the live counters; copy the value to keep it past ResetFrame.
    const DrawCounters& GetDraw() const { return m_Draw; }
    const ScreenParams& GetScreen() const { return m_Screen; }
    // Zeroed by ResetFrame, unlike the public members below, which keep growing until their user
    // clears them. None of these public counters is guarded by m_Recording.
    uint32_t m_StateCounters[5] = {};
    uint32_t m_ClientCounter = 0;
    uint64_t m_ClientCounters64[2] = {};
    double m_ClientFrameSeconds = 0.0;
    double m_RenderFrameSeconds = 0.0;

private:
    DrawCounters m_Draw;
    ScreenParams m_Screen;
    bool m_Recording = false;
    // Shared by both End methods, so each measures from the latest BeginFrameStats.
    uint64_t m_StartNanoseconds = 0;
};

uint64_t GetGfxStatsTimeNanoseconds();
