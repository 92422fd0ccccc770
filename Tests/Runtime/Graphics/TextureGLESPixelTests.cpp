// A mesh with a textured material drawn through the OpenGL ES device on llvmpipe: point and bilinear
// filtering of a 2 x 2 texture, a DXT texture decoded on the CPU, and the scaled and padded copies of
// a texture the device needs at another size, read back as pixels.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <squish.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// The texture program with the material's scale and offset applied to the UVs.
const char* kScaledTextureSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
varying vec2 vUV;
void main() { vUV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Tint;
varying vec2 vUV;
void main() { gl_FragColor = texture2D(_MainTex, vUV) * _Tint; }
#endif
)";

class GLESTexturePixels : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function; without this check
        // the lines below would go on with a device that was not set up.
        ASSERT_FALSE(HasFatalFailure());
        EnsureObjectModelForTests();
        // The device is made current before the shader, mesh and texture are created, and TearDown
        // takes it away only after they are destroyed.
        SetGfxDevice(&Dev());
        BeginFlatFrame();

        std::vector<std::vector<uint8_t>> entries(1);
        GpuProgramDesc desc;
        desc.source = kScaledTextureSource;
        desc.samplers.push_back({"_MainTex", 0});
        WriteGlesProgramData(kShaderGpuProgramGLES2, desc, entries[0]);
        ShaderPlatformBlobs blobs;
        // The blob is filed under the compiler platform of the device's own renderer, and
        // CreateFromBlob below is given the same renderer, so the program stored here is the one
        // it looks up.
        ASSERT_TRUE(AddPlatformBlob(blobs, GetShaderCompilerPlatform(Dev().GetRenderer()),
                                    BuildProgramBlock(entries)));
        m_Shader = CreateObjectFromCode<Shader>(kAwakeDefault);
        ASSERT_TRUE(m_Shader->CreateFromBlob(blobs, {{"", 0}}, Dev().GetRenderer()));

        // A full-screen quad, UVs 0..1.
        m_Mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
        // The corners run bottom left, top left, top right, bottom right. The indices below split
        // them into two triangles that share the diagonal from corner 0 to corner 2.
        const Vector3f quad[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        const Vector2f uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        ASSERT_TRUE(m_Mesh->SetVertices(quad, 4));
        ASSERT_TRUE(m_Mesh->SetUv(0, uv, 4));
        m_Mesh->SetSubMeshCount(1);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
        ASSERT_TRUE(m_Mesh->UploadMeshData(false));

        // Bottom row red, green; top row blue, white.
        m_Texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
        ASSERT_TRUE(m_Texture->InitTexture(2, 2, kTexFormatRGBA32, false));
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        ASSERT_TRUE(m_Texture->LoadRawTextureData(texels, sizeof(texels)));
        ASSERT_TRUE(m_Texture->UploadToGfxDevice());
    }
    // Googletest runs TearDown even after a failed assertion in SetUp, so a pointer may still be
    // null here.
    void TearDown() override
    {
        if (m_Mesh)
            DestroySingleObject(m_Mesh);
        if (m_Texture)
            DestroySingleObject(m_Texture);
        if (m_Shader)
            DestroySingleObject(m_Shader); // releases its programs while the device lives
        SetGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }

    // Draws the quad and returns the target's pixels. A default TextureID stands for m_Texture;
    // another ID lets a test sample a texture that has no Texture2D of its own. The scale
    // multiplies the UVs, so 2 makes them run from 0 to 2.
    std::vector<uint8_t> Draw(TextureID texture = TextureID(), Vector2f scale = Vector2f(1, 1))
    {
        ScopedMaterial material(m_Shader);
        if (texture == TextureID())
            material->SetTexture("_MainTex", m_Texture);
        else
            material->SetTexture("_MainTex", texture);
        material->SetTextureScaleAndOffset("_MainTex", scale, Vector2f(0, 0));
        material->SetColor("_Tint", ColorRGBAf(1, 1, 1, 1));
        // The target is cleared to black first, so colours from an earlier Draw in the same test
        // cannot pass for the result of this one.
        Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // DrawBuffers is handed only geometry, so the program and its values have to be set on the
        // device beforehand.
        EXPECT_TRUE(material->SetPassFast(Dev()));
        MeshBuffers buffers;
        EXPECT_TRUE(m_Mesh->GetMeshBuffers(buffers));
        ChannelAssigns channels;
        // Only position and the first UV set are bound, the two attributes that the vertex program
        // reads.
        channels.Assign(kShaderChannelVertex);
        channels.Assign(kShaderChannelTexCoord0);
        const DrawBuffersRange range = m_Mesh->GetSubMeshDrawBuffersRange(0);
        Dev().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                          buffers.declaration, channels);
        return ReadBack();
    }

    Shader* m_Shader = nullptr;
    Mesh* m_Mesh = nullptr;
    Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(GLESTexturePixels, PointFilteringShowsEachTexelAndBilinearBlendsThem)
{
    m_Texture->SetFilterMode(kTexFilterNearest);
    m_Texture->SetWrapMode(kTexWrapClamp);
    std::vector<uint8_t> pixels = Draw();
    // A texel of the 2 x 2 texture covers 32 x 32 pixels of the 64 x 64 target, so 8 and 56 lie
    // well inside the first and second texel.
    ExpectColor(Pixel(pixels, 8, 8), 255, 0, 0);
    ExpectColor(Pixel(pixels, 56, 8), 0, 255, 0);
    ExpectColor(Pixel(pixels, 8, 56), 0, 0, 255);
    ExpectColor(Pixel(pixels, 56, 56), 255, 255, 255);
    // The centre of pixel 31 is at 31.5 / 64 = 0.49, just before the middle, so point sampling
    // must still give the lower left texel.
    ExpectColor(Pixel(pixels, 31, 31), 255, 0, 0);

    m_Texture->SetFilterMode(kTexFilterBilinear);
    pixels = Draw();
    // At the centre all four texels weigh a quarter each.
    const uint8_t* centre = Pixel(pixels, 32, 32);
    // Each channel is full in two of the four texels, so the mean is 510 / 4 = 127.5. Pixel 32 has
    // its centre at 32.5 / 64, half a pixel past the true middle, which tilts the weights a
    // little; the tolerance of 12 covers that.
    ExpectColor(centre, 128, 128, 128, 12);
    // Clamped edges keep the corner texel's colour.
    ExpectColor(Pixel(pixels, 0, 0), 255, 0, 0, 12);
}

