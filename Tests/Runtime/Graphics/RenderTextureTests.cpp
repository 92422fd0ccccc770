// Render textures on the null device: the setter rules before and after Create, the Create checks
// with their messages, activation, and the pool of temporary render textures.
#include <climits>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// Runs each test on a null device, so what is checked is the bookkeeping and the messages, not
// pixels. Pool, camera function and limits are global and outlive a test, which is why TearDown
// resets all three.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The pool is emptied while the device is still set, because releasing its textures may
        // need it.
        RenderBufferManager::Get().Cleanup();
        RenderBufferManager::SetCameraPixelSizeFunction(nullptr);
        SetTextureDeviceLimits(nullptr);
        SetGfxDevice(nullptr);
    }
    NullGfxDevice m_Device;
};
} // namespace

TEST_F(RenderTextureTest, SettersRefuseBadValuesAndAnyChangeOnceCreated)
{
    ScopedObject<RenderTexture> rt("RT");
    // Later tests rely on these defaults: a size of 256 and a depth buffer unless they say
    // otherwise.
    EXPECT_EQ(rt->GetWidth(), 256);
    EXPECT_EQ(rt->GetDepthFormat(), kDepthFormat24);
    EXPECT_EQ(rt->GetSettings().m_WrapMode, kTexWrapClamp);
    // Values that are wrong at any time. The texture has not been created yet, so the refusal
    // cannot come from that.
    const struct
    {
        std::function<void(RenderTexture&)> set;
        const char* message;
    } invalid[] = {
        {[](RenderTexture& t) { t.SetAntiAliasing(3); }, "Invalid antiAliasing value (must be 1, 2, 4 or 8)"},
        {[](RenderTexture& t) { t.SetDepthFormat(7); }, "Invalid DepthBufferFormat!"},
        {[](RenderTexture& t) { t.SetColorFormat(-1); }, "Invalid RenderTextureFormat!"},
        {[](RenderTexture& t) { t.SetDimension(1); }, "Setting unsupported RenderTexture dimension 1 (only "
                                                      "2D, Cube, 3D, 2DArray, CubeArray are supported)"},
    };
    for (const auto& c : invalid)
    {
        // A new capture for each row, so that a message from an earlier setter cannot satisfy a
        // later check.
        LogCapture log;
        c.set(*rt);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.message;
    }
    // The refused value 3 has not replaced the default.
    EXPECT_EQ(rt->GetAntiAliasing(), 1);

    rt->SetWidth(64);
    rt->SetHeight(32);
    ASSERT_TRUE(rt->Create());
    // After Create a setter must report that the texture exists already. The second column is the
    // word that its message uses for the property.
    const struct
    {
        std::function<void(RenderTexture&)> set;
        const char* what;
    } refused[] = {
        {[](RenderTexture& t) { t.SetWidth(8); }, "width"},
        {[](RenderTexture& t) { t.SetHeight(8); }, "height"},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); }, "anti-aliasing"},
        {[](RenderTexture& t) { t.SetColorFormat(1); }, "color format"},
        {[](RenderTexture& t) { t.SetDepthFormat(0); }, "depth format"},
        {[](RenderTexture& t) { t.SetMipMap(true); }, "mipmap mode"},
        {[](RenderTexture& t) { t.SetAutoGenerateMips(false); }, "mipmap generation"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(true); }, "sRGB mode"},
        {[](RenderTexture& t) { t.SetDimension(4); }, "dimension"},
        {[](RenderTexture& t) { t.SetVolumeDepth(2); }, "volume depth"},
        {[](RenderTexture& t) { t.SetEnableRandomWrite(true); }, "random write mode"},
        {[](RenderTexture& t) { t.SetVRUsage(1); }, "VR usage"},
        {[](RenderTexture& t) { t.SetEyeTexture(true); }, "eye texture"},
    };
    for (const auto& c : refused)
    {
        LogCapture log;
        c.set(*rt);
        EXPECT_NE(log.Text().find(std::string("Setting ") + c.what +
                                  " of already created render texture is not supported!"),
                  std::string::npos)
            << c.what;
    }
    // Still the width set before Create and not the 8 from the table: a refused setter warns and
    // also leaves the value alone.
    EXPECT_EQ(rt->GetWidth(), 64);
    EXPECT_EQ(rt->GetDimension(), kTexDim2D);
    // Releasing the surfaces makes the description changeable again.
    rt->Release();
    rt->SetWidth(8);
    EXPECT_EQ(rt->GetWidth(), 8);
}

