#pragma once
// Choosing and creating the graphics device at start-up from the command-line switches, with the
// fallbacks when a forced renderer cannot be made.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

enum GfxCreationFlags : uint32_t
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreateDirect = 1 << 2,
    kGfxCreateDontMakeCurrent = 0x20,
};

enum GfxForcedThreading
{
    kGfxForceThreadingNone = 0,
    kGfxForceThreadingDirect,
    kGfxForceThreadingSingle,
    kGfxForceThreadingMulti,
};

enum GfxJobsMode
{
    kGfxJobsOff = 0,
    kGfxJobsNative,
    kGfxJobsLegacy,
    kGfxJobsOn, // any other value
};

struct GfxDeviceArgs
{
    GfxForcedThreading threading = kGfxForceThreadingNone;
    int forcedRenderer = -1; // GfxDeviceRenderer, -1 when none was forced
    GfxDeviceLevelGL forcedLevel = kGfxLevelUninitialized;
    bool jobsGiven = false;
    GfxJobsMode jobs = kGfxJobsOff;
    bool withoutBuild = false; // "force-gfx-without-build"
};

// Reads the switches of the command-line store ("force-gfx-direct", "force-gles20", ...).
GfxDeviceArgs ParseGfxDeviceArgs();

// What creation may call, so that failures can be injected.
struct GfxDeviceEnvironment
{
    bool humanControlling = true;
    int processorCount = 1;
    bool multithreadedRenderingSetting = false;
    // Whether the build carries shaders for a renderer.
    bool (*hasShadersFor)(int renderer, void* user) = nullptr;
    // The real device of a renderer at a level, or null when it cannot be made.
    GfxDevice* (*createRealDevice)(GfxDeviceRenderer renderer, GfxDeviceLevelGL level, void* user) = nullptr;
    void* user = nullptr;
};

struct GfxDeviceSelectionResult
{
    GfxDevice* device = nullptr;
    GfxDeviceRenderer renderer = kGfxRendererNull;
    GfxDeviceLevelGL level = kGfxLevelUninitialized;
    uint32_t flags = 0;
};

// Creates the device as the switches ask, falling back to OpenGL ES 2 and then to a bare ES 2.0 device;
// no device when all fail. Unless kGfxCreateDontMakeCurrent is given the device becomes the current one.
GfxDeviceSelectionResult InitializeGfxDevice(const GfxDeviceArgs& args, uint32_t flags,
                                             const GfxDeviceEnvironment& env);

// Renderers whose device can run on a render thread.
bool CanRendererBeThreaded(int renderer);