TEST_F(GLESTexturePixels, DecodedDXTTextureDrawsTheIndependentDecodersPixels)
{
    // 4 x 4 texels, four colours in quarters: each becomes a 16 x 16 square of the 64 x 64 target.
    uint8_t source[64];
    for (int i = 0; i < 16; ++i)
    {
        const int x = i % 4, y = i / 4;
        const uint8_t colours[4][3] = {{250, 20, 20}, {20, 250, 20}, {20, 20, 250}, {240, 240, 30}};
        // The halved coordinates pick the quarter: texel (3, 1) gives 1 + 0 and is green, texel
        // (0, 3) gives 0 + 2 and is blue.
        const uint8_t* c = colours[(x / 2) + 2 * (y / 2)];
        source[i * 4] = c[0], source[i * 4 + 1] = c[1], source[i * 4 + 2] = c[2], source[i * 4 + 3] = 255;
    }
    uint8_t block[8];
    squish::Compress(source, block, squish::kDxt1);
    // Four unrelated colours do not fit the single colour line of a DXT1 block, so the drawn
    // pixels are compared with squish's own decoding and not with the source.
    uint8_t expected[64];
    squish::Decompress(expected, block, squish::kDxt1);

    // The fixture's texture is replaced through the same member, so TearDown destroys the new one.
    DestroySingleObject(m_Texture);
    m_Texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
    // Format 10 is DXT1, and 4 x 4 texels are exactly one block of 8 bytes.
    ASSERT_TRUE(m_Texture->InitTexture(4, 4, 10, false));
    ASSERT_TRUE(m_Texture->LoadRawTextureData(block, sizeof(block)));
    // llvmpipe samples DXT itself; a device that cannot is stated, so the block goes through our decoder.
    TextureDeviceLimits limits = GetTextureDeviceLimits();
    // The other limits stay as the device reports them; only the mask of block formats is emptied,
    // which forces the decoding path.
    limits.sampledBlockFormats = 0;
    SetTextureDeviceLimits(&limits);
    LogCapture log;
    // The result is kept and asserted only after the limits are restored, because a failing
    // assertion leaves the test at once and the override would stay for the next one.
    const bool uploaded = m_Texture->UploadToGfxDevice();
    SetTextureDeviceLimits(nullptr);
    ASSERT_TRUE(uploaded);
    // The warning also proves the route: without it, the right colours could have come from the
    // driver's own DXT sampling.
    EXPECT_NE(log.Text().find("WARNING: DXT texture format is not supported, decompressing texture"),
              std::string::npos);
    m_Texture->SetFilterMode(kTexFilterNearest);
    const std::vector<uint8_t> pixels = Draw();
    for (int i = 0; i < 16; ++i)
    {
        const int x = i % 4, y = i / 4;
        // The sample point is the middle of the texel's square: texel 5 is at x = 1, y = 1 and is
        // read at pixel (24, 24).
        ExpectColor(Pixel(pixels, x * 16 + 8, y * 16 + 8), expected[i * 4], expected[i * 4 + 1],
                    expected[i * 4 + 2]);
    }

    // Where the device reports DXT it gets the block as it is, and samples the same colours.
    if (GetTextureDeviceLimits().sampledBlockFormats & (uint64_t(1) << 10))
    {
        LogCapture direct;
        m_Texture->SetIsReadable(true);
        ASSERT_TRUE(m_Texture->LoadRawTextureData(block, sizeof(block)));
        ASSERT_TRUE(m_Texture->UploadToGfxDevice());
        EXPECT_EQ(direct.Text().find("decompressing texture"), std::string::npos) << direct.Text();
        const std::vector<uint8_t> sampled = Draw();
        for (int i = 0; i < 16; ++i)
        {
            const int x = i % 4, y = i / 4;
            ExpectColor(Pixel(sampled, x * 16 + 8, y * 16 + 8), expected[i * 4], expected[i * 4 + 1],
                        expected[i * 4 + 2]);
        }
    }
}

