// Reference scenes drawn by the whole camera path on llvmpipe and compared with the golden PNGs of
// Tests/Runtime/Camera/Golden (regenerate-golden.sh rewrites them on purpose; the run never does).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Runtime/Camera/RenderSteps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/SplashScreenImage.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"
#include "Tests/Runtime/GfxDevice/GoldenImage.h"

namespace
{
constexpr int kTolerance = 3;

class GLESCameraScene : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SetGfxDevice(&Dev());
        m_Scene = std::make_unique<RenderTestScene>(kSize, kSize);
        m_Scene->SetDevice(&Dev());
    }
    void TearDown() override
    {
        m_Scene.reset();
        SetGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }

    Shader* MakeShader(const char* name, const char* queue = "Geometry", bool blend = false)
    {
        return m_Scene->MakeShader(name, queue, blend, Dev().GetRenderer());
    }
    std::vector<uint8_t> RenderFrameAndRead()
    {
        RenderAllCameras();
        return ReadBack();
    }
    ::testing::AssertionResult Golden(const char* name, const std::vector<uint8_t>& pixels)
    {
        return MatchesGoldenIn("Tests/Runtime/Camera/Golden", name, pixels, kSize, kSize, kTolerance);
    }
    void Turn(GameObject& go, float degreesY, float degreesX)
    {
        Quaternionf q = AxisAngleToQuaternion(Vector3f::yAxis, Deg2Rad(degreesY)) *
                        AxisAngleToQuaternion(Vector3f::xAxis, Deg2Rad(degreesX));
        static_cast<Transform*>(go.QueryComponentTransform())->SetRotation(q);
    }

    std::unique_ptr<RenderTestScene> m_Scene;
};
} // namespace

TEST_F(GLESCameraScene, GoldenTwoCamerasWithViewports)
{
    Camera& left = m_Scene->AddCamera("Left", Vector3f(0, 0, -4), 0);
    left.SetClearFlags(kCameraClearSolidColor);
    left.SetBackgroundColor(ColorRGBAf(0.5f, 0, 0, 1));
    left.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    Camera& right = m_Scene->AddCamera("Right", Vector3f(0, 0, -4), 1);
    right.SetClearFlags(kCameraClearSolidColor);
    right.SetBackgroundColor(ColorRGBAf(0, 0, 0.5f, 1));
    right.SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    right.SetOrthographic(true);
    right.SetOrthographicSize(1.5f);
    Material* green = m_Scene->MakeMaterial(MakeShader("Green"), ColorRGBAf(0, 1, 0, 1));
    MeshRenderer& cube = m_Scene->AddMeshRenderer("Cube", m_Scene->Cube(), green, Vector3f::zero);
    Turn(cube.GetGameObject(), 30, 20);

    Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1, 0);
    const std::vector<uint8_t> pixels = RenderFrameAndRead();
    ExpectColor(Pixel(pixels, 2, 2), 128, 0, 0);   // left camera's clear
    ExpectColor(Pixel(pixels, 60, 32), 0, 0, 128); // right camera's clear, inside its rectangle
    ExpectColor(Pixel(pixels, 60, 4), 0, 0, 0);    // below the right rectangle: untouched
    ExpectColor(Pixel(pixels, 16, 32), 0, 255, 0); // the cube in the left view
    ExpectColor(Pixel(pixels, 48, 32), 0, 255, 0); // and in the right one
    EXPECT_TRUE(Golden("TwoCamerasWithViewports", pixels));
}

