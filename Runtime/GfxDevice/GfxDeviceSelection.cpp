/*
 * Turns command-line switches into a GfxDeviceArgs and then into one created device.
 * ParseGfxDeviceArgs reads the switches. InitializeGfxDevice merges them with the caller's flags
 * and the environment, then tries the forced renderer, ES 2.0 through CreateClientGfxDevice, and
 * finally ES 2.0 straight from the factory callback; the first non-null device ends the search.
 * Global device state is touched only after a device exists, and only if the caller allows it.
 */
#include "Runtime/GfxDevice/GfxDeviceSelection.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Argv.h"

// The threading switches form an else-if chain, so the first match decides: direct beats st, and
// st beats mt. The renderer table works the other way round: with both force-gles20 and
// force-gles30, the loop writes ES 2.0 first and then overwrites it with kGfxRendererOpenGLES3x at
// kGfxLevelES3.
GfxDeviceArgs ParseGfxDeviceArgs()
{
    GfxDeviceArgs a;
    if (HasARGV("force-gfx-direct"))
        a.threading = kGfxForceThreadingDirect;
    else if (HasARGV("force-gfx-st"))
        a.threading = kGfxForceThreadingSingle;
    else if (HasARGV("force-gfx-mt"))
        a.threading = kGfxForceThreadingMulti;
    // Later switches in this list win.
    struct Forced
    {
        const char* name;
        GfxDeviceRenderer renderer;
        GfxDeviceLevelGL level;
    };
    const Forced kForced[] = {{"force-gles20", kGfxRendererOpenGLES20, kGfxLevelES2},
                              {"force-gles30", kGfxRendererOpenGLES3x, kGfxLevelES3},
                              {"force-gles31", kGfxRendererOpenGLES3x, kGfxLevelES31},
                              {"force-gles31aep", kGfxRendererOpenGLES3x, kGfxLevelES31AEP},
                              {"force-gles", kGfxRendererOpenGLES3x, kGfxLevelES31AEP}};
    for (const Forced& f : kForced)
        if (HasARGV(f.name))
        {
            a.forcedRenderer = f.renderer;
            a.forcedLevel = f.level;
        }
    if (HasARGV("force-gfx-jobs"))
    {
        // Tells an explicit "off" from an absent switch, since both leave jobs at kGfxJobsOff.
        a.jobsGiven = true;
        const ZeltaStr v = GetFirstValueForARGV("force-gfx-jobs");
        a.jobs = v == "native"   ? kGfxJobsNative
                 : v == "legacy" ? kGfxJobsLegacy
                 : v == "off"    ? kGfxJobsOff
                                 : kGfxJobsOn;
    }
    a.withoutBuild = HasARGV("force-gfx-without-build");
    return a;
}

// Renderers not listed, such as D3D12 or Null, give false, and InitializeGfxDevice then adds
// kGfxCreateDirect when one is forced.
bool CanRendererBeThreaded(int renderer)
{
    switch (renderer)
    {
    case kGfxRendererD3D9:
    case kGfxRendererD3D11:
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererPSVita:
    case kGfxRendererPS4:
    case kGfxRendererXboxOne:
    case kGfxRendererMetal:
    case kGfxRendererOpenGLCore:
    case kGfxRendererWiiU:
    case kGfxRendererVulkan:
        return true;
    default:
        return false;
    }
}

namespace
{
// Only the OpenGL ES device exists in this player; the threaded client of the device is not part of
// this build, so every device is made direct (the flags still record what was asked).
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, GfxDeviceLevelGL level, uint32_t flags,
                                 const GfxDeviceEnvironment& env)
{
    // Null here is not fatal: it sends InitializeGfxDevice on to its next fallback.
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x &&
        renderer != kGfxRendererOpenGLCore)
        return nullptr;
    if (!(flags & kGfxCreateDirect))
        printf_console("GfxDevice: creating device client; threaded=%i\n",
                       (flags & kGfxCreateThreaded) ? 1 : 0);
    return env.createRealDevice ? env.createRealDevice(renderer, level, env.user) : nullptr;
}
} // namespace

