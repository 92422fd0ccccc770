/*
 * Checks how splash images are placed, decoded and drawn, how the start-up splash advances with
 * time, and how queued screenshots reach a PNG file. Placement, fades and decoding are tested as
 * plain functions. The GLESSplash tests draw on a real device and compare pixels, with images
 * going through a temporary file and the splash clock replaced by a variable the test moves. The
 * start-up splash, the queued screenshot and the screenshot render function are state shared by
 * the whole process, so tests clear what they set before the device goes away.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerSettingsSplashScreen.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Misc/SplashScreenImage.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

TEST(SplashScreen, RectangleTable)
{
    // x, top, width, height (negative: rows run downward), worked out by hand.
    struct Case
    {
        // The mode, then the image size and the screen size.
        int mode, tw, th, sw, sh;
        RectInt expected;
    };
    // Since rows run downward, y is the upper edge: the bottom margin plus the height. In the
    // first case 200 x 100 grows by 6.4 to 1280 x 640, leaving 40 above and below, so y is 40 +
    // 640 = 680. In the fourth, mode 2 covers the screen: 100 x 200 grows by 12.8 to 1280 x 2560,
    // the bottom margin is (720 - 2560) / 2 = -920, and y is -920 + 2560 = 1640.
    const Case cases[] = {
        // Fit: the screen is wider than the image (16:9 screen, 2:1 image is wider: width-bound).
        {1, 200, 100, 1280, 720, RectInt(0, 680, 1280, -640)},
        {1, 100, 200, 1280, 720, RectInt(460, 720, 360, -720)},
        {2, 200, 100, 1280, 720, RectInt(-80, 720, 1440, -720)},
        {2, 100, 200, 1280, 720, RectInt(0, 1640, 1280, -2560)},
        // An odd overhang rounds down: (640 - 641) / 2 is -1.
        {7, 641, 100, 640, 480, RectInt(-1, 290, 641, -100)},
        // Native: kept when it fits, shrunk to the width and then to the height.
        {0, 200, 100, 1280, 720, RectInt(540, 410, 200, -100)},
        {0, 2000, 500, 1280, 720, RectInt(0, 520, 1280, -320)},
        {0, 1000, 2000, 1280, 720, RectInt(460, 720, 360, -720)},
        // Native with margins: 1400 x 800 may exceed 1280 x 720 by 280 x 264 and is kept whole.
        {-1, 1400, 800, 1280, 720, RectInt(-60, 760, 1400, -800)},
        // 2000 x 500: shrunk to 1280 + 400 = 1680 wide.
        {-1, 2000, 500, 1280, 720, RectInt(-200, 570, 1680, -420)},
        // Any other mode: the image size.
        {7, 300, 100, 640, 480, RectInt(170, 290, 300, -100)},
    };
    for (const Case& c : cases)
    {
        // The four fields are compared one by one, so the trace is what tells which case a failure
        // belongs to.
        SCOPED_TRACE(::testing::Message()
                     << c.mode << " " << c.tw << "x" << c.th << " on " << c.sw << "x" << c.sh);
        const RectInt r = SplashScreen::ComputeRect(c.mode, c.tw, c.th, c.sw, c.sh);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(SplashScreen, JpegIsDecodedTopRowFirst)
{
    // 8 x 6, made with libjpeg: the left half red, the right half blue.
    FILE* f = std::fopen("Tests/Runtime/Misc/SplashFixtures/small.jpg", "rb");
    // The path is relative, so the tests have to be started from the folder that contains Tests.
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    // An int, so that EOF stays distinct from a byte of 0xFF, which JPEG data is full of.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    SplashImage image;
    ASSERT_TRUE(DecodeSplashImage(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 6);
    // Fatal, because the checks below index straight into the pixels.
    ASSERT_EQ(image.rgba.size(), 8u * 6u * 4u);
    // Row 3, column 1, red channel, and then row 3, column 6, blue channel. JPEG is lossy, so the
    // checks ask for more than 200 and not for exactly 255.
    EXPECT_GT(image.rgba[(3 * 8 + 1) * 4 + 0], 200);
    EXPECT_GT(image.rgba[(3 * 8 + 6) * 4 + 2], 200);
    // JPEG carries no alpha, so the decoder has to fill in an opaque one.
    EXPECT_EQ(image.rgba[3], 255);
    // Cut short, the same bytes are refused without a crash.
    EXPECT_FALSE(DecodeSplashImage(bytes.data(), bytes.size() / 3, image));
    // The image still held the 8 x 6 picture when the second call failed, so a refusal must also
    // empty the output.
    EXPECT_TRUE(image.rgba.empty());
}

TEST(SplashScreen, UndecodableBytesAreRefused)
{
    SplashImage image;
    // Both samples begin like a real image and then break off, so recognising the start alone is
    // not enough to accept them.
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    EXPECT_FALSE(DecodeSplashImage(junk, sizeof(junk), image));
    const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
    EXPECT_FALSE(DecodeSplashImage(jpegStart, sizeof(jpegStart), image));
    EXPECT_FALSE(DecodeSplashImage(nullptr, 0, image));
    EXPECT_TRUE(image.rgba.empty());
}

namespace
{
// Adds temporary files and the clean-up of process-wide splash and screenshot state to the device
// fixture.
class GLESSplash : public GLESDeviceTest
{
protected:
    void TearDown() override
    {
        // Some names never became files, such as the missing image. Removing those just fails, and
        // the result is ignored.
        for (const std::string& p : m_Files)
            std::remove(p.c_str());
        // A splash left running (a failed check) must not outlive the device it draws with.
        ShutdownStartupSplash();
        // The function is registered for the whole process, so it would otherwise be called by
        // screenshots in later tests.
        SetScreenshotRenderFunction(nullptr, nullptr);
        GLESDeviceTest::TearDown();
    }
    std::string TempPath(const char* name)
    {
        // The process number keeps test runs that go on at the same time from overwriting each
        // other's files. The name is noted before the file exists, so it is removed even if the
        // test fails half way.
        std::string p = std::string("/tmp/zelta-gfx-") + std::to_string(getpid()) + "-" + name;
        m_Files.push_back(p);
        return p;
    }
    // A file that can't be opened gives an empty vector. The size factor test relies on this to
    // show that nothing was written.
    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        if (FILE* f = std::fopen(path.c_str(), "rb"))
        {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                bytes.push_back(uint8_t(c));
            std::fclose(f);
        }
        return bytes;
    }
    std::vector<std::string> m_Files;
};

// A 32 x 16 image: left half red, right half blue, its top quarter rows green.
std::vector<uint8_t> MakeImage()
{
    std::vector<uint8_t> rgba(32 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* p = &rgba[(y * 32 + x) * 4];
            // Row 0 is the top of the image, so these are the upper 4 of 16 rows. Green replaces
            // red and blue there, which makes an upside-down image easy to tell.
            const bool top = y < 4;
            p[0] = !top && x < 16 ? 255 : 0;
            p[1] = top ? 255 : 0;
            p[2] = !top && x >= 16 ? 255 : 0;
            p[3] = 255;
        }
    return rgba;
}
} // namespace

TEST_F(GLESSplash, SplashIsDrawnIntoItsRectangleTopRowUp)
{
    const std::string path = TempPath("splash.png");
    const std::vector<uint8_t> image = MakeImage();
    ASSERT_TRUE(WritePNGFile(path, image.data(), 32, 16, 4, false));
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_TRUE(SplashScreen::Render(Dev(), bytes.data(), bytes.size(), kSplashScaleFit, 1));
    // Fit on 64 x 64: 64 x 32, from y = 16 to 48 (bottom-up); its top 8 rows (y 40..47) are green.
    const std::vector<uint8_t> pixels = ReadBack();
    auto at = [&](int x, int y) { return Pixel(pixels, x, y); };
    // The image doubles to 64 x 32 and leaves 16 rows free at either end. The samples lie well
    // inside their areas, so filtering at the edges doesn't disturb them.
    EXPECT_LT(at(10, 8)[0] + at(10, 8)[1] + at(10, 8)[2], 10) << "below the image: cleared";
    EXPECT_GT(at(10, 20)[0], 200) << "left half red";
    EXPECT_GT(at(50, 20)[2], 200) << "right half blue";
    EXPECT_GT(at(10, 45)[1], 200) << "the image's top rows at the top";
    EXPECT_LT(at(10, 56)[1], 10) << "above the image: cleared";
}

TEST_F(GLESSplash, StartupSplashStepsThroughItsStates)
{
    // Static, so the lambdas below can reach them without capturing. They outlive a single run,
    // hence the explicit reset that follows.
    static double s_Now = 0.0;
    static int s_Loaded = 0;
    s_Now = 100.0;
    s_Loaded = 0;
    const std::string path = TempPath("app_splash.png");
    const std::vector<uint8_t> image = MakeImage();
    ASSERT_TRUE(WritePNGFile(path, image.data(), 32, 16, 4, false));
    StartupSplashContext context;
    context.device = &Dev();
    context.imagePath = path;
    context.now = [] { return s_Now; };
    context.loadFirstScene = [] { ++s_Loaded; };
    SetStartupSplashContext(context);
    // A step returns 1 while the splash is showing and 2 once it is over.
    EXPECT_EQ(StepStartupSplash(), 1);
    EXPECT_GT(ReadBack()[(20 * kSize + 10) * 4], 200) << "the image was drawn";
    // The splash began at 100.0. After 4.4 s it still shows, and at exactly 4.5 s it ends.
    s_Now = 104.4;
    EXPECT_EQ(StepStartupSplash(), 1);
    s_Now = 104.5;
    EXPECT_EQ(StepStartupSplash(), 2);
    // A further step stays at 2 and doesn't load the first scene a second time.
    EXPECT_EQ(StepStartupSplash(), 2);
    EXPECT_EQ(s_Loaded, 1);
    // A missing image draws nothing and still waits.
    context.imagePath = TempPath("missing.png");
    // Setting a context starts over from the first state, even after the previous splash has
    // finished.
    SetStartupSplashContext(context);
    // The clock stays at 104.5, so no time passes between these two steps and both have to report
    // that the splash is still waiting.
    EXPECT_EQ(StepStartupSplash(), 1);
    EXPECT_EQ(StepStartupSplash(), 1);
}

TEST_F(GLESSplash, ScreenshotIsWrittenAsPNGAndTheRequestCleared)
{
    // Two clears limited by the scissor paint the left half red and the right half blue, with no
    // shader or mesh involved. The scissor is switched off again so that it can't limit later
    // drawing.
    Dev().BeginFrame();
    Dev().SetScissorRect(RectInt(0, 0, 32, 64));
    Dev().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    Dev().SetScissorRect(RectInt(32, 0, 32, 64));
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Dev().DisableScissor();
    const std::string path = TempPath("screenshot.png");
    EXPECT_FALSE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize, kSize))) << "nothing queued";
    // Queueing only records the request. The file is written by the next update, which reads the
    // frame.
    QueueScreenshot(path, 0);
    EXPECT_TRUE(IsScreenshotQueued());
    EXPECT_TRUE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize, kSize)));
    EXPECT_FALSE(IsScreenshotQueued());
    const std::vector<uint8_t> bytes = ReadFile(path);
    SplashImage decoded;
    ASSERT_TRUE(DecodeSplashImage(bytes.data(), bytes.size(), decoded));
    ASSERT_EQ(decoded.width, kSize);
    ASSERT_EQ(decoded.height, kSize);
    // Row 5, column 5 lies in the red half and column 40 in the blue one. PNG is lossless, so the
    // values are exact.
    EXPECT_EQ(decoded.rgba[(5 * kSize + 5) * 4 + 0], 255);
    EXPECT_EQ(decoded.rgba[(5 * kSize + 40) * 4 + 2], 255);

    // Failures log their message, write nothing and still clear the request.
    QueueScreenshot("/nonexistent-folder/screenshot.png", 0);
    EXPECT_FALSE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize, kSize)));
    EXPECT_FALSE(IsScreenshotQueued());
    QueueScreenshot(path, 0);
    // Asks for 128 x 64 pixels from a 64 x 64 surface, which has to be refused although the path
    // is usable.
    EXPECT_FALSE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize * 2, kSize)));
    EXPECT_FALSE(IsScreenshotQueued());
    QueueScreenshot("relative.png", 40);
    // A relative path is made absolute when it is queued, not when the file is written.
    EXPECT_EQ(GetQueuedScreenshotPath()[0], '/');
    // Not left for a later frame of another test to write into the working folder.
    EXPECT_TRUE(CancelQueuedScreenshot(GetQueuedScreenshotPath()));
    EXPECT_FALSE(IsScreenshotQueued());
}

TEST(SplashScreen, EngineSplashFadeZoomAndSettings)
{
    // Fade in over 0.5 s, hold, fade out over 0.5 s.
    const struct
    {
        double t;
        float fade;
    } fades[] = {{-1, 0}, {0, 0}, {0.25, 0.5f}, {0.5, 1}, {2.0, 1}, {2.5, 1}, {2.75, 0.5f}, {3.0, 0}, {9, 0}};
    // With a hold of 2.0 s the whole splash lasts 0.5 + 2.0 + 0.5 = 3.0 s. At 2.75 it is 0.25 s
    // into the fade-out, so half is left. Times before the start and after the end give 0.
    for (const auto& f : fades)
        EXPECT_FLOAT_EQ(EngineSplash::FadeAt(f.t, 2.0), f.fade) << f.t;
    // 1.5 of 3.0 s is half way. Mode 0 stays at 1 even with a zoom of 5, mode 1 has reached 1.05,
    // and mode 2 arrives at its given zoom of 2 exactly at the end.
    EXPECT_FLOAT_EQ(EngineSplash::LogoScaleAt(1.5, 3.0, 0, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(EngineSplash::LogoScaleAt(1.5, 3.0, 1, 1.0f), 1.05f);
    EXPECT_FLOAT_EQ(EngineSplash::LogoScaleAt(3.0, 3.0, 2, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(EngineSplash::LogoScaleAt(9.0, 3.0, 2, 2.0f), 2.0f) << "no zoom past the end";

    PlayerSettingsSplashScreen settings;
    settings.Reset();
    EXPECT_TRUE(GetEngineSplashSettings(settings).logos.empty());
    SplashScreenLogo logo;
    logo.m_Duration = 1.5f;
    settings.m_SplashScreenLogos.push_back(logo);
    // push_back copied the first logo, so the same variable can be changed and added again.
    logo.m_Duration = -3.0f; // counts as nothing
    settings.m_SplashScreenLogos.push_back(logo);
    settings.m_SplashScreenLogoStyle = 0;
    // Above the valid range, and expected to come out as 1.
    settings.m_SplashScreenOverlayOpacity = 4.0f;
    const EngineSplashSettings e = GetEngineSplashSettings(settings);
    ASSERT_EQ(e.logos.size(), 2u);
    EXPECT_FLOAT_EQ(e.logos[0].duration, 1.5f);
    EXPECT_FLOAT_EQ(e.logos[1].duration, 0.0f);
    EXPECT_FALSE(e.logos[0].texture.IsValid()) << "the caller resolves the sprites";
    EXPECT_EQ(e.logoStyle, 0);
    EXPECT_FLOAT_EQ(e.overlayOpacity, 1.0f);
    // Nothing here sets the background, so this is the colour left by Reset.
    EXPECT_FLOAT_EQ(e.backgroundColor.g, 44.0f / 255.0f);
}

TEST_F(GLESSplash, EngineSplashFadesItsMarkInAndOutThroughTheHostLoop)
{
    static double s_Now = 0.0;
    static int s_Loaded = 0;
    s_Now = 100.0;
    s_Loaded = 0;
    StartupSplashContext context;
    context.device = &Dev();
    context.showEngineSplash = true; // no hooks: the player's own animation
    context.engineSplash.backgroundColor = ColorRGBAf(0, 0, 1, 1);
    // No zoom, so the mark keeps its size and the pixel sampled at the centre stays meaningful.
    context.engineSplash.animation = 0;
    context.now = [] { return s_Now; };
    context.loadFirstScene = [] { ++s_Loaded; };
    SetStartupSplashContext(context);
    // Blue channel near the corner, clear of the mark, so it follows the fade of the background
    // alone.
    auto corner = [&] { return int(Pixel(ReadBack(), 1, 1)[2]); };
    EXPECT_EQ(StepStartupSplash(), 1);
    EXPECT_LT(corner(), 5) << "the first frame is black";
    s_Now = 101.0;
    EXPECT_EQ(StepStartupSplash(), 1);
    const std::vector<uint8_t> held = ReadBack();
    ExpectColor(Pixel(held, 1, 1), 0, 0, 255);
    ExpectColor(Pixel(held, 32, 32), 255, 255, 255, 8); // where the mark's three inner edges meet
    // The fade-out runs from 102.5 to 103.0, so half of 255 remains, about 128.
    s_Now = 102.75;
    EXPECT_EQ(StepStartupSplash(), 1);
    EXPECT_NEAR(corner(), 128, 3) << "half way through the fade-out";
    // The first scene must wait until the splash has ended. It is loaded in the step that returns
    // 2.
    EXPECT_EQ(s_Loaded, 0);
    s_Now = 103.0;
    EXPECT_EQ(StepStartupSplash(), 2);
    EXPECT_EQ(s_Loaded, 1);
    ShutdownStartupSplash();
}

TEST_F(GLESSplash, EngineSplashShowsItsBackgroundUnderTheOverlayAndTheLogosInTurn)
{
    // Makes a texture of a single opaque texel. The test owns these textures and deletes them at
    // the end.
    auto solid = [&](uint8_t r, uint8_t g, uint8_t b)
    {
        const TextureID id = Dev().CreateTextureID();
        const uint8_t texel[4] = {r, g, b, 255};
        // EXPECT, because ASSERT can't be used in a lambda that returns a value.
        EXPECT_TRUE(
            Dev().UploadTexture2D(id, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, kTexColorSpaceLinear));
        return id;
    };
    EngineSplashSettings settings;
    settings.backgroundColor = ColorRGBAf(0, 0, 1, 1);
    settings.overlayOpacity = 0.5f;
    settings.background = solid(0, 255, 0);
    settings.showLogo = false;
    settings.animation = 0;
    settings.logos = {{solid(255, 0, 0), 2.0f, 1.0f}, {solid(255, 255, 255), 1.0f, 1.0f}};
    EngineSplash splash;
    ASSERT_TRUE(splash.Begin(Dev(), settings, 0.0));
    // Fade-in, one second for each of the two logos, and fade-out: 0.5 + 1 + 1 + 0.5 = 3.0.
    EXPECT_DOUBLE_EQ(splash.GetDuration(), 3.0);
    EXPECT_FALSE(splash.DrawFrame(1.0)); // the first logo's slot: 0.5 .. 1.5
    std::vector<uint8_t> frame = ReadBack();
    ExpectColor(Pixel(frame, 32, 32), 255, 0, 0);
    // Green under half the blue overlay, above the wide logo.
    ExpectColor(Pixel(frame, 32, 44), 0, 128, 128, 3);
    // A corner far from the logo shows the same mix, so background and overlay fill the whole
    // screen: half of 255 is about 128 in both green and blue.
    ExpectColor(Pixel(frame, 2, 2), 0, 128, 128, 3);
    EXPECT_FALSE(splash.DrawFrame(2.0)); // the second's: 1.5 .. 2.5
    ExpectColor(Pixel(ReadBack(), 32, 32), 255, 255, 255);
    // DrawFrame returns true once the duration is reached, and the splash is inactive from then
    // on, so its textures can be deleted.
    EXPECT_TRUE(splash.DrawFrame(3.0));
    EXPECT_FALSE(splash.IsActive());
    Dev().DeleteTexture(settings.background);
    for (const EngineSplashLogo& logo : settings.logos)
        Dev().DeleteTexture(logo.texture);
}

namespace
{
int gRenderCalls = 0;
int gRenderWidth = 0;
// Clears to green, a colour the current frame doesn't contain, so green in the file proves that
// the frame was drawn again and not copied.
bool RenderGreen(GfxDevice& device, RenderSurfaceBase*, RenderSurfaceBase*, int width, int, void*)
{
    ++gRenderCalls;
    gRenderWidth = width;
    device.Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    return true;
}
} // namespace

TEST_F(GLESSplash, ScreenshotSizeFactorDrawsAgainOrScalesTheFrameUp)
{
    Dev().BeginFrame();
    Dev().SetScissorRect(RectInt(0, 0, 32, 64));
    Dev().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    Dev().SetScissorRect(RectInt(32, 0, 32, 64));
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Dev().DisableScissor();
    const std::string path = TempPath("large.png");
    auto decode = [&](SplashImage& out)
    {
        const std::vector<uint8_t> bytes = ReadFile(path);
        return DecodeSplashImage(bytes.data(), bytes.size(), out);
    };

    // Without a render function the frame is scaled up.
    QueueScreenshot(path, 2);
    ASSERT_TRUE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize, kSize)));
    SplashImage scaled;
    ASSERT_TRUE(decode(scaled));
    ASSERT_EQ(scaled.width, 2 * kSize);
    ASSERT_EQ(scaled.height, 2 * kSize);
    // 128 is the doubled width. Column 120 of the large image comes from column 60 of the frame,
    // in the blue half.
    EXPECT_EQ(scaled.rgba[(10 * 128 + 10) * 4 + 0], 255);
    EXPECT_EQ(scaled.rgba[(10 * 128 + 120) * 4 + 2], 255);

    // With one, the frame is drawn again at three times the size, and the screen is the target after.
    gRenderCalls = 0;
    SetScreenshotRenderFunction(RenderGreen, nullptr);
    QueueScreenshot(path, 3);
    ASSERT_TRUE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize, kSize)));
    // Taken out before the checks, so the last part of the test runs without a render function.
    SetScreenshotRenderFunction(nullptr, nullptr);
    EXPECT_EQ(gRenderCalls, 1);
    EXPECT_EQ(gRenderWidth, 3 * kSize);
    SplashImage drawn;
    ASSERT_TRUE(decode(drawn));
    ASSERT_EQ(drawn.width, 3 * kSize);
    // 192 is three times the frame's 64 pixels.
    EXPECT_EQ(drawn.rgba[(100 * 192 + 100) * 4 + 1], 255);
    // Still the red of the original frame: the second drawing went to a target of its own.
    ExpectColor(Pixel(ReadBack(), 5, 5), 255, 0, 0);

    // Beyond what the device can render: nothing written, the request cleared.
    std::remove(path.c_str());
    // The path still held the picture from the step before, so it was removed first. Otherwise the
    // empty read at the end would prove nothing.
    QueueScreenshot(path, 16);
    // An eighth of the limit times the factor of 16 is twice what the device can render.
    const int big = Dev().GetCaps().maxRenderTextureSize / 8;
    EXPECT_FALSE(UpdateCaptureScreenshot(Dev(), RectInt(0, 0, big, big)));
    EXPECT_FALSE(IsScreenshotQueued());
    EXPECT_TRUE(ReadFile(path).empty());
}
