/*
 * Checks what a video mode really gives: a test sets the GLES attributes, calls SDL_SetVideoMode,
 * then asks EGL and GL directly what became current instead of relying on the returned surface.
 * Attributes, backend choice, mode and current context outlive a single test, so the fixture
 * brackets its tests with SDL_Quit. Attributes must be set after the quit, which forgets them, and
 * the backend before the mode that uses it. Checks that depend on a fresh process run in a child
 * through EXPECT_EXIT, where the exit code carries the verdict.
 */
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/SDLVideo.h"
#include "Platform/SDL/ZeltaSDLControl.h"
#include "Tests/Platform/SDL/SDLVideoTestSupport.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>

// Mesa's software driver keeps allocations of its own that it never frees; they are not ours to fix.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its symbol name, which is why it needs C linkage,
    // default visibility and "used" although nothing here calls it. Each "leak:" line is a pattern
    // matched against the stack of a leak.
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libLLVM\n";
}

namespace
{
class SDLVideo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Quit first, so that a mode or attributes from an earlier test cannot influence this one.
        SDL_Quit();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
    }
    void TearDown() override
    {
        SDL_Quit();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_AUTO);
    }

    // Looks at two separate records of the mode: EGL's current context and surface, and the size
    // in the layer's own video info. Either could go stale while the other is right.
    static void ExpectNothingCurrent()
    {
        EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
        EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));
        EXPECT_EQ(0, SDL_GetVideoInfo()->current_w);
        EXPECT_EQ(0, SDL_GetVideoInfo()->current_h);
    }
};

struct ModeCase
{
    ModeAttributes mode;
    // False means that the driver has no exact match, so the call must return null rather than
    // settle for a similar config.
    bool available;
};

// llvmpipe has 8/8/8/8 and 5/6/5 configs with depth 0, 16, 24 or 32, stencil only with depth 24, and
// 0 or 4 samples. EGL lists the 10-bit and deeper configs first, which an "at least" choice would take.
const ModeCase kModeCases[] = {
    {{32, 24, 8, 0}, true}, {{32, 24, 0, 0}, true},  {{32, 0, 0, 0}, true},  {{32, 24, 8, 4}, true},
    {{32, 0, 0, 4}, true},  {{16, 24, 8, 0}, true},  {{16, 0, 0, 0}, true},  {{16, 24, 0, 4}, true},
    {{16, 0, 0, 4}, true},  {{32, 24, 8, 8}, false}, {{16, 0, 0, 8}, false}, {{32, 0, 8, 0}, false},
};