GfxDeviceSelectionResult InitializeGfxDevice(const GfxDeviceArgs& args, uint32_t callerFlags,
                                             const GfxDeviceEnvironment& env)
{
    GfxDeviceSelectionResult result;
    uint32_t flags = callerFlags;
    // All three conditions must hold before threading is chosen by default; the force switches
    // bypass this test.
    const bool threadingAllowed =
        env.humanControlling && env.processorCount > 1 && env.multithreadedRenderingSetting;
    switch (args.threading)
    {
    case kGfxForceThreadingMulti:
        flags |= kGfxCreateThreaded;
        break;
    // Adds neither flag, which means a client without a render thread. Flags already set by the
    // caller stay, because this switch only ever adds bits.
    case kGfxForceThreadingSingle:
        break;
    case kGfxForceThreadingDirect:
        flags |= kGfxCreateDirect;
        break;
    // With the setting on but one processor, neither flag is added; with the setting off, the
    // device is marked direct.
    default:
        if (threadingAllowed)
            flags |= kGfxCreateThreaded;
        else if (!env.multithreadedRenderingSetting)
            flags |= kGfxCreateDirect;
        break;
    }

    GfxDevice* device = nullptr;
    // The default of -1 fails this range test and goes straight to the ES 2.0 attempt below.
    if (args.forcedRenderer >= 0 && args.forcedRenderer < kGfxRendererCount)
    {
        printf_console("Forcing GfxDevice: %s\n", GetGfxDeviceTypeName(args.forcedRenderer));
        // Without a hasShadersFor callback the renderer counts as built.
        const bool built = !env.hasShadersFor || env.hasShadersFor(args.forcedRenderer, env.user);
        if (!built)
            printf_console("Forced GfxDevice '%s' was not built from editor, shaders will not be available\n",
                           GetGfxDeviceTypeName(args.forcedRenderer));
        if (built || args.withoutBuild)
        {
            // Works on a copy so that a direct flag added for a forced renderer that then fails
            // does not leak into the ES 2.0 fallback. The copy is committed only on success.
            uint32_t forcedFlags = flags;
            if (!CanRendererBeThreaded(args.forcedRenderer))
                forcedFlags |= kGfxCreateDirect;
            device = CreateClientGfxDevice(GfxDeviceRenderer(args.forcedRenderer), args.forcedLevel,
                                           forcedFlags, env);
            if (device)
            {
                result.renderer = GfxDeviceRenderer(args.forcedRenderer);
                result.level = args.forcedLevel;
                flags = forcedFlags;
            }
        }
    }
    if (!device)
    {
        device = CreateClientGfxDevice(kGfxRendererOpenGLES20, kGfxLevelES2, flags, env);
        // Set before the device is known to exist; the last resort asks for the same renderer and
        // level, so these values hold for it too.
        result.renderer = kGfxRendererOpenGLES20;
        result.level = kGfxLevelES2;
    }
    if (!device && env.createRealDevice)
    {
        // The last resort is a bare ES 2.0 device without a client.
        flags |= kGfxCreateDirect;
        // Keeps the reported flags consistent with a bare device: 0x21 (don't make current,
        // threaded) becomes 0x24.
        flags &= ~uint32_t(kGfxCreateThreaded);
        device = env.createRealDevice(kGfxRendererOpenGLES20, kGfxLevelES2, env.user);
    }
    // Returns a fresh result so that the ES 2.0 renderer and level stored above are not reported
    // without a device.
    if (!device)
        return GfxDeviceSelectionResult();
    result.device = device;
    result.flags = flags;
    if (!(callerFlags & kGfxCreateDontMakeCurrent))
    {
        // Both globals receive the same pointer, as no client wraps the device, and the mode is
        // direct even when result.flags contains kGfxCreateThreaded.
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    return result;
}