TEST_F(RenderTextureTest, CreateChecksTheDescriptionAgainstTheDevice)
{
    // Each case changes the texture, the device limits or both, and leaves the rest at the
    // defaults, so that only one check can fail.
    const struct
    {
        const char* name;
        std::function<void(RenderTexture&, TextureDeviceLimits&)> setUp;
        const char* message;
    } cases[] = {
        {"zero width", [](RenderTexture& t, TextureDeviceLimits&) { t.SetWidth(0); },
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"too large",
         [](RenderTexture& t, TextureDeviceLimits& l)
         {
             // The default width of 256 is already above this, so the texture itself needs no
             // change.
             l.maxRenderTextureSize = 128;
             (void)t;
         },
         "RenderTexture.Create failed: requested size is too large."},
        {"format", [](RenderTexture& t, TextureDeviceLimits&) { t.SetColorFormat(kRTColorRGB565); },
         "RenderTexture.Create failed: format unsupported - 4."},
        {"random write", [](RenderTexture& t, TextureDeviceLimits&) { t.SetEnableRandomWrite(true); },
         "RenderTexture.Create failed: format unsupported for random writes - 0."},
        {"volume", [](RenderTexture& t, TextureDeviceLimits&) { t.SetDimension(kTexDim3D); },
         "RenderTexture.Create failed: volume texture not supported."},
        {"cube",
         [](RenderTexture& t, TextureDeviceLimits& l)
         {
             t.SetDimension(kTexDimCUBE);
             l.hasRenderToCubemap = false;
         },
         "RenderTexture.Create failed: cubemap not supported."},
        {"array", [](RenderTexture& t, TextureDeviceLimits&) { t.SetDimension(kTexDim2DArray); },
         "RenderTexture.Create failed: 2DArray textures are not supported."},
        {"cube array", [](RenderTexture& t, TextureDeviceLimits&) { t.SetDimension(kTexDimCubeArray); },
         "RenderTexture.Create failed: CubeArray textures are not supported."},
        {"npot",
         [](RenderTexture& t, TextureDeviceLimits& l)
         {
             // The height stays at 256, a power of two, so the width of 100 alone causes the
             // refusal.
             t.SetWidth(100);
             l.npot = kNPOTNone;
         },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube npot",
         [](RenderTexture& t, TextureDeviceLimits&)
         {
             // The size is square and the general limit on sizes is not lowered here, so it is the
             // cube's own power-of-two rule that refuses it.
             t.SetDimension(kTexDimCUBE);
             t.SetWidth(100);
             t.SetHeight(100);
         },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
    };
    for (const auto& c : cases)
    {
        ScopedObject<RenderTexture> rt("RT");
        TextureDeviceLimits limits;
        c.setUp(*rt, limits);
        // Set after setUp has made its changes. The limits are local to the loop body, so they are
        // withdrawn again before the body ends; the checks between are EXPECTs, which do not
        // return early.
        SetTextureDeviceLimits(&limits);
        LogCapture log;
        EXPECT_FALSE(rt->Create()) << c.name;
        // A failed Create must not leave the texture looking usable.
        EXPECT_FALSE(rt->IsCreated()) << c.name;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.name << ": " << log.Text();
        SetTextureDeviceLimits(nullptr);
    }

    // A depth format without a depth buffer gets a 16-bit one.
    ScopedObject<RenderTexture> depth("Depth");
    // The colour format is itself a depth format, which cannot do without a depth surface.
    depth->SetColorFormat(kRTColorDepth);
    depth->SetDepthFormat(kDepthFormatNone);
    LogCapture log;
    ASSERT_TRUE(depth->Create());
    EXPECT_NE(
        log.Text().find("Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 "
                        "bit depth buffer."),
        std::string::npos);
    // The depth is the content of such a texture, so there is no colour surface, and a missing one
    // is not an error.
    EXPECT_EQ(depth->GetColorSurface(), nullptr);
    ASSERT_NE(depth->GetDepthSurface(), nullptr);
    EXPECT_EQ(depth->GetDepthSurface()->depthFormat, kDepthFormat16);
}

TEST_F(RenderTextureTest, ActiveTextureReleaseAndMipGeneration)
{
    ScopedObject<RenderTexture> rt("RT");
    {
        LogCapture log;
        // GenerateMips has several conditions, and the blocks below remove one obstacle at a time:
        // automatic generation, then missing mip maps, then a texture that nothing was rendered
        // into. The message has to change with each step, which also fixes the order of the
        // checks.
        EXPECT_FALSE(rt->GenerateMips());
        EXPECT_NE(log.Text().find(
                      "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated "
                      "automatically"),
                  std::string::npos);
    }
    rt->SetAutoGenerateMips(false);
    {
        LogCapture log;
        EXPECT_FALSE(rt->GenerateMips());
        EXPECT_NE(log.Text().find("render texture does not have mip maps (set useMipMap to true)."),
                  std::string::npos);
    }
    rt->SetMipMap(true);
    {
        LogCapture log;
        EXPECT_FALSE(rt->GenerateMips());
        EXPECT_NE(log.Text().find("render texture is not rendered into yet"), std::string::npos);
    }
    // Create was not called before: making the texture active creates it.
    ASSERT_TRUE(RenderTexture::SetActive(rt.Get()));
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), rt.Get());
    {
        LogCapture log;
        // Releasing the active texture is carried out in spite of the message, and the active
        // texture becomes null, so it does not refer to released surfaces.
        rt->Release();
        EXPECT_NE(log.Text().find("Releasing render texture that is set to be RenderTexture.active!"),
                  std::string::npos);
    }
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    ScopedObject<RenderTexture> cube("Cube");
    cube->SetDimension(kTexDimCUBE);
    cube->SetWidth(64);
    cube->SetHeight(64);
    LogCapture log;
    // Slice -1 is refused for this cube because it has the default depth buffer.
    EXPECT_FALSE(RenderTexture::SetActive(cube.Get(), 0, -1));
    EXPECT_NE(log.Text().find(
                  "Setting active render target that is a Cubemap with a depth buffer, and active slice -1 "
                  "is not currently supported."),
              std::string::npos);
    // Null is a valid argument and selects no render texture.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
}