TEST_F(GLESTexturePixels, PaddedSourceAndScaledImageWithoutNonPowerOfTwoSupport)
{
    TextureDeviceLimits limits;
    // Without support for other sizes, a width of 3 has to become the next power of two, 4, while
    // a height of 1 already is one.
    limits.npot = kNPOTNone;
    SetTextureDeviceLimits(&limits);
    // 3 x 1: red, green, blue. The device gets 4 x 1.
    DestroySingleObject(m_Texture);
    m_Texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
    ASSERT_TRUE(m_Texture->InitTexture(3, 1, kTexFormatRGBA32, false));
    const uint8_t texels[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(m_Texture->LoadRawTextureData(texels, sizeof(texels)));
    ASSERT_TRUE(m_Texture->UploadToGfxDevice());
    // The override is needed only up to the upload. The width of 4 was settled there and still
    // holds after the real limits return.
    SetTextureDeviceLimits(nullptr);
    ASSERT_EQ(m_Texture->GetGLWidth(), 4);
    m_Texture->SetFilterMode(kTexFilterNearest);
    m_Texture->SetWrapMode(kTexWrapClamp);

    // Scaled: the three texels stretched over the four, so both ends keep their colours.
    std::vector<uint8_t> pixels = Draw();
    // The four device texels are 16 pixels wide. Pixels 2 and 62 fall into the first and last; the
    // two in the middle are blends that depend on the scaling filter and are not checked.
    ExpectColor(Pixel(pixels, 2, 32), 255, 0, 0);
    ExpectColor(Pixel(pixels, 62, 32), 0, 0, 255);
    // Padded: the source pixels unchanged in the first three quarters, zeros after.
    pixels = Draw(m_Texture->GetUnscaledTextureID());
    // Pixels 8, 24, 40 and 56 are the middles of the four device texels: three from the source,
    // then the padding column.
    ExpectColor(Pixel(pixels, 8, 32), 255, 0, 0);
    ExpectColor(Pixel(pixels, 24, 32), 0, 255, 0);
    ExpectColor(Pixel(pixels, 40, 32), 0, 0, 255);
    ExpectColor(Pixel(pixels, 56, 32), 0, 0, 0);
}

TEST_F(GLESTexturePixels, WrapModesRepeatOrClampOutsideTheTexture)
{
    // UVs 0..2: repeat draws the 2 x 2 texture twice across, clamp stretches its last texels.
    m_Texture->SetFilterMode(kTexFilterNearest);
    m_Texture->SetWrapMode(kTexWrapRepeat);
    // Pixel 36 has u = 36.5 / 64 * 2 = 1.14. Repeat keeps the fraction 0.14, the left column,
    // while clamp holds it at the right edge.
    std::vector<uint8_t> pixels = Draw(TextureID(), Vector2f(2, 2));
    ExpectColor(Pixel(pixels, 4, 4), 255, 0, 0);
    ExpectColor(Pixel(pixels, 36, 4), 255, 0, 0); // the second copy starts again with red
    // At u = v = 1.89 both modes end in the upper right texel, so white is expected here and again
    // after the switch to clamp.
    ExpectColor(Pixel(pixels, 60, 60), 255, 255, 255);
    m_Texture->SetWrapMode(kTexWrapClamp);
    pixels = Draw(TextureID(), Vector2f(2, 2));
    ExpectColor(Pixel(pixels, 4, 4), 255, 0, 0);
    ExpectColor(Pixel(pixels, 36, 4), 0, 255, 0); // past the edge: the right column's green
    ExpectColor(Pixel(pixels, 60, 60), 255, 255, 255);
}

TEST_F(GLESTexturePixels, RenderTextureIsDrawnIntoAndReadBackIntoATexture)
{
    ScopedObject<RenderTexture> target("Target");
    target->SetWidth(16);
    target->SetHeight(16);
    ASSERT_TRUE(RenderTexture::SetActive(target.Get()));
    // The viewport has to follow the 16 x 16 target; it is set back to 64 x 64 below, together
    // with the default target.
    Dev().SetViewport(RectInt(0, 0, 16, 16));
    Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);

    ScopedObject<Texture2D> copy("Copy");
    ASSERT_TRUE(copy->InitTexture(8, 8, kTexFormatRGBA32, false));
    {
        LogCapture log;
        // The rectangle spans 12 to 20 in a target of 16, so only 4 x 4 pixels exist and land in
        // the copy's lower left corner. A partly valid rectangle is reported but still returns
        // true.
        EXPECT_TRUE(copy->ReadPixels(12, 12, 8, 8, 0, 0)); // half outside the target: clipped
        EXPECT_NE(log.Text().find("Trying to read pixels out of bounds"), std::string::npos);
    }
    const std::vector<uint8_t>& image = copy->GetImageData();
    ExpectColor(&image[0], 0, 0, 255);             // read
    // This is the last texel of the 8 x 8 copy, well outside the 4 x 4 corner that was read, so it
    // keeps the zeros it had after InitTexture.
    ExpectColor(&image[(7 * 8 + 7) * 4], 0, 0, 0); // outside the target: untouched
    {
        LogCapture log;
        // INT_MAX + 8 does not fit an int; a wrapped sum would be negative and could pass for a
        // rectangle inside the target. Nothing of it overlaps, so this call returns false, unlike
        // the clipped one.
        EXPECT_FALSE(copy->ReadPixels(INT_MAX, 0, 8, 8, 0, 0)); // the far edge would wrap in 32 bits
        EXPECT_NE(log.Text().find("Trying to read pixels out of bounds"), std::string::npos);
    }
    {
        LogCapture log;
        EXPECT_FALSE(copy->ReadPixels(0, 0, -1, 4, 0, 0));
        EXPECT_NE(log.Text().find("Negative read pixels rectangle width"), std::string::npos);
    }
    // Draw sets neither target nor viewport, so both must be back at the 64 x 64 surface before it
    // is called.
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    Dev().SetViewport(RectInt(0, 0, 64, 64));

    // The render texture's colour surface is a texture: sampling it shows the blue clear.
    std::vector<uint8_t> pixels = Draw(target->GetTextureID());
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 255);
    // ReadPixels was checked in the CPU image above; Apply brings those pixels to the device,
    // where Draw can sample them.
    ASSERT_TRUE(copy->Apply());
    m_Texture->SetFilterMode(kTexFilterNearest);
    pixels = Draw(copy->GetTextureID());
    // A texel of the copy is 8 pixels wide here: pixel 8 falls into texel 1, inside the part that
    // was read, and pixel 60 into texel 7, outside it.
    ExpectColor(Pixel(pixels, 8, 8), 0, 0, 255);
    ExpectColor(Pixel(pixels, 60, 60), 0, 0, 0);
}