TEST_F(SDLVideo, ModeTableGetsExactlyTheRequestedConfigOrNothing)
{
    for (const ModeCase& test : kModeCases)
    {
        const ModeAttributes& mode = test.mode;
        SCOPED_TRACE(testing::Message() << mode.bitsPerPixel << " bits, depth " << mode.depth << ", stencil "
                                        << mode.stencil << ", " << mode.samples << " samples");
        // Writes the complete attribute set for every row, so no value carries over from the row
        // before and the order of the table does not matter.
        SetPlayerAttributes(mode);
        SDL_Surface* surface = SDL_SetVideoMode(64, 48, mode.bitsPerPixel, SDL_OPENGLES);
        if (!test.available)
        {
            EXPECT_EQ(nullptr, surface);
            ExpectNothingCurrent();
            continue;
        }
        ASSERT_NE(nullptr, surface) << SDL_GetError();
        const bool deep = mode.bitsPerPixel == 32;
        // The sizes come from EGL's config, not from the request. A 10/10/10/2 config also has a
        // 32-bit buffer and would pass this line, but it fails on red, 10 against 8.
        EXPECT_EQ(mode.bitsPerPixel, CurrentConfigAttribute(EGL_BUFFER_SIZE));
        EXPECT_EQ(deep ? 8 : 5, CurrentConfigAttribute(EGL_RED_SIZE));
        EXPECT_EQ(deep ? 8 : 6, CurrentConfigAttribute(EGL_GREEN_SIZE));
        EXPECT_EQ(deep ? 8 : 5, CurrentConfigAttribute(EGL_BLUE_SIZE));
        EXPECT_EQ(deep ? 8 : 0, CurrentConfigAttribute(EGL_ALPHA_SIZE));
        EXPECT_EQ(mode.depth, CurrentConfigAttribute(EGL_DEPTH_SIZE));
        EXPECT_EQ(mode.stencil, CurrentConfigAttribute(EGL_STENCIL_SIZE));
        EXPECT_EQ(mode.samples, CurrentConfigAttribute(EGL_SAMPLES));
        EXPECT_EQ(mode.samples > 0 ? 1 : 0, CurrentConfigAttribute(EGL_SAMPLE_BUFFERS));
        EXPECT_EQ(mode.bitsPerPixel, surface->format->BitsPerPixel);
        EXPECT_EQ(64, SDL_GetVideoInfo()->current_w);
        EXPECT_EQ(48, SDL_GetVideoInfo()->current_h);
        EXPECT_EQ(ZELTA_SDL_VIDEO_HEADLESS, ZeltaSDL_GetActiveVideoBackend());
        // Freeing the mode's surface ends the mode: the context is released and the size returns
        // to 0 by 0. The next row therefore starts with nothing current.
        SDL_FreeSurface(surface);
        ExpectNothingCurrent();
    }
}

