#pragma once
// What the device can do, as the layers above need to know it: size limits, the texture formats it
// samples, and which optional operations work. Back ends fill it at initialisation; the base values
// are those of a device that can do only the basics.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

struct GfxDeviceCaps
{
    int maxTextureSize = 2048;
    int maxCubeMapSize = 2048;
    int maxRenderTextureSize = 2048;
    int max3DTextureSize = 0;      // 0: no 3D textures
    int maxTextureArraySlices = 0; // 0: no 2D array textures
    int maxTextureUnits = 8;
    int maxRenderTargets = 1;
    int maxAnisoLevel = 1;
    int maxComputeBufferBindings = 0; // storage buffers a compute program may bind; 0: no compute
    bool hasCubeArrays = false;
    bool hasComputeShaders = false;
    bool hasTimerQuery = false;
    bool hasCopyTexture = false;      // CopyTexture works (by copy or through a framebuffer)
    bool hasRenderTargetMips = false; // GenerateRenderSurfaceMips works
    bool hasGPUSkinning = false;
    bool hasHalfVertexFormat = false;

    bool IsFormatSupported(TextureFormat format) const
    {
        return format > 0 && format < kTexFormatCount && ((m_Formats >> format) & 1u);
    }
    void SetFormatSupported(TextureFormat format, bool supported)
    {
        if (format <= 0 || format >= kTexFormatCount)
            return;
        if (supported)
            m_Formats |= uint64_t(1) << format;
        else
            m_Formats &= ~(uint64_t(1) << format);
    }

private:
    uint64_t m_Formats = 0; // bit per TextureFormat
};