TEST_F(GLESCameraScene, GoldenTransparentQuadsBlendBackToFront)
{
    Camera& camera = m_Scene->AddCamera("Cam", Vector3f(0, 0, -3));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Shader* opaqueShader = MakeShader("Opaque");
    Shader* blended = MakeShader("Blended", "Transparent", true);
    m_Scene->AddMeshRenderer("Back", m_Scene->Quad(),
                             m_Scene->MakeMaterial(opaqueShader, ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 3),
                             0, Vector3f(4, 4, 1));
    // Added nearest first: the loop must still draw them far to near for the blend to come out so.
    const ColorRGBAf colours[3] = {{0, 0, 1, 0.5f}, {0, 1, 0, 0.5f}, {1, 0, 0, 0.5f}};
    for (int i = 0; i < 3; ++i)
        m_Scene->AddMeshRenderer("Quad", m_Scene->Quad(), m_Scene->MakeMaterial(blended, colours[i]),
                                 Vector3f(-0.3f + 0.3f * float(i), 0.3f * float(i) - 0.3f, float(i)), 0,
                                 Vector3f(1.2f, 1.2f, 1));
    const std::vector<uint8_t> pixels = RenderFrameAndRead();
    // Where all three overlap: white, then the farthest (red), green and the nearest (blue) over it,
    // each at half strength: (1, 0.5, 0.5), (0.5, 0.75, 0.25), (0.25, 0.375, 0.625). Near to far
    // would give (0.625, 0.375, 0.25).
    ExpectColor(Pixel(pixels, 32, 32), 64, 96, 159, 3);
    EXPECT_TRUE(Golden("TransparentQuadsBackToFront", pixels));
}

TEST_F(GLESCameraScene, GoldenLayersCulledAndOpaqueDepth)
{
    Camera& camera = m_Scene->AddCamera("Cam", Vector3f(0, 1, -5));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    camera.SetCullingMask(~(1u << 8));
    Turn(camera.GetGameObject(), 0, 10);
    Shader* shader = MakeShader("Flat");
    Mesh* cube = m_Scene->Cube();
    MeshRenderer& red =
        m_Scene->AddMeshRenderer("Red", cube, m_Scene->MakeMaterial(shader, ColorRGBAf(1, 0, 0, 1)),
                                 Vector3f(-0.6f, 0, 0), 0, Vector3f(1, 2, 1));
    MeshRenderer& blue =
        m_Scene->AddMeshRenderer("Blue", cube, m_Scene->MakeMaterial(shader, ColorRGBAf(0, 0, 1, 1)),
                                 Vector3f(0.3f, 0, 2), 0, Vector3f(2, 1, 1));
    m_Scene->AddMeshRenderer("Hidden", cube, m_Scene->MakeMaterial(shader, ColorRGBAf(1, 1, 0, 1)),
                             Vector3f(0, 0, -2), 8);
    Turn(red.GetGameObject(), 25, 0);
    Turn(blue.GetGameObject(), -15, 0);
    const std::vector<uint8_t> pixels = RenderFrameAndRead();
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_FALSE(pixels[i] > 200 && pixels[i + 1] > 200) << "the layer-8 cube was drawn";
    EXPECT_TRUE(Golden("LayersCulledOpaqueDepth", pixels));
}

TEST_F(GLESCameraScene, PropertyBlockOverridesTheMaterialForOneRenderer)
{
    Camera& camera = m_Scene->AddCamera("Cam", Vector3f(0, 0, -3));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Material* red = m_Scene->MakeMaterial(MakeShader("Flat"), ColorRGBAf(1, 0, 0, 1));
    m_Scene->AddMeshRenderer("Left", m_Scene->Quad(), red, Vector3f(-0.6f, 0, 0));
    MeshRenderer& right = m_Scene->AddMeshRenderer("Right", m_Scene->Quad(), red, Vector3f(0.6f, 0, 0));
    right.GetCustomPropertiesRememberToUpdateHash().SetColor("_Color", ColorRGBAf(0, 1, 0, 1));
    std::vector<uint8_t> pixels = RenderFrameAndRead();
    ExpectColor(Pixel(pixels, 20, 32), 255, 0, 0);
    ExpectColor(Pixel(pixels, 44, 32), 0, 255, 0);
    EXPECT_EQ(red->GetColor("_Color").g, 0.0f); // the material itself is untouched
    right.ClearCustomProperties();
    pixels = RenderFrameAndRead();
    ExpectColor(Pixel(pixels, 44, 32), 255, 0, 0);
}