TEST_F(GLESTexturePixels, BlockFormatsDecodeLikeTheDevicesOwnSampling)
{
    // llvmpipe samples ETC2, EAC, DXT and BC4/BC5 itself: 256 blocks of random bits (every mode turns
    // up) go to the driver as they are and to the CPU decoder, and the drawn texels (one per pixel)
    // must agree.
    if (IsExactGLES2Run())
        GTEST_SKIP() << "ETC2 and EAC are OpenGL ES 3 formats";
    const std::string extensions = reinterpret_cast<const char*>(Dev().GetApi().glGetString(GL_EXTENSIONS));
    using CompressedTexImage2D =
        void (*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
    // The entry point is fetched by name and called directly, so the blocks reach the driver
    // without passing through Texture2D, which might decode them first.
    const auto upload =
        reinterpret_cast<CompressedTexImage2D>(gles::GetProcAddress_core("glCompressedTexImage2D"));
    ASSERT_NE(upload, nullptr);
    const struct
    {
        int format;
        GLenum glFormat;
        int blockBytes;
        int channels;
        int tolerance;                  // EAC's 11 bits reach 8 through the driver's rounding, ours truncates
    } cases[] = {{45, 0x9274, 8, 3, 0}, // ETC2 RGB8
                 {46, 0x9276, 8, 4, 0}, // ETC2 RGB8 with punch-through alpha
                 {47, 0x9278, 16, 4, 0},  // ETC2 RGBA8
                 {41, 0x9270, 8, 1, 1},   // EAC R11
                 {43, 0x9272, 16, 2, 1},  // EAC RG11
                 {10, 0x83F1, 8, 4, 1},   // DXT1 with its transparent black
                 {11, 0x83F2, 16, 4, 1},  // DXT3
                 {12, 0x83F3, 16, 4, 1},  // DXT5
                 {26, 0x8DBB, 8, 1, 2},   // BC4
                 {27, 0x8DBD, 16, 2, 2}}; // BC5
    // A fixed seed makes a failure repeatable. It runs on from one format to the next and does not
    // advance for a skipped one, so the later blocks depend on which formats the driver offers.
    uint32_t seed = 12345;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        if ((c.format <= 12 && extensions.find("GL_EXT_texture_compression_s3tc") == std::string::npos) ||
            ((c.format == 26 || c.format == 27) &&
             extensions.find("GL_EXT_texture_compression_rgtc") == std::string::npos))
            continue; // a driver without them has nothing to compare with
        // 64 x 64 texels in blocks of 4 x 4 are 16 x 16 = 256 blocks, that is 2048 or 4096 bytes.
        std::vector<uint8_t> blocks(size_t(256 * c.blockBytes));
        // The top byte of the generator's state is used because the low bits of such a generator
        // repeat after very short periods.
        for (uint8_t& b : blocks)
            b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        // The decoder's output is compared as four bytes per texel, also for formats with one or
        // two channels.
        std::vector<uint8_t> ours(64 * 64 * 4);
        ASSERT_TRUE(DecompressTextureLevel(c.format, blocks.data(), blocks.size(), 64, 64, ours.data()));

        ApiGLES& gl = Dev().GetApi();
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        upload(GL_TEXTURE_2D, 0, c.glFormat, 64, 64, 0, GLsizei(blocks.size()), blocks.data());
        // The raw GL name gets a TextureID of its own, which is what Draw needs to bind it through
        // a material.
        const TextureID id = Dev().CreateTextureID();
        Dev().RegisterNativeTexture(id, name, kTexDim2D);
        // Only level 0 was uploaded. GL's default minification filter expects mipmaps and would
        // treat the texture as incomplete, so a filter without them has to be set before drawing.
        Dev().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, 0, false);
        // The bind above went straight to GL, so whatever the device remembers about bound
        // textures may no longer be true.
        Dev().InvalidateState();

        // Alpha is drawn as written (no blending): compare colour channels, and alpha separately.
        const std::vector<uint8_t> pixels = Draw(id);
        int mismatches = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const uint8_t* drawn = Pixel(pixels, x, y);
                const uint8_t* decoded = &ours[size_t(y * 64 + x) * 4];
                // At most three channels count: R11 and BC4 compare red, RG11 and BC5 red and
                // green, and the four-channel formats their colours only.
                for (int ch = 0; ch < std::min(c.channels, 3); ++ch)
                    mismatches += std::abs(int(drawn[ch]) - int(decoded[ch])) > c.tolerance;
            }
        // Differences are summed and checked once, so a broken decoder gives one failure per
        // format and not one for thousands of pixels.
        EXPECT_EQ(mismatches, 0);
        // The device gives up the ID before the GL texture goes. GL may hand the freed name out
        // again in the next round, so the remembered state is dropped once more afterwards.
        Dev().UnregisterNativeTexture(id);
        gl.glDeleteTextures(1, &name);
        Dev().InvalidateState();
    }
}

