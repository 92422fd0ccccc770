#pragma once
// A headless OpenGL ES device for tests: an ES 2.0 device when the SDL layer's exact ES 2.0 setting is
// on (ZELTA_GLES2=1, one CTest run of the suite), an ES 3 device otherwise. Mesa reads its version
// override once per process; CTest runs every test in a process of its own.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/ZeltaSDLControl.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Tests/Runtime/GfxDevice/GLESCallCounter.h"

inline bool IsExactGLES2Run()
{
    const char* v = std::getenv("ZELTA_GLES2");
    return v && std::string(v) == "1";
}

class GLESDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        SDL_Quit();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_HEADLESS);
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
        GfxDeviceGLESOptions options;
        options.context.defaultScreenWidth = kSize;
        options.context.defaultScreenHeight = kSize;
        const bool es2 = IsExactGLES2Run();
        m_Device.reset(CreateGLESGfxDevice(es2 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x,
                                           es2 ? kGfxLevelES2 : m_ES3Level, options));
        ASSERT_TRUE(m_Device);
        ASSERT_EQ(m_Device->GetDeviceLevel(), es2 ? kGfxLevelES2 : m_ES3Level);
        // The ES 2.0 run must really have an ES 2.0 context, not an ES 3 one used at the lower level.
        ASSERT_EQ(m_Device->GetApi().GetCaps().majorVersion, es2 ? 2 : 3);
        glcount::Install(m_Device->GetApi());
    }
    void TearDown() override
    {
        m_Device.reset();
        SDL_Quit();
        ZeltaSDL_SetVideoBackend(ZELTA_SDL_VIDEO_AUTO);
    }

    GfxDeviceGLES& Dev() { return *m_Device; }

    // RGBA32 of the whole back buffer, bottom row first.
    std::vector<uint8_t> ReadBack()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        return &rgba[(size_t(y) * kSize + x) * 4];
    }
    static void ExpectColor(const uint8_t* p, int r, int g, int b, int tolerance = 2)
    {
        EXPECT_NEAR(p[0], r, tolerance);
        EXPECT_NEAR(p[1], g, tolerance);
        EXPECT_NEAR(p[2], b, tolerance);
    }

    // Identity matrices and a frame begun with depth, blending and stencil out of the way, so that a
    // pixel shows only what the draw itself put there.
    void BeginFlatFrame(const GfxRasterState& raster = GfxRasterState())
    {
        Dev().SetViewMatrix(Matrix4x4f::identity);
        Dev().SetProjectionMatrix(Matrix4x4f::identity);
        Dev().SetWorldMatrix(Matrix4x4f::identity);
        Dev().BeginFrame();
        GfxDepthState noDepth;
        noDepth.depthWrite = 0;
        noDepth.depthFunc = kFuncAlways;
        Dev().SetDepthState(Dev().CreateDepthState(noDepth));
        Dev().SetRasterState(Dev().CreateRasterState(raster));
        Dev().SetBlendState(nullptr);
        Dev().SetStencilState(nullptr, 0);
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    GfxDeviceLevelGL m_ES3Level = kGfxLevelES3; // the level asked of the ES 3 run (fixtures may raise it)
};

// A program that draws vertices in their colour (and optionally a texture), with the device's matrix.
inline const char* kColorProgramSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
varying vec4 vColor;
void main() { vColor = _glesColor; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 vColor;
void main() { gl_FragColor = vColor; }
#endif
)";

inline const char* kTextureProgramSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 vUV;
void main() { vUV = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Tint;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Tint; }
#endif
)";
