/*
 * Checks how command-line switches, the threading setting and the set of usable renderers decide
 * which device is made, with null devices standing in for real ones. StoreArgv installs a switch
 * list, ParseGfxDeviceArgs reads it, and InitializeGfxDevice calls back through the environment
 * into Create and HasShaders, which take their orders from an Injected object passed as the user
 * pointer. Create also records its attempts there, which tells a fallback from a first success.
 * The argument list is shared state: each test sets it before parsing and leaves it empty for the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSelection.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
struct Injected
{
    std::vector<int> failingRenderers;
    std::vector<int> unbuilt;
    std::vector<std::pair<int, int>> attempts;
    bool failAll = false;
};

GfxDevice* Create(GfxDeviceRenderer renderer, GfxDeviceLevelGL level, void* user)
{
    Injected& in = *static_cast<Injected*>(user);
    // Recorded before the outcome is decided, so a failed attempt counts as well.
    in.attempts.emplace_back(renderer, level);
    if (in.failAll)
        return nullptr;
    for (int r : in.failingRenderers)
        if (r == renderer)
            return nullptr;
    return new NullGfxDevice();
}

bool HasShaders(int renderer, void* user)
{
    for (int r : static_cast<Injected*>(user)->unbuilt)
        if (r == renderer)
            return false;
    return true;
}
} // namespace

TEST(GfxDeviceSelection, SwitchSetsGiveRendererLevelAndFlags)
{
    struct Case
    {
        std::vector<const char*> argv;
        std::vector<int> failing;
        std::vector<int> unbuilt;
        bool mtSetting;
        GfxDeviceRenderer renderer;
        GfxDeviceLevelGL level;
        uint32_t flags;
        size_t attempts;
    };
    // -force-gfx-st gives neither the direct nor the threaded flag. With both -force-gles30 and
    // -force-gles20 the result is ES 3, although -force-gles20 stands last on the command line, so
    // the order of typing does not decide. A renderer that fails costs 2 attempts, its own and the
    // one for ES 2, whereas one without shaders is passed over before Create is called and leaves
    // 1.
    const Case cases[] = {
        {{}, {}, {}, false, kGfxRendererOpenGLES20, kGfxLevelES2, kGfxCreateDirect, 1},
        {{}, {}, {}, true, kGfxRendererOpenGLES20, kGfxLevelES2, kGfxCreateThreaded, 1},
        {{"-force-gfx-direct"}, {}, {}, true, kGfxRendererOpenGLES20, kGfxLevelES2, kGfxCreateDirect, 1},
        {{"-force-gfx-st"}, {}, {}, false, kGfxRendererOpenGLES20, kGfxLevelES2, 0, 1},
        {{"-force-gfx-mt"}, {}, {}, false, kGfxRendererOpenGLES20, kGfxLevelES2, kGfxCreateThreaded, 1},
        {{"-force-gles30"}, {}, {}, false, kGfxRendererOpenGLES3x, kGfxLevelES3, kGfxCreateDirect, 1},
        {{"-force-gles31"}, {}, {}, false, kGfxRendererOpenGLES3x, kGfxLevelES31, kGfxCreateDirect, 1},
        {{"-force-gles"}, {}, {}, false, kGfxRendererOpenGLES3x, kGfxLevelES31AEP, kGfxCreateDirect, 1},
        // Later switches in the list win.
        {{"-force-gles30", "-force-gles20"},
         {},
         {},
         false,
         kGfxRendererOpenGLES3x,
         kGfxLevelES3,
         kGfxCreateDirect,
         1},
        // A failing forced renderer falls back to OpenGL ES 2.
        {{"-force-gles30"},
         {kGfxRendererOpenGLES3x},
         {},
         false,
         kGfxRendererOpenGLES20,
         kGfxLevelES2,
         kGfxCreateDirect,
         2},
        // Without shaders for it the forced renderer is skipped, unless asked to go on without a build.
        {{"-force-gles30"},
         {},
         {kGfxRendererOpenGLES3x},
         false,
         kGfxRendererOpenGLES20,
         kGfxLevelES2,
         kGfxCreateDirect,
         1},
        {{"-force-gles30", "-force-gfx-without-build"},
         {},
         {kGfxRendererOpenGLES3x},
         false,
         kGfxRendererOpenGLES3x,
         kGfxLevelES3,
         kGfxCreateDirect,
         1},
    };
    for (const Case& c : cases)
    {
        std::string trace;
        for (const char* a : c.argv)
            trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        StoreArgv(int(c.argv.size()), c.argv.data());
        Injected in;
        in.failingRenderers = c.failing;
        in.unbuilt = c.unbuilt;
        GfxDeviceEnvironment env;
        env.processorCount = 4;
        env.multithreadedRenderingSetting = c.mtSetting;
        env.createRealDevice = Create;
        env.hasShadersFor = HasShaders;
        env.user = &in;
        GfxDeviceSelectionResult r =
            InitializeGfxDevice(ParseGfxDeviceArgs(), kGfxCreateDontMakeCurrent, env);
        ASSERT_NE(r.device, nullptr);
        EXPECT_EQ(r.renderer, c.renderer);
        EXPECT_EQ(r.level, c.level);
        // The flag passed in above may come back in the result, so it is masked out and the table
        // lists only what the selection chose.
        EXPECT_EQ(r.flags & ~uint32_t(kGfxCreateDontMakeCurrent), c.flags);
        EXPECT_EQ(in.attempts.size(), c.attempts);
        // The device is returned without being installed as the global one, so the test owns it
        // and deletes it.
        EXPECT_FALSE(IsGfxDevice());
        delete r.device;
    }
    StoreArgv(0, nullptr);
}

TEST(GfxDeviceSelection, EveryCreationFailingGivesNoDevice)
{
    StoreArgv(0, nullptr);
    Injected in;
    in.failAll = true;
    GfxDeviceEnvironment env;
    env.createRealDevice = Create;
    env.user = &in;
    GfxDeviceSelectionResult r = InitializeGfxDevice(ParseGfxDeviceArgs(), 0, env);
    EXPECT_EQ(r.device, nullptr);
    EXPECT_EQ(in.attempts.size(), 2u) << "OpenGL ES 2 through the client, then a bare device";
    EXPECT_FALSE(IsGfxDevice());
}

TEST(GfxDeviceSelection, JobSwitchValues)
{
    struct Case
    {
        std::vector<const char*> argv;
        bool given;
        GfxJobsMode mode;
    };
    // An unknown word and a missing value both mean on. jobsGiven is what tells an explicit off
    // from no switch at all, since the mode is the same in both.
    const Case cases[] = {{{}, false, kGfxJobsOff},
                          {{"-force-gfx-jobs", "native"}, true, kGfxJobsNative},
                          {{"-force-gfx-jobs", "legacy"}, true, kGfxJobsLegacy},
                          {{"-force-gfx-jobs", "off"}, true, kGfxJobsOff},
                          {{"-force-gfx-jobs", "whatever"}, true, kGfxJobsOn},
                          {{"-force-gfx-jobs"}, true, kGfxJobsOn}};
    for (const Case& c : cases)
    {
        StoreArgv(int(c.argv.size()), c.argv.data());
        const GfxDeviceArgs a = ParseGfxDeviceArgs();
        EXPECT_EQ(a.jobsGiven, c.given);
        EXPECT_EQ(a.jobs, c.mode);
    }
    StoreArgv(0, nullptr);
}
