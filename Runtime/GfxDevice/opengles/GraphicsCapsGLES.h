#pragma once
// What the context can do, read once at initialisation (gles::InitCaps).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GraphicsCapsGLES
{
    GfxDeviceLevelGL level = kGfxLevelUninitialized;
    int majorVersion = 0;
    int minorVersion = 0;
    std::string renderer;
    std::string vendor;
    std::string version;
    bool clamped = false; // "force-clamped": no extension-based capability

    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false,
         isNvidia = false, isAMD = false, isVivante = false;

    bool hasVertexArrayObject = false;
    bool hasMapBufferRange = false;
    bool hasMapBuffer = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDiscardFramebuffer = false;
    bool hasProgramBinary = false;
    std::vector<int32_t> programBinaryFormats;
    bool hasTextureStorage = false;
    bool hasSRGB = false;
    bool hasFenceSync = false;
    bool hasSamplerObjects = false;
    bool hasDrawBuffers = false;
    bool hasBlitFramebuffer = false;
    bool hasTextureSwizzle = false;
    bool hasSeamlessCubemap = false;
    bool hasUnpackRowLength = false;
    bool hasNPOT = false;
    bool hasDepthTexture = false;
    bool hasPackedDepthStencil = false;
    bool hasDepth24 = false;
    bool hasAnisoFilter = false;
    float maxAnisoLevel = 1.0f;
    bool hasBlendMinMax = false;
    bool hasAdvancedBlend = false;
    bool hasAdvancedBlendCoherent = false;
    bool hasPolygonMode = false;
    bool hasVertexTextureFetch = false;
    bool hasHalfFloatTexture = false;
    bool hasTimerQuery = false;
    bool hasDebugKHR = false;
    bool hasGeometryShader = false;
    bool hasTessellationShader = false;
    bool hasComputeShader = false;
    int maxComputeStorageBlocks = 0;
    int maxComputeAtomicCounterBuffers = 0;
    int maxImageUnits = 0;            // image units random-write textures bind to
    int maxFragmentImageUniforms = 0; // 0: fragment programs cannot write images
    int maxFragmentStorageBlocks = 0; // 0: fragment programs cannot write buffers
    int maxFragmentAtomicCounterBuffers = 0;
    bool hasTexture3D = false;
    bool hasTexture2DArray = false;
    bool hasCubeArray = false;
    int max3DTextureSize = 0;
    int maxArrayTextureLayers = 0;
    int maxCubeMapSize = 0;
    bool hasCopyImage = false;
    bool hasS3TC = false; // DXT1, DXT3 and DXT5
    bool hasDXT1 = false;
    bool hasS3TCSRGB = false;
    bool hasETC1 = false;
    bool hasETC2 = false; // ETC2 and EAC (core in ES 3)
    bool hasASTC = false;
    bool hasASTCVolume = false; // ASTC data in 3D textures, slice by slice
    bool hasVertexHalfFloat = false;
    bool hasDebugLabel = false;
    bool hasIndexedBlend = false;     // per-target blend values (ES 3.2 or draw_buffers_indexed)
    bool hasSRGBWriteControl = false; // sRGB writes switched on and off
    bool hasMultisample = false;
    bool opaqueBackBuffer = false; // clear alpha to 1 before presenting
    int maxSamples = 0;
    int maxTextureUnits = 8;       // combined units the device will use (at most 32)
    int maxDriverTextureUnits = 8; // what the driver reports
    int maxVertexAttribs = 8;
    int maxTextureSize = 2048;
    int maxRenderTargets = 1;
    uint64_t videoMemoryBytes = 0;
};

// The empty string, or why the GPU cannot run the player (shown before quitting).
std::string CheckGPUSupported(const GraphicsCapsGLES& caps, bool linearColorSpace, bool nullDevice = false);
// " <OpenGL ES 2.0>" ...; with clamped capabilities the names end in " (no extensions)".
const char* GetGfxDeviceLevelName(GfxDeviceLevelGL level, bool clamped);
