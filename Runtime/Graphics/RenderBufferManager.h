#pragma once
// The pool of temporary render textures: GetTempBuffer hands out a free one with the same
// description or makes one, ReleaseTempBuffer returns it, and GarbageCollect destroys those unused
// for a number of frames.
#include <cstddef>
#include <cstdint>
#include <vector>

class RenderTexture;

enum RenderBufferFlags : uint32_t
{
    kRBCubemap = 1 << 0,
    kRBCreatedOnFirstUse = 1 << 1, // also discards the contents of a reused texture
};

enum RenderBufferReadWrite
{
    kRBReadWriteDefault = 0,
    kRBReadWriteLinear = 1,
    kRBReadWriteSRGB = 2,
};

class RenderBufferManager
{
public:
    // The pixel size of the camera being drawn; false when none is. The camera code installs it.
    using CameraPixelSizeFunction = bool (*)(int& width, int& height);

    static RenderBufferManager& Get();
    ~RenderBufferManager();

    // Widths and heights <= 0 come from the current camera (-n: its size divided by n). Colour
    // format 7 is the device default, 9 its HDR default. Null (logged) for a bad request.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags = 0,
                                 int readWrite = kRBReadWriteDefault, int vrUsage = 0, int antiAliasing = 1);
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame count and destroys free textures unused for more than `framesUnused` frames.
    void GarbageCollect(int framesUnused);
    // Destroys every texture of the pool, free or in use.
    void Cleanup();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    static void SetCameraPixelSizeFunction(CameraPixelSizeFunction function);
    static void SetLinearColorSpace(bool linear);

private:
    struct Entry
    {
        RenderTexture* texture = nullptr;
        int width = 0, height = 0, depthFormat = 0, colorFormat = 0, antiAliasing = 1, vrUsage = 0;
        uint32_t flags = 0;
        bool sRGB = false;
        int lastFrame = 0;
    };
    bool Matches(const Entry& e, const Entry& wanted) const;

    std::vector<Entry> m_Free;
    std::vector<Entry> m_Taken;
    int m_Frame = 0;
    int m_Created = 0;
};