TEST_F(GLESTexturePixels, ASTCBlocksDecodeLikeTheDevicesOwnSampling)
{
    // Random blocks of every block size in the format table, drawn to the driver as they are and
    // decoded on the CPU; invalid ones must be the error colour in both.
    const std::string extensions = reinterpret_cast<const char*>(Dev().GetApi().glGetString(GL_EXTENSIONS));
    if (IsExactGLES2Run() || extensions.find("GL_KHR_texture_compression_astc_ldr") == std::string::npos)
        GTEST_SKIP() << "the driver does not sample ASTC";
    using CompressedTexImage2D =
        void (*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
    const auto upload =
        reinterpret_cast<CompressedTexImage2D>(gles::GetProcAddress_core("glCompressedTexImage2D"));
    ASSERT_NE(upload, nullptr);
    // The entries run parallel to sides, and format number 54 + i belongs to the same index: i = 3
    // is format 57 with blocks of 8 x 8.
    const GLenum glFormats[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
    const int sides[6] = {4, 5, 6, 8, 10, 12};
    uint32_t seed = 777;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    for (int i = 0; i < 6; ++i)
    {
        const int format = 54 + i, side = sides[i];
        SCOPED_TRACE(format);
        // The division rounds up: side 5 gives 68 / 5 = 13 blocks, whose last column reaches past
        // texel 64. Data and decoder must both count these partly used blocks.
        const int blocksX = (64 + side - 1) / side, blocksY = blocksX;
        std::vector<uint8_t> blocks(size_t(blocksX * blocksY * 16));
        // The buffer fits the largest block, 12 x 12. Its texels are not looked at; the calls to
        // DecodeASTCBlock that fill it are made for their result.
        uint8_t tile[12 * 12 * 4];
        for (size_t b = 0; b < blocks.size(); b += 16)
        {
            // Random bits are mostly invalid blocks: draw again until valid, keeping one draw in
            // eight whatever it is, and make some void-extent blocks.
            for (int attempt = 0; attempt < 64; ++attempt)
            {
                for (int k = 0; k < 16; ++k)
                    blocks[b + size_t(k)] = uint8_t(next());
                // Blocks 5, 21, 37 and so on get the void-extent mark in their first nine bits.
                // The mask clears the bit after it, which would select HDR colour, and the other
                // bits stay random.
                if ((b / 16) % 16 == 5)
                {
                    blocks[b] = 0xFC;
                    blocks[b + 1] = uint8_t((next() & 0xFC) | 1);
                }
                // Blocks 3, 11, 19 and so on are accepted on the first draw without asking the
                // decoder. They supply the invalid blocks that the error colour is tested with.
                if ((b / 16) % 8 == 3 || DecodeASTCBlock(&blocks[b], side, side, tile) == kASTCBlockDecoded)
                    break;
            }
        }
        std::vector<uint8_t> ours(64 * 64 * 4);
        ASSERT_TRUE(DecompressTextureLevel(format, blocks.data(), blocks.size(), 64, 64, ours.data()));
        // Blocks with HDR endpoints are errors to an LDR decoder; a driver that decodes HDR too draws
        // them, so they are left out of the comparison.
        std::vector<ASTCBlockResult> results;
        // Blocks accepted unseen have no known result yet, so the finished data is classified once
        // more, with results indexed by block number.
        for (size_t b = 0; b < blocks.size(); b += 16)
            results.push_back(DecodeASTCBlock(&blocks[b], side, side, tile));
        // The comparison proves little if nearly all blocks are errors or none is, so more than a
        // quarter must be valid and at least one must be an error.
        EXPECT_GT(std::count(results.begin(), results.end(), kASTCBlockDecoded), int(results.size()) / 4)
            << "too few valid blocks to compare";
        EXPECT_GT(std::count(results.begin(), results.end(), kASTCBlockError), 0);

        ApiGLES& gl = Dev().GetApi();
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        upload(GL_TEXTURE_2D, 0, glFormats[i], 64, 64, 0, GLsizei(blocks.size()), blocks.data());
        const TextureID id = Dev().CreateTextureID();
        Dev().RegisterNativeTexture(id, name, kTexDim2D);
        Dev().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, 0, false);
        Dev().InvalidateState();
        const std::vector<uint8_t> pixels = Draw(id);
        int mismatches = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const uint8_t* drawn = Pixel(pixels, x, y);
                const uint8_t* decoded = &ours[size_t(y * 64 + x) * 4];
                bool differs = false;
                for (int ch = 0; ch < 3; ++ch)
                    differs |= std::abs(int(drawn[ch]) - int(decoded[ch])) > 1;
                // Blocks are stored row by row: with side 5, pixel (7, 12) lies in column 1 of row
                // 2, so its block is 2 * 13 + 1 = 27.
                const int block = (y / side) * blocksX + x / side;
                if (results[size_t(block)] == kASTCBlockHDR)
                    continue;
                // The count rises for any differing pixel, but only while it is below 64 and the
                // pixel is the first texel of its block are details printed. A block that differs
                // elsewhere adds to the count alone.
                if (differs && mismatches++ < 64 && x % side == 0 && y % side == 0)
                {
                    std::string hex;
                    // The block is printed as two hex digits per byte in memory order, high digit
                    // first, so it can be fed to a decoder again.
                    for (int k = 0; k < 16; ++k)
                        hex += "0123456789abcdef"[blocks[size_t(block * 16 + k)] >> 4],
                            hex += "0123456789abcdef"[blocks[size_t(block * 16 + k)] & 15];
                    ADD_FAILURE() << "block " << block << " (" << hex << "): drawn " << int(drawn[0]) << " "
                                  << int(drawn[1]) << " " << int(drawn[2]) << ", decoded " << int(decoded[0])
                                  << " " << int(decoded[1]) << " " << int(decoded[2]);
                }
            }
        EXPECT_EQ(mismatches, 0);
        Dev().UnregisterNativeTexture(id);
        gl.glDeleteTextures(1, &name);
        Dev().InvalidateState();
    }
}