TEST_F(RenderTextureTest, TemporaryBuffersAreReusedAndCollected)
{
    RenderBufferManager& pool = RenderBufferManager::Get();
    RenderTexture* a = pool.GetTempBuffer(64, 32, kDepthFormat24, kRTColorARGB32);
    ASSERT_NE(a, nullptr);
    // The name holds a running number and the size. The number is used further down to tell a new
    // texture from a reused one.
    EXPECT_STREQ(a->GetName(), "TempBuffer 0 64x32");
    EXPECT_TRUE(a->IsCreated());
    pool.ReleaseTempBuffer(a);
    // Changed after the release, on a texture that the pool already owns again, to show that such
    // settings do not reach the next user.
    a->SetFilterMode(kTexFilterNearest);
    RenderTexture* again = pool.GetTempBuffer(64, 32, kDepthFormat24, kRTColorARGB32);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->GetSettings().m_FilterMode, kTexFilterBilinear); // reset on reuse
    // Taken while the first buffer is still in use, so the pool has two textures to collect later.
    RenderTexture* other = pool.GetTempBuffer(64, 32, kDepthFormatNone, kRTColorARGB32);
    EXPECT_NE(other, a);
    pool.ReleaseTempBuffer(again);
    pool.ReleaseTempBuffer(other);
    // Each call counts as one frame. Both textures survive two calls with a limit of 2, and the
    // third finds them unused for longer than that.
    pool.GarbageCollect(2);
    pool.GarbageCollect(2);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    pool.GarbageCollect(2); // more than two frames unused
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    RenderTexture* fresh = pool.GetTempBuffer(64, 32, kDepthFormat24, kRTColorARGB32);
    ASSERT_NE(fresh, nullptr);
    // A number other than 0 shows that this is a new texture and not the collected one.
    EXPECT_STRNE(fresh->GetName(), "TempBuffer 0 64x32");

    {
        LogCapture log;
        // This texture was not made by the pool, which must refuse it: adding it to the free list
        // would let the pool hand out a texture that someone else owns.
        ScopedObject<RenderTexture> stranger("Stranger");
        pool.ReleaseTempBuffer(stranger.Get());
        EXPECT_NE(
            log.Text().find("Attempting to release RenderTexture that were not gotten as a temp buffer"),
            std::string::npos);
    }
    // Sizes from the camera: -2 halves it; without a camera there is no texture.
    EXPECT_EQ(pool.GetTempBuffer(-2, 0, 0, 0), nullptr);
    RenderBufferManager::SetCameraPixelSizeFunction(
        [](int& w, int& h)
        {
            w = 640;
            h = 480;
            return true;
        });
    // A negative size divides the camera's size and 0 takes it whole: 640 / 2 is 320, and the
    // height stays 480.
    RenderTexture* half = pool.GetTempBuffer(-2, 0, 0, 0);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 320);
    EXPECT_EQ(half->GetHeight(), 480);
    EXPECT_EQ(pool.GetTempBuffer(INT_MIN, 0, 0, 0), nullptr); // 640 / 2^31 is 0: no texture, no overflow
    // A cube needs equal sides that are powers of two, and 100 by 60 fails on both counts.
    EXPECT_EQ(pool.GetTempBuffer(100, 60, 0, 0, kRBCubemap), nullptr);
    EXPECT_EQ(pool.GetTempBuffer(64, 64, 0, 0, 0, 0, 0, 3), nullptr);
    // With this flag the pool returns a texture that is described but not yet created, unlike the
    // first buffer of this test, which was created at once.
    RenderTexture* lazy = pool.GetTempBuffer(16, 16, 0, 0, kRBCreatedOnFirstUse);
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->IsCreated());
}