// A six-pass sky material draws one cube face per pass, in the order +Z, -Z, +X, -X, +Y, -Y.
TEST_F(GLESCameraScene, SixPassSkyboxDrawsOneFacePerPass)
{
    const bool es2 = IsExactGLES2Run();
    const ShaderGpuProgramType type = es2 ? kShaderGpuProgramGLES2 : kShaderGpuProgramGLES3;
    const char* colours[6] = {"1.0, 0.0, 0.0", "0.0, 1.0, 0.0", "0.0, 0.0, 1.0",
                              "1.0, 1.0, 0.0", "0.0, 1.0, 1.0", "1.0, 0.0, 1.0"};
    std::vector<std::vector<uint8_t>> entries(6);
    for (int i = 0; i < 6; ++i)
    {
        GpuProgramDesc desc;
        desc.source =
            std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                        "#ifdef FRAGMENT\nprecision mediump float;\n"
                        "void main() { gl_FragColor = vec4(") +
            colours[i] + ", 1.0); }\n#endif\n";
        WriteGlesProgramData(type, desc, entries[size_t(i)]);
    }
    ShaderPlatformBlobs blobs;
    ASSERT_TRUE(
        AddPlatformBlob(blobs, GetShaderCompilerPlatform(Dev().GetRenderer()), BuildProgramBlock(entries)));
    Shader* shader = m_Scene->NewAsset<Shader>();
    ASSERT_TRUE(shader->CreateFromBlob(blobs, {{"", 0}}, Dev().GetRenderer()));
    SerializedSubShader& sub = shader->GetParsedForm().m_SubShaders[0];
    // Back faces culled: the faces seen from inside are the front ones.
    sub.m_Passes[0].m_State.culling.val = kCullBack;
    sub.m_Passes[0].m_State.zWrite.val = 0;
    for (uint32_t i = 1; i < 6; ++i)
    {
        SerializedPass pass = sub.m_Passes[0];
        pass.progVertex.m_SubPrograms[0].m_BlobIndex = i;
        pass.progFragment.m_SubPrograms[0].m_BlobIndex = i;
        sub.m_Passes.push_back(pass);
    }
    ASSERT_TRUE(shader->CreateFromParsedForm(Dev().GetRenderer()));
    Material* sky = m_Scene->MakeMaterial(shader);
    ASSERT_EQ(sky->GetPassCount(), 6);

    Camera& camera = m_Scene->AddCamera("Cam", Vector3f(5, 1, -2)); // the sky follows the camera
    camera.SetSkyboxMaterial(sky);
    struct View
    {
        const char* face;
        float yaw, pitch;
        int r, g, b;
    };
    const View views[] = {
        {"+Z", 0, 0, 255, 0, 0},     {"-Z", 180, 0, 0, 255, 0},   {"+X", 90, 0, 0, 0, 255},
        {"-X", -90, 0, 255, 255, 0}, {"+Y", 0, -90, 0, 255, 255}, {"-Y", 0, 90, 255, 0, 255},
    };
    for (const View& v : views)
    {
        Turn(camera.GetGameObject(), v.yaw, v.pitch);
        const std::vector<uint8_t> pixels = RenderFrameAndRead();
        SCOPED_TRACE(v.face);
        ExpectColor(Pixel(pixels, 32, 32), v.r, v.g, v.b);
    }
}

// Any other sky material draws the sphere around the camera: the whole view is sky, corners too, and
// opaque objects draw over it.
TEST_F(GLESCameraScene, OnePassSkyIsASphereBehindEverything)
{
    Shader* skyShader = MakeShader("Sky"); // a sky pass culling back faces still draws from inside
    skyShader->GetParsedForm().m_SubShaders[0].m_Passes[0].m_State.culling.val = kCullBack;
    ASSERT_TRUE(skyShader->CreateFromParsedForm(Dev().GetRenderer()));
    Material* sky = m_Scene->MakeMaterial(skyShader, ColorRGBAf(0, 0, 1, 1));
    Camera& camera = m_Scene->AddCamera("Cam", Vector3f(3, -1, 2));
    camera.SetSkyboxMaterial(sky);
    camera.SetFar(50);
    Turn(camera.GetGameObject(), 40, -30);
    m_Scene->AddMeshRenderer("Cube", m_Scene->Cube(),
                             m_Scene->MakeMaterial(MakeShader("Flat"), ColorRGBAf(1, 0, 0, 1)),
                             camera.GetPosition() + camera.GetForward() * 4.0f);
    const std::vector<uint8_t> pixels = RenderFrameAndRead();
    for (int corner : {0, kSize - 1})
    {
        ExpectColor(Pixel(pixels, corner, corner), 0, 0, 255);
        ExpectColor(Pixel(pixels, corner, kSize - 1 - corner), 0, 0, 255);
    }
    ExpectColor(Pixel(pixels, 32, 32), 255, 0, 0);
}