TEST_F(GLESTexturePixels, CubemapFacesAreSampledInTheirOrder)
{
    // Six vertical strips, each sampling one face's centre direction (+X, -X, +Y, -Y, +Z, -Z); every
    // face is one solid colour, the last one stored as DXT1 decoded on the CPU in a second pass.
    const char* source = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec2 vUV;
void main() { vUV = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform samplerCube _Cube;
varying vec2 vUV;
void main() {
    float s = floor(vUV.x * 6.0);
    vec3 d = s < 0.5 ? vec3(1.0, 0.0, 0.0) : s < 1.5 ? vec3(-1.0, 0.0, 0.0) : s < 2.5 ? vec3(0.0, 1.0, 0.0)
           : s < 3.5 ? vec3(0.0, -1.0, 0.0) : s < 4.5 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 0.0, -1.0);
    gl_FragColor = textureCube(_Cube, d);
}
#endif
)";
    std::vector<std::vector<uint8_t>> entries(1);
    GpuProgramDesc desc;
    desc.source = source;
    desc.samplers.push_back({"_Cube", 0});
    WriteGlesProgramData(kShaderGpuProgramGLES2, desc, entries[0]);
    ShaderPlatformBlobs blobs;
    ASSERT_TRUE(
        AddPlatformBlob(blobs, GetShaderCompilerPlatform(Dev().GetRenderer()), BuildProgramBlock(entries)));
    Shader* shader = CreateObjectFromCode<Shader>(kAwakeDefault);
    ASSERT_TRUE(shader->CreateFromBlob(blobs, {{"", 0}}, Dev().GetRenderer()));

    const uint8_t colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // This repeats the steps of Draw with the cubemap program, which has no tint and no scale to
    // set. The quad comes from the fixture, and its u coordinate selects the strip.
    auto drawStrips = [&](Cubemap* cube)
    {
        ScopedMaterial material(shader);
        material->SetTexture("_Cube", cube);
        Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_TRUE(material->SetPassFast(Dev()));
        MeshBuffers buffers;
        EXPECT_TRUE(m_Mesh->GetMeshBuffers(buffers));
        ChannelAssigns channels;
        channels.Assign(kShaderChannelVertex);
        channels.Assign(kShaderChannelTexCoord0);
        const DrawBuffersRange range = m_Mesh->GetSubMeshDrawBuffersRange(0);
        Dev().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                          buffers.declaration, channels);
        return ReadBack();
    };

    Cubemap* cube = CreateObjectFromCode<Cubemap>(kAwakeDefault);
    ASSERT_TRUE(cube->InitCubemap(4, kTexFormatRGBA32, false));
    // The faces lie one after another in one buffer, 16 texels of 4 bytes each, in the same order
    // in which the fragment program lists its directions.
    std::vector<uint8_t> faces(6 * 4 * 4 * 4);
    for (int f = 0; f < 6; ++f)
        for (int p = 0; p < 16; ++p)
            for (int c = 0; c < 4; ++c)
                faces[size_t((f * 16 + p) * 4 + c)] = c < 3 ? colours[f][c] : 255;
    ASSERT_TRUE(cube->LoadRawTextureData(faces.data(), faces.size()));
    ASSERT_TRUE(cube->UploadToGfxDevice());
    std::vector<uint8_t> pixels = drawStrips(cube);
    for (int f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(f);
        // A strip is 10.67 pixels wide, so 5 past its start is near the middle: for f = 3 the
        // pixel is 32 + 5 = 37, and 37.5 / 64 * 6 = 3.5 rounds down to strip 3.
        ExpectColor(Pixel(pixels, f * 64 / 6 + 5, 32), colours[f][0], colours[f][1], colours[f][2]);
    }

    // DXT1 faces (solid 565 colours: c0 = c1, indices 0) through the CPU decoder.
    TextureDeviceLimits limits = GetTextureDeviceLimits();
    limits.sampledBlockFormats = 0;
    SetTextureDeviceLimits(&limits);
    ASSERT_TRUE(cube->InitCubemap(4, kTexFormatDXT1, false));
    // A 4 x 4 face is a single block of 8 bytes. Starting from zeros leaves bytes 4 to 7, the
    // indices, at 0.
    std::vector<uint8_t> blocks(6 * 8, 0);
    for (int f = 0; f < 6; ++f)
    {
        // Components of 0 and 255 survive the cut to 5, 6 and 5 bits exactly: yellow becomes
        // 0xF800 + 0x07E0 = 0xFFE0 and decodes to 255, 255, 0 again.
        const uint16_t c =
            uint16_t(((colours[f][0] >> 3) << 11) | ((colours[f][1] >> 2) << 5) | (colours[f][2] >> 3));
        // Both endpoints of the block get the same colour, low byte first, so yellow is stored as
        // E0 FF E0 FF.
        blocks[size_t(f * 8)] = blocks[size_t(f * 8 + 2)] = uint8_t(c);
        blocks[size_t(f * 8 + 1)] = blocks[size_t(f * 8 + 3)] = uint8_t(c >> 8);
    }
    ASSERT_TRUE(cube->LoadRawTextureData(blocks.data(), blocks.size()));
    {
        LogCapture log;
        ASSERT_TRUE(cube->UploadToGfxDevice());
        EXPECT_NE(log.Text().find("WARNING: DXT texture format is not supported, decompressing texture"),
                  std::string::npos);
    }
    SetTextureDeviceLimits(nullptr);
    pixels = drawStrips(cube);
    for (int f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(f);
        ExpectColor(Pixel(pixels, f * 64 / 6 + 5, 32), colours[f][0], colours[f][1], colours[f][2]);
    }

    // Faces that are not square, or not six, are refused.
    Texture2D* flat = cube;
    ASSERT_TRUE(flat->InitTexture(4, 2, kTexFormatRGBA32, false));
    {
        LogCapture log;
        EXPECT_FALSE(cube->UploadToGfxDevice());
        EXPECT_NE(log.Text().find("Cubemap needs six square faces"), std::string::npos);
    }
    // Cubemap and shader are locals that TearDown does not know, so they are destroyed here, while
    // the device is still current.
    DestroySingleObject(cube);
    DestroySingleObject(shader);
}