TEST_F(SDLVideo, ClearColourReadsBackFromThePbuffer)
{
    SetPlayerAttributes({32, 24, 8, 0});
    SDL_Surface* surface = SDL_SetVideoMode(32, 16, 32, SDL_OPENGLES);
    ASSERT_NE(nullptr, surface) << SDL_GetError();
    glClearColor(1.0f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A row takes 32 * 4 = 128 bytes, a multiple of the default pack alignment of 4, so
    // glReadPixels adds no padding and this size is exact.
    uint8_t pixels[32 * 16 * 4];
    glReadPixels(0, 0, 32, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    for (int i = 0; i < 32 * 16; ++i)
    {
        ASSERT_EQ(255, pixels[i * 4 + 0]) << i;
        ASSERT_EQ(0, pixels[i * 4 + 1]) << i;
        // 0.5 * 255 is 127.5, which may become 127 or 128, hence the tolerance. 0.0 and 1.0
        // convert exactly.
        ASSERT_NEAR(128, pixels[i * 4 + 2], 1) << i;
        ASSERT_EQ(255, pixels[i * 4 + 3]) << i;
    }
    // Compared as a difference, so swaps counted before this test do not matter.
    const uint64_t swaps = ZeltaSDL_GetSwapCount();
    SDL_GLES_SwapBuffers();
    SDL_GLES_SwapBuffers();
    EXPECT_EQ(swaps + 2, ZeltaSDL_GetSwapCount());
}

TEST_F(SDLVideo, CurrentStateIsTheModesOwn)
{
    SetPlayerAttributes({32, 24, 8, 0});
    ASSERT_NE(nullptr, SDL_SetVideoMode(16, 16, 32, SDL_OPENGLES)) << SDL_GetError();
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLContext context = eglGetCurrentContext();
    ASSERT_NE(EGL_NO_CONTEXT, context);
    EXPECT_EQ(surface, eglGetCurrentSurface(EGL_READ));
    // What the player does on a context change: let go, then make the captured handles current again.
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    // Releasing a context does not destroy it or its surface, so the three captured handles must
    // still bind.
    ASSERT_TRUE(eglMakeCurrent(display, surface, surface, context));
    EGLint width = 0;
    EXPECT_TRUE(eglQuerySurface(display, surface, EGL_WIDTH, &width));
    EXPECT_EQ(16, width);
    EXPECT_EQ(EGL_OPENGL_ES_API, static_cast<EGLint>(eglQueryAPI()));
}

// A failed mode used to be able to leave the previous mode's context current, which the player would
// then capture as if it were the new one.
TEST_F(SDLVideo, FailedModeLeavesNoContextAndNoMode)
{
    // Each row spoils one property of an otherwise good 64 by 64, 32-bit, ES 2 request, so a
    // failing row points at a single check.
    struct BadMode
    {
        const char* what;
        int width, height, bitsPerPixel, clientVersion;
        uint32_t flags;
        int samples;
    };
    const BadMode kBad[] = {
        {"8 samples", 64, 64, 32, 2, SDL_OPENGLES, 8}, {"no GLES flag", 64, 64, 32, 2, 0, 0},
        {"24 bits", 64, 64, 24, 2, SDL_OPENGLES, 0},   {"zero width", 0, 64, 32, 2, SDL_OPENGLES, 0},
        {"huge", 100000, 64, 32, 2, SDL_OPENGLES, 0},  {"client version 7", 64, 64, 32, 7, SDL_OPENGLES, 0},
    };
    for (const BadMode& bad : kBad)
    {
        SCOPED_TRACE(bad.what);
        SetPlayerAttributes({32, 24, 8, 0});
        // A good mode has to be current first; without it there would be no old context for the
        // failed call to leave behind.
        ASSERT_NE(nullptr, SDL_SetVideoMode(32, 32, 32, SDL_OPENGLES)) << SDL_GetError();
        ASSERT_NE(EGL_NO_CONTEXT, eglGetCurrentContext());

        // The 24-bit row keeps 32 in the attributes, so only the argument to SDL_SetVideoMode is
        // wrong there.
        SetPlayerAttributes({bad.bitsPerPixel == 24 ? 32 : bad.bitsPerPixel, 24, 8, bad.samples});
        // Must follow SetPlayerAttributes, which writes version 2 itself and would overwrite the
        // 7.
        SDL_GLES_SetAttribute(SDL_GLES_CLIENT_VERSION, bad.clientVersion);
        EXPECT_EQ(nullptr, SDL_SetVideoMode(bad.width, bad.height, bad.bitsPerPixel, bad.flags));
        EXPECT_STRNE("", SDL_GetError());
        ExpectNothingCurrent();
        // With no mode set, the active backend reads as automatic, even though the fixture asked
        // for headless.
        EXPECT_EQ(ZELTA_SDL_VIDEO_AUTO, ZeltaSDL_GetActiveVideoBackend());
        const uint64_t swaps = ZeltaSDL_GetSwapCount();
        SDL_GLES_SwapBuffers(); // no mode: nothing to present and nothing counted
        EXPECT_EQ(swaps, ZeltaSDL_GetSwapCount());
    }
}

TEST_F(SDLVideo, AttributesOutOfRangeAreRefused)
{
    // Tries both edges of the range: -1, and the count itself, which is one past the last
    // attribute.
    EXPECT_EQ(-1, SDL_GLES_SetAttribute(static_cast<SDL_GLESattr>(-1), 1));
    EXPECT_EQ(-1, SDL_GLES_SetAttribute(SDL_GLES_ATTRIBUTE_COUNT, 1));
    int value = 0;
    EXPECT_EQ(-1, SDL_GLES_GetAttribute(SDL_GLES_ATTRIBUTE_COUNT, &value));
    EXPECT_EQ(0, SDL_GLES_SetAttribute(SDL_GLES_DEPTH_SIZE, 24));
    EXPECT_EQ(0, SDL_GLES_GetAttribute(SDL_GLES_DEPTH_SIZE, &value));
    EXPECT_EQ(24, value);
    SDL_Quit(); // forgets the attributes
    // The query still succeeds after the quit, but the 24 is gone: an unset depth reads as -1, not
    // 0.
    EXPECT_EQ(0, SDL_GLES_GetAttribute(SDL_GLES_DEPTH_SIZE, &value));
    EXPECT_EQ(-1, value);
}

// The layer keeps an X connection for the rest of the process once a window was made (the window
// tests make one), so the choice without a server is checked in a fresh process.
void CheckAutomaticChoiceWithoutAServer()
{
    SDL_Quit();
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_AUTO);
    const char* display = getenv("DISPLAY");
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":9999", 1); // no server there
    setenv("ZELTA_HEADLESS", "1", 1);
    SetPlayerAttributes({32, 24, 8, 0});
    ASSERT_NE(nullptr, SDL_SetVideoMode(16, 16, 32, SDL_OPENGLES)) << SDL_GetError();
    EXPECT_EQ(ZELTA_SDL_VIDEO_HEADLESS, ZeltaSDL_GetActiveVideoBackend());
    EXPECT_EQ(0u, ZeltaSDL_GetX11Window());

    // Without the variable the automatic choice is no longer forced. It must still end with a
    // current context, whichever backend provides it.
    unsetenv("ZELTA_HEADLESS");
    EXPECT_NE(nullptr, SDL_SetVideoMode(16, 16, 32, SDL_OPENGLES)) << SDL_GetError();
    EXPECT_NE(EGL_NO_CONTEXT, eglGetCurrentContext());

    // Asked for a window explicitly, a missing server is a failure rather than a silent pbuffer.
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_WINDOW);
    // The active backend still describes the mode set above. Headless there means that no server
    // was reached, and only then must the window request fail.
    if (ZeltaSDL_GetActiveVideoBackend() == ZELTA_SDL_VIDEO_HEADLESS)
    {
        EXPECT_EQ(nullptr, SDL_SetVideoMode(16, 16, 32, SDL_OPENGLES));
        EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
    }
    SDL_Quit();
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_AUTO);
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(SDLVideoBackend, AutomaticChoiceIsHeadlessWhenForcedAndFallsBackWithoutAServer)
{
    // The "threadsafe" style runs the test binary again for the child instead of only forking, so
    // the child inherits no X connection or driver state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent does not see expectations that fail in the child, so the child turns them into
    // exit code 1. A failed ASSERT returns only from the helper, and the exit after it still runs.
    EXPECT_EXIT(
        {
            CheckAutomaticChoiceWithoutAServer();
            exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// Mesa reads its version override once per process, so each version check runs in a fresh child.
void ExitWithVersionCheck(bool exactGLES2, const char* expected)
{
    SDL_Quit();
    ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
    // Has to come before the mode is set, because the driver reads the override only once.
    ZeltaSDL_SetExactGLES2(exactGLES2 ? 1 : 0);
    SetPlayerAttributes({32, 24, 8, 0});
    // Exit code 2 separates "no mode at all" from 1, "wrong version".
    if (SDL_SetVideoMode(16, 16, 32, SDL_OPENGLES) == nullptr)
        exit(2);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    fprintf(stderr, "version: %s\n", version ? version : "(none)");
    // Compares only the prefix, since drivers append their own details after the version number.
    // The result is taken before SDL_Quit because the string belongs to GL.
    const bool matches = version != nullptr && strncmp(version, expected, strlen(expected)) == 0;
    SDL_Quit();
    exit(matches ? 0 : 1);
}

TEST(SDLVideoVersion, ExactGLES2SettingGivesAnES20Context)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithVersionCheck(true, "OpenGL ES 2.0"), testing::ExitedWithCode(0), "");
}

TEST(SDLVideoVersion, WithoutTheSettingMesaGivesES32)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child inherits this environment, so the variable has to be gone before EXPECT_EXIT
    // starts it.
    unsetenv("ZELTA_GLES2");
    EXPECT_EXIT(ExitWithVersionCheck(false, "OpenGL ES 3.2"), testing::ExitedWithCode(0), "");
}
} // namespace