// An off-screen camera draws into its render texture (created on the first frame, sized by it), the
// screen keeps only what the on-screen camera drew, and the screen is the active target again after.
TEST_F(GLESCameraScene, OffscreenCameraDrawsIntoItsTargetTexture)
{
    RenderTexture* target = m_Scene->NewAsset<RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(16);
    Camera& offscreen = m_Scene->AddCamera("Offscreen", Vector3f(0, 0, -4), 5);
    offscreen.SetClearFlags(kCameraClearSolidColor);
    offscreen.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    offscreen.SetTargetTexture(PPtr<RenderTexture>(target));
    Camera& onscreen = m_Scene->AddCamera("Onscreen", Vector3f(0, 0, -4), 0);
    onscreen.SetClearFlags(kCameraClearSolidColor);
    onscreen.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    onscreen.SetCullingMask(0);
    m_Scene->AddMeshRenderer("Cube", m_Scene->Cube(),
                             m_Scene->MakeMaterial(MakeShader("Red"), ColorRGBAf(1, 0, 0, 1)),
                             Vector3f::zero);
    EXPECT_FALSE(target->IsCreated());

    const std::vector<uint8_t> screen = RenderFrameAndRead();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    ASSERT_TRUE(target->IsCreated());
    ExpectColor(Pixel(screen, 32, 32), 0, 255, 0);
    ExpectColor(Pixel(screen, 2, 2), 0, 255, 0);

    ASSERT_TRUE(RenderTexture::SetActive(target));
    std::vector<uint8_t> texels(32 * 16 * 4);
    ASSERT_TRUE(Dev().CaptureScreenshot(0, 0, 32, 16, texels.data()));
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    const auto texel = [&](int x, int y) { return &texels[(size_t(y) * 32 + size_t(x)) * 4]; };
    ExpectColor(texel(16, 8), 255, 0, 0); // the cube in the middle of the texture
    ExpectColor(texel(1, 1), 0, 0, 255);  // the off-screen camera's clear
    ExpectColor(texel(30, 14), 0, 0, 255);
    // The aspect is the texture's (2:1): the cube's front spans x 14..18; with the screen's square
    // aspect it would span 12..20.
    ExpectColor(texel(13, 8), 0, 0, 255);
    ExpectColor(texel(16, 9), 255, 0, 0);
}

// A screenshot of size factor 2 draws the cameras again at twice the size (the scene as it is now,
// not the frame scaled up); the screen, its size and its target are left as they were.
TEST_F(GLESCameraScene, LargeScreenshotDrawsTheCamerasAgain)
{
    Camera& camera = m_Scene->AddCamera("Cam", Vector3f(0, 0, -4));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    m_Scene->AddMeshRenderer("Cube", m_Scene->Cube(),
                             m_Scene->MakeMaterial(MakeShader("Red"), ColorRGBAf(1, 0, 0, 1)),
                             Vector3f::zero);
    RenderAllCameras();
    camera.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));

    const PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    InstallRenderingPlayerLoopSteps();
    const std::string path = std::string("/tmp/zelta-camera-") + std::to_string(getpid()) + "-large.png";
    QueueScreenshot(path, 2);
    const bool written = UpdateCaptureScreenshot(Dev(), RectInt(0, 0, kSize, kSize));
    RemoveRenderingPlayerLoopSteps();
    gPlayerLoopCallbacks = saved;
    ASSERT_TRUE(written);

    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        for (int c; (c = std::fgetc(f)) != EOF;)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    std::remove(path.c_str());
    SplashImage image;
    ASSERT_TRUE(DecodeSplashImage(bytes.data(), bytes.size(), image));
    ASSERT_EQ(image.width, 2 * kSize);
    ASSERT_EQ(image.height, 2 * kSize);
    const auto at = [&](int x, int y)
    { return &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4]; };
    ExpectColor(at(4, 4), 0, 255, 0); // the new background: drawn again
    ExpectColor(at(kSize, kSize), 255, 0, 0);
    EXPECT_EQ(GetRenderManager().GetScreenWidth(), kSize);
    EXPECT_EQ(GetRenderManager().GetScreenTargetColor(), nullptr);
    ExpectColor(Pixel(ReadBack(), 4, 4), 0, 0, 255); // the screen keeps its frame
}