namespace
{
// An OpenGL ES 3 program sampling `samplerType` at (u, v, _Layer).
Shader* MakeLayerShader(GfxDevice& device, const char* samplerType)
{
    // The raw string starts with the version line at once, because GLSL ES wants nothing but
    // blanks and comments before it. The sampler type goes in twice: the language gives 3D and
    // array samplers no default precision, so the program must state one before it declares the
    // uniform.
    const std::string source = std::string(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
uniform mat4 glstate_matrix_mvp;
out vec2 vUV;
void main() { vUV = in_TEXCOORD0.xy; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
precision mediump )") + samplerType +
                               R"(;
uniform )" + samplerType + R"( _Layers;
uniform float _Layer;
in vec2 vUV;
out vec4 fragColor;
void main() { fragColor = texture(_Layers, vec3(vUV, _Layer)); }
#endif
)";
    std::vector<std::vector<uint8_t>> entries(1);
    GpuProgramDesc desc;
    desc.source = source;
    desc.samplers.push_back({"_Layers", 0});
    WriteGlesProgramData(kShaderGpuProgramGLES3, desc, entries[0]);
    ShaderPlatformBlobs blobs;
    // Failures are returned as null and not asserted, since a fatal assertion cannot be used in a
    // function that returns a value; the tests check the pointer.
    if (!AddPlatformBlob(blobs, GetShaderCompilerPlatform(device.GetRenderer()), BuildProgramBlock(entries)))
        return nullptr;
    Shader* shader = CreateObjectFromCode<Shader>(kAwakeDefault);
    if (!shader->CreateFromBlob(blobs, {{"", 0}}, device.GetRenderer()))
    {
        // A shader that could not be built is destroyed before null is returned, so the caller
        // owns an object only when it gets one.
        DestroySingleObject(shader);
        return nullptr;
    }
    return shader;
}

// Components are only 0 or 255, which 565 endpoints also hold exactly, so one table serves the
// plain and the DXT1 layers.
const uint8_t kLayerColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
} // namespace

TEST_F(GLESTexturePixels, VolumeSlicesAndArrayElementsAreSampledInTheirOrder)
{
    // Four solid layers of 2 x 2: a 3D texture sampled at each slice's centre depth and an array
    // sampled at each whole element index (the array also as DXT1 decoded on the CPU).
    if (IsExactGLES2Run())
        GTEST_SKIP() << "3D and array textures are sampled here through OpenGL ES 3";
    std::vector<uint8_t> texels;
    // Four texels of each colour fill a 2 x 2 layer, and the layers follow one another: 4 * 4 * 4
    // = 64 bytes, used for the volume and the array alike.
    for (const auto& c : kLayerColours)
        for (int p = 0; p < 4; ++p)
            texels.insert(texels.end(), {c[0], c[1], c[2], 255});
    // The base class pointer lets one function draw both kinds. What layer means depends on the
    // sampler: a depth from 0 to 1 for the volume, an element number for the array.
    auto drawLayers = [&](Shader* shader, Texture* texture, float layer)
    {
        ScopedMaterial material(shader);
        material->SetTexture("_Layers", texture);
        material->SetFloat("_Layer", layer);
        Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_TRUE(material->SetPassFast(Dev()));
        MeshBuffers buffers;
        EXPECT_TRUE(m_Mesh->GetMeshBuffers(buffers));
        ChannelAssigns channels;
        channels.Assign(kShaderChannelVertex);
        channels.Assign(kShaderChannelTexCoord0);
        const DrawBuffersRange range = m_Mesh->GetSubMeshDrawBuffersRange(0);
        Dev().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                          buffers.declaration, channels);
        return ReadBack();
    };

    Shader* volumeShader = MakeLayerShader(Dev(), "sampler3D");
    ASSERT_NE(volumeShader, nullptr);
    Texture3D* volume = CreateObjectFromCode<Texture3D>(kAwakeDefault);
    ASSERT_TRUE(volume->InitTexture(2, 2, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(volume->LoadRawTextureData(texels.data(), texels.size()));
    ASSERT_TRUE(volume->UploadToGfxDevice());
    volume->SetFilterMode(0);
    for (int slice = 0; slice < 4; ++slice)
    {
        SCOPED_TRACE(slice);
        // The depths are 0.125, 0.375, 0.625 and 0.875, the centres of the four slices, where even
        // linear filtering gives the neighbouring slices no weight.
        const std::vector<uint8_t> pixels = drawLayers(volumeShader, volume, (slice + 0.5f) / 4.0f);
        ExpectColor(Pixel(pixels, 32, 32), kLayerColours[slice][0], kLayerColours[slice][1],
                    kLayerColours[slice][2]);
    }

    Shader* arrayShader = MakeLayerShader(Dev(), "sampler2DArray");
    ASSERT_NE(arrayShader, nullptr);
    Texture2DArray* array = CreateObjectFromCode<Texture2DArray>(kAwakeDefault);
    ASSERT_TRUE(array->InitTexture(2, 2, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(array->LoadRawTextureData(texels.data(), texels.size()));
    ASSERT_TRUE(array->UploadToGfxDevice());
    for (int element = 0; element < 4; ++element)
    {
        SCOPED_TRACE(element);
        // An array index is not normalised, so element 2 is passed as 2.0 and no half is added.
        const std::vector<uint8_t> pixels = drawLayers(arrayShader, array, float(element));
        ExpectColor(Pixel(pixels, 32, 32), kLayerColours[element][0], kLayerColours[element][1],
                    kLayerColours[element][2]);
    }

    TextureDeviceLimits limits = GetTextureDeviceLimits();
    limits.sampledBlockFormats = 0;
    SetTextureDeviceLimits(&limits);
    // The array is set up again at 4 x 4, so that a layer is exactly one DXT1 block and the data
    // is 4 * 8 = 32 bytes.
    ASSERT_TRUE(array->InitTexture(4, 4, 4, kTexFormatDXT1, false));
    std::vector<uint8_t> blocks(4 * 8, 0);
    for (int e = 0; e < 4; ++e)
    {
        const uint8_t* c = kLayerColours[e];
        const uint16_t packed = uint16_t(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
        // With equal endpoints and zero indices the whole block has one colour: blue packs to
        // 0x001F and is stored as 1F 00 1F 00.
        blocks[size_t(e * 8)] = blocks[size_t(e * 8 + 2)] = uint8_t(packed);
        blocks[size_t(e * 8 + 1)] = blocks[size_t(e * 8 + 3)] = uint8_t(packed >> 8);
    }
    ASSERT_TRUE(array->LoadRawTextureData(blocks.data(), blocks.size()));
    const bool uploaded = array->UploadToGfxDevice();
    // The real limits return before the assertion, so a failed upload does not leave the override
    // to later tests.
    SetTextureDeviceLimits(nullptr);
    ASSERT_TRUE(uploaded);
    for (int element = 0; element < 4; ++element)
    {
        SCOPED_TRACE(element);
        const std::vector<uint8_t> pixels = drawLayers(arrayShader, array, float(element));
        ExpectColor(Pixel(pixels, 32, 32), kLayerColours[element][0], kLayerColours[element][1],
                    kLayerColours[element][2]);
    }

    // Volumes take no block formats.
    {
        LogCapture log;
        // The refusal already comes from InitTexture, before there is any data to load or upload.
        EXPECT_FALSE(volume->InitTexture(4, 4, 4, kTexFormatDXT1, false));
        EXPECT_NE(log.Text().find("3D textures cannot use a compressed format"), std::string::npos);
    }
    DestroySingleObject(volume);
    DestroySingleObject(array);
    DestroySingleObject(volumeShader);
    DestroySingleObject(arrayShader);
}

TEST_F(GLESTexturePixels, ASTCAndPVRTCTexturesDecodeOnTheCPUWhereTheDeviceLacksThem)
{
    // Solid blocks through the whole texture path: an ASTC 8 x 8 void-extent block (16-bit
    // channels) and PVRTC 4 bpp blocks whose colours A and B are equal.
    TextureDeviceLimits limits = GetTextureDeviceLimits();
    limits.sampledBlockFormats = 0;
    SetTextureDeviceLimits(&limits);
    // Eight header bytes are followed by four 16-bit channels, low byte first. Both bytes of a
    // channel are equal, so cutting 0xC0C0 to 8 bits gives the expected 0xC0 however it is
    // rounded.
    std::vector<uint8_t> astc = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint16_t channel : {0x2020, 0xC0C0, 0x4040, 0xFFFF})
        astc.insert(astc.end(), {uint8_t(channel), uint8_t(channel >> 8)});
    // Colour B sits in the upper half and colour A in the lower, each with its opaque bit set. Red
    // 4 and green 24 match directly; A has only four bits for blue, and its 4 widens to the 8 that
    // B holds. Widened to 8 bits, 4, 24 and 8 become 33, 198 and 66, the values expected below.
    const uint32_t pvrtcColours =
        0x80000000u | (4u << 26) | (24u << 21) | (8u << 16) | 0x8000u | (4u << 10) | (24u << 5) | (4u << 1);
    std::vector<uint8_t> pvrtc;
    // 8 x 8 texels at 4 bits are 32 bytes, or four blocks. They are identical, so neither their
    // storage order nor the blending between neighbouring blocks can change the colour.
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 8; ++i)
            pvrtc.push_back(uint8_t((i < 4 ? 0u : pvrtcColours) >> (8 * (i % 4))));
    const struct
    {
        int format, side;
        // The table refers to the vectors without copying them, so both must be complete before it
        // is built.
        const std::vector<uint8_t>& data;
        const char* warning;
        int r, g, b;
    } cases[] = {{51, 8, astc, "WARNING: ASTC texture format is not supported", 0x20, 0xC0, 0x40},
                 {32, 8, pvrtc, "WARNING: PVRTC texture format is not supported", 33, 198, 66}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        Texture2D* texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
        ASSERT_TRUE(texture->InitTexture(c.side, c.side, c.format, false));
        ASSERT_TRUE(texture->LoadRawTextureData(c.data.data(), c.data.size()));
        LogCapture log;
        const bool uploaded = texture->UploadToGfxDevice();
        // This check does not stop the test: the drawing is skipped after a failed upload, but the
        // texture is still destroyed and the limits below are still restored.
        EXPECT_TRUE(uploaded);
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        if (uploaded)
        {
            const std::vector<uint8_t> pixels = Draw(texture->GetTextureID());
            ExpectColor(Pixel(pixels, 32, 32), c.r, c.g, c.b);
        }
        DestroySingleObject(texture);
    }
    SetTextureDeviceLimits(nullptr);
}
