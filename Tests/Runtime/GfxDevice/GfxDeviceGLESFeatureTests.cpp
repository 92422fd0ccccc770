// Volume and array textures, compressed formats, copies, read-back, grabs, mip generation, vertex
// formats and timer queries on llvmpipe, in both the ES 2.0 and the ES 3 run. What ES 2.0 lacks must be
// reported as unsupported, not fail.
#include <cstring>
#include <vector>

#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

namespace
{
// Shared ground for the drawing tests. SetUp opens a frame with culling off; a test then makes a
// program, binds a texture, draws a quad and reads pixels back. Programs made through Program
// belong to the fixture and are destroyed in TearDown, so a test must not destroy them itself.
class GLESFeatures : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // An ASSERT that fails inside the base SetUp returns only from that function. This check
        // stops here as well, before a frame is begun on a device that may not exist.
        ASSERT_FALSE(HasFatalFailure());
        GfxRasterState noCull;
        // With culling off, the winding of the quads and triangles the tests draw does not matter.
        noCull.cullMode = kCullOff;
        BeginFlatFrame(noCull);
    }
    void TearDown() override
    {
        // Programs go first because destroying them needs the device, which the base TearDown
        // comes after.
        for (GpuProgram* p : m_Programs)
            Dev().DestroyGpuProgram(p);
        GLESDeviceTest::TearDown();
    }

    // Compiles a source and fills params with its layout. Returns null when creation fails, so
    // callers assert on the result; only programs that exist are recorded for TearDown.
    GpuProgram* Program(const std::string& source, GpuProgramParameters& params)
    {
        GpuProgramDesc desc;
        desc.source = source;
        GpuProgram* p = Dev().CreateGpuProgram(desc, params);
        if (p)
            m_Programs.push_back(p);
        return p;
    }

    // A quad over pixels [x0, x1) x [y0, y1) whose texture coordinates run (u0, v0) .. (u1, v1) at w.
    void TexQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float w = 0)
    {
        // Maps a pixel edge to clip space: on the 64-pixel screen 0 gives -1, 16 gives -0.5 and 64
        // gives 1. The shaders still multiply by glstate_matrix_mvp, so the pixel positions hold
        // only while that matrix leaves the coordinates unchanged.
        auto cx = [](float p) { return p / kSize * 2.0f - 1.0f; };
        Dev().ImmediateBegin(kPrimitiveQuads);
        // The coordinate applies to the vertices that follow it, so it has to be set before each
        // corner. Corners go round from the lower left: right, up, left.
        Dev().ImmediateTexCoordAll(u0, v0, w);
        Dev().ImmediateVertex(cx(x0), cx(y0), 0);
        Dev().ImmediateTexCoordAll(u1, v0, w);
        Dev().ImmediateVertex(cx(x1), cx(y0), 0);
        Dev().ImmediateTexCoordAll(u1, v1, w);
        Dev().ImmediateVertex(cx(x1), cx(y1), 0);
        Dev().ImmediateTexCoordAll(u0, v1, w);
        Dev().ImmediateVertex(cx(x0), cx(y1), 0);
        Dev().ImmediateEnd();
    }
    // The w argument picks the depth of a volume or the layer of an array; 2D textures ignore it.
    void FullTexQuad(float w = 0) { TexQuad(0, 0, kSize, kSize, 0, 0, 1, 1, w); }

    // Binds a plain 2D texture program (white tint) with `texture` on its sampler.
    void UseTextureProgram(TextureID texture)
    {
        // Each call makes another program and overwrites m_TexParams, so the parameters describe
        // the program made last.
        GpuProgram* p = Program(kTextureProgramSource, m_TexParams);
        // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_NE(p, nullptr);
        // The block is sized from the program's own layout and zeroed, then the tint is written at
        // its reported offset. It is a member, so the memory given to SetShaders outlives this
        // call.
        m_TexValues.assign(m_TexParams.m_ValuesSize, 0);
        const float white[4] = {1, 1, 1, 1};
        std::memcpy(m_TexValues.data() + m_TexParams.FindValue("_Tint")->bufferOffset, white, sizeof(white));
        Dev().SetShaders(p, &m_TexParams, m_TexValues.data());
        Bind(texture, kTexDim2D, m_TexParams.FindTexture("_MainTex")->samplerUnit);
    }
    // Sets texture and sampling state together. Nearest filtering and clamping make a sample
    // return one texel unmixed, so the tests can compare exact colours.
    void Bind(TextureID texture, TextureDimension dim, int unit)
    {
        GfxTextureParam tp;
        tp.textureID = texture;
        tp.samplerUnit = unit;
        tp.dimension = dim;
        Dev().SetTextures(kShaderFragment, 1, &tp);
        Dev().SetTextureParams(texture, dim, kTexFilterNearest, kTexWrapClamp, 0, 0, false);
    }

    std::vector<GpuProgram*> m_Programs;
    // The layout from the last UseTextureProgram call; the grab test also reads the unit of
    // _MainTex from it when it binds a texture by hand.
    GpuProgramParameters m_TexParams;
    std::vector<uint8_t> m_TexValues;
};

// Repeats each RGBA colour texelsEach times, in order. Four colours with 4 texels each give 64
// bytes, the data of four 2 x 2 slices.
std::vector<uint8_t> SolidTexels(const uint8_t (*colors)[4], int count, int texelsEach)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        for (int t = 0; t < texelsEach; ++t)
            out.insert(out.end(), colors[i], colors[i] + 4);
    return out;
}

const uint8_t kSliceColors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
} // namespace

// Uploads a volume, then a compressed volume, then an array, and samples each slice on its own.
// Uploads whose data is too short come first and must be refused without spoiling the id for the
// valid upload that follows.
TEST_F(GLESFeatures, VolumeAndArrayTexturesSampleTheirSlices)
{
    const bool es2 = IsExactGLES2Run();
    // llvmpipe's ES 2.0 context has the 3D texture extension; arrays need ES 3.
    EXPECT_GT(Dev().GetCaps().max3DTextureSize, 0);
    EXPECT_EQ(Dev().GetCaps().maxTextureArraySlices > 0, !es2);

    // 2 x 2 x 4, one colour per slice; the data of a chain of 2 levels (the second 1 x 1 x 2).
    std::vector<uint8_t> volume = SolidTexels(kSliceColors, 4, 4);
    const TextureID tex3D = Dev().CreateTextureID();
    // Two levels need 64 + 1 * 1 * 2 * 4 = 72 bytes and only 64 are given.
    EXPECT_FALSE(Dev().UploadTexture3D(tex3D, volume.data(), volume.size(), 2, 2, 4, kTexFormatRGBA32, 2))
        << "the second level's slices are missing from the data";
    ASSERT_TRUE(Dev().UploadTexture3D(tex3D, volume.data(), volume.size(), 2, 2, 4, kTexFormatRGBA32, 1));
    EXPECT_FALSE(Dev().UploadTexture3D(Dev().CreateTextureID(), volume.data(), volume.size(), 2, 2, 4,
                                       kTexFormatDXT1, 1))
        << "compressed volumes are refused";

    // Both variants pass the texture coordinate through and sample the volume. They differ in
    // language version: the ES 2.0 one needs the extension line for sampler3D, the other declares
    // a default precision for it.
    const std::string sampler3D = es2 ? R"(
#extension GL_OES_texture_3D : enable
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
varying vec3 vUVW;
void main() { vUVW = _glesMultiTexCoord0.xyz; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler3D _Volume;
varying vec3 vUVW;
void main() { gl_FragColor = texture3D(_Volume, vUVW); }
#endif
)"
                                      : R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
uniform mat4 glstate_matrix_mvp;
out vec3 vUVW;
void main() { vUVW = in_TEXCOORD0.xyz; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
precision mediump sampler3D;
uniform sampler3D _Volume;
in vec3 vUVW;
out vec4 fragColor;
void main() { fragColor = texture(_Volume, vUVW); }
#endif
)";
    GpuProgramParameters params3D;
    GpuProgram* p3D = Program(sampler3D, params3D);
    ASSERT_NE(p3D, nullptr);
    // No value block is passed, since the program has no uniforms of its own beyond the matrix and
    // the sampler.
    Dev().SetShaders(p3D, &params3D, nullptr);
    Bind(tex3D, kTexDim3D, params3D.FindTexture("_Volume")->samplerUnit);
    for (int slice = 0; slice < 4; ++slice)
    {
        SCOPED_TRACE(slice);
        // Aims at slice centres, 0.125, 0.375, 0.625 and 0.875, so nearest filtering cannot round
        // to a neighbour.
        FullTexQuad((slice + 0.5f) / 4.0f);
        const uint8_t* c = kSliceColors[slice];
        ExpectColor(Pixel(ReadBack(), 32, 32), c[0], c[1], c[2]);
    }
    Dev().DeleteTexture(tex3D);

    // ASTC volumes: two slices of one void-extent block each (red, then green), where the context takes
    // ASTC slices; refused with a message elsewhere.
    const uint8_t astcSlices[32] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
    const TextureID astc3D = Dev().CreateTextureID();
    const bool astcVolume = Dev().GetApi().GetCaps().hasASTCVolume;
    // One 4 x 4 block of 16 bytes per slice makes 32 for two slices. The short upload must fail
    // whether or not the context takes such volumes.
    EXPECT_FALSE(Dev().UploadTexture3D(astc3D, astcSlices, 16, 4, 4, 2, kTexFormatASTC_RGB_4x4, 1))
        << "one slice's data for two";
    // The upload must succeed exactly when the capability says so, which covers both kinds of
    // context with one check.
    ASSERT_EQ(
        Dev().UploadTexture3D(astc3D, astcSlices, sizeof(astcSlices), 4, 4, 2, kTexFormatASTC_RGB_4x4, 1),
        astcVolume);
    if (astcVolume)
    {
        Bind(astc3D, kTexDim3D, params3D.FindTexture("_Volume")->samplerUnit);
        // With two slices the centres lie at 0.25 and 0.75. The program and its parameters are
        // still those of the first volume.
        FullTexQuad(0.25f);
        ExpectColor(Pixel(ReadBack(), 32, 32), 255, 0, 0);
        FullTexQuad(0.75f);
        ExpectColor(Pixel(ReadBack(), 32, 32), 0, 255, 0);
        Dev().DeleteTexture(astc3D);
    }

    const TextureID array = Dev().CreateTextureID();
    const std::vector<uint8_t> elements = SolidTexels(kSliceColors, 4, 4);
    if (es2)
    {
        EXPECT_FALSE(Dev().UploadTexture2DArray(array, elements.data(), elements.size(), 2, 2, 4,
                                                kTexFormatRGBA32, 1, kTexColorSpaceLinear));
        return;
    }
    // Five elements of 2 x 2 RGBA texels need 80 bytes; the data has 64.
    EXPECT_FALSE(Dev().UploadTexture2DArray(array, elements.data(), elements.size(), 2, 2, 5,
                                            kTexFormatRGBA32, 1, kTexColorSpaceLinear))
        << "five elements in the data of four";
    ASSERT_TRUE(Dev().UploadTexture2DArray(array, elements.data(), elements.size(), 2, 2, 4, kTexFormatRGBA32,
                                           1, kTexColorSpaceLinear));
    GpuProgramParameters paramsArray;
    GpuProgram* pArray = Program(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
uniform mat4 glstate_matrix_mvp;
out vec3 vUVW;
void main() { vUVW = in_TEXCOORD0.xyz; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
precision mediump sampler2DArray;
uniform sampler2DArray _Layers;
in vec3 vUVW;
out vec4 fragColor;
void main() { fragColor = texture(_Layers, vUVW); }
#endif
)",
                                 paramsArray);
    ASSERT_NE(pArray, nullptr);
    Dev().SetShaders(pArray, &paramsArray, nullptr);
    Bind(array, kTexDim2DArray, paramsArray.FindTexture("_Layers")->samplerUnit);
    for (int element = 0; element < 4; ++element)
    {
        SCOPED_TRACE(element);
        FullTexQuad(float(element)); // array layers are chosen by whole numbers
        const uint8_t* c = kSliceColors[element];
        ExpectColor(Pixel(ReadBack(), 32, 32), c[0], c[1], c[2]);
    }
    Dev().DeleteTexture(array);
}

namespace
{
// One 4 x 4 block of a solid colour in each format, and what sampling it gives.
struct CompressedCase
{
    TextureFormat format;
    // Bytes of exactly one block; the test also passes them one byte short.
    std::vector<uint8_t> block;
    int r, g, b;
    bool es2, es3; // sampled by llvmpipe's context of that run
};

std::vector<CompressedCase> CompressedCases()
{
    // DXT1: both end colours red (RGB565 0xF800), every index 0.
    const std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // ETC1 individual mode, both halves red 15/15 -> 255, table 0 index 0 adds 2 to each channel.
    const std::vector<uint8_t> etc = {0xFF, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    // ASTC void-extent block: one UNORM16 colour (red, opaque) for the whole block.
    const std::vector<uint8_t> astc = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    // ETC1 and ETC2 share a block because an ETC2 decoder reads ETC1 blocks too. Its modifier of 2
    // leaves red clamped at 255 and lifts green and blue from 0 to 2. Only the ETC2 row is
    // expected to be missing in the ES 2.0 run.
    return {
        {kTexFormatDXT1, dxt1, 255, 0, 0, true, true},
        {kTexFormatETC_RGB4, etc, 255, 2, 2, true, true},
        {kTexFormatETC2_RGB, etc, 255, 2, 2, false, true},
        {kTexFormatASTC_RGB_4x4, astc, 255, 0, 0, true, true},
    };
}
} // namespace

// Holds the capability table to what uploads really do: for each format the reported support, the
// upload result and, where it is supported, the sampled colour must agree.
TEST_F(GLESFeatures, CompressedFormatsAreSampledOrReportedUnsupported)
{
    const bool es2 = IsExactGLES2Run();
    for (const CompressedCase& c : CompressedCases())
    {
        SCOPED_TRACE(int(c.format));
        const bool expected = es2 ? c.es2 : c.es3;
        EXPECT_EQ(Dev().GetCaps().IsFormatSupported(c.format), expected);
        const TextureID id = Dev().CreateTextureID();
        // One byte less than a block has to be refused in every case, before it matters whether
        // the format is supported.
        EXPECT_FALSE(Dev().UploadTexture2D(id, kTexDim2D, c.block.data(), c.block.size() - 1, 4, 4, c.format,
                                           1, kTexColorSpaceLinear))
            << "a block short";
        const bool uploaded = Dev().UploadTexture2D(id, kTexDim2D, c.block.data(), c.block.size(), 4, 4,
                                                    c.format, 1, kTexColorSpaceLinear);
        ASSERT_EQ(uploaded, expected);
        // An unsupported format has no texture to update or sample, so the rest applies only to
        // uploaded ones.
        if (!uploaded)
            continue;
        // A block given again in part: ES 2.0's ETC1 has no sub-image call, and must say so, not fail in GL.
        const bool etc1 = es2 && c.format == kTexFormatETC_RGB4;
        EXPECT_EQ(Dev().UploadTextureSubData2D(id, c.block.data(), c.block.size(), 0, 0, 0, 4, 4, c.format),
                  !etc1);
        UseTextureProgram(id);
        FullTexQuad();
        ExpectColor(Pixel(ReadBack(), 32, 32), c.r, c.g, c.b, 3);
        Dev().DeleteTexture(id);
    }
}

// Takes texels from one texture to another and from the screen to images in memory, checking both
// the data moved and what lies around it. Requests outside a texture, image or target must be
// refused.
TEST_F(GLESFeatures, CopyTextureAndReadbackImageRoundTrip)
{
    const bool es2 = IsExactGLES2Run();
    // A 4 x 4 source whose texels are all different, an empty destination.
    std::vector<uint8_t> source(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
    {
        // Red rises and green falls by 16 per texel, so a texel landing in the wrong place shows.
        // Texel 5 is (80, 175, 80, 140); the largest value, red of texel 15, is 240 and still fits
        // a byte.
        source[i * 4 + 0] = uint8_t(i * 16);
        source[i * 4 + 1] = uint8_t(255 - i * 16);
        source[i * 4 + 2] = uint8_t((i % 4) * 80);
        source[i * 4 + 3] = uint8_t(100 + i * 8);
    }
    const std::vector<uint8_t> zeros(source.size(), 0);
    const TextureID src = Dev().CreateTextureID(), dst = Dev().CreateTextureID(),
                    other = Dev().CreateTextureID();
    ASSERT_TRUE(Dev().UploadTexture2D(src, kTexDim2D, source.data(), source.size(), 4, 4, kTexFormatRGBA32, 1,
                                      kTexColorSpaceLinear));
    ASSERT_TRUE(Dev().UploadTexture2D(dst, kTexDim2D, zeros.data(), zeros.size(), 4, 4, kTexFormatRGBA32, 1,
                                      kTexColorSpaceLinear));
    // Three bytes per texel make 48, so only part of the zeros is used. This texture exists to
    // give the copy a different format.
    ASSERT_TRUE(Dev().UploadTexture2D(other, kTexDim2D, zeros.data(), 48, 4, 4, kTexFormatRGB24, 1,
                                      kTexColorSpaceLinear));

    // A region: the source's lower-left 2 x 2 into the destination's upper-right corner; through the
    // image copy call where the context has it, else through a framebuffer read.
    glcount::Reset();
    // Arguments are element, mip, x, y, width and height of the source, then element, mip, x and y
    // of the destination.
    ASSERT_TRUE(Dev().CopyTexture(src, 0, 0, 0, 0, 2, 2, dst, 0, 0, 2, 2));
    EXPECT_EQ(glcount::gCounts[glcount::k_glCopyImageSubData], es2 ? 0 : 1);
    EXPECT_EQ(glcount::gCounts[glcount::k_glCopyTexSubImage2D], es2 ? 1 : 0);
    // Refused: a region past either texture, a missing mip, different formats, an unknown texture.
    EXPECT_FALSE(Dev().CopyTexture(src, 0, 0, 3, 0, 2, 2, dst, 0, 0, 0, 0));
    // Two texels from 3 on would end at 5 in a texture 4 wide; the check before it does the same
    // on the source side.
    EXPECT_FALSE(Dev().CopyTexture(src, 0, 0, 0, 0, 2, 2, dst, 0, 0, 3, 3));
    EXPECT_FALSE(Dev().CopyTexture(src, 0, 1, dst, 0, 1));
    EXPECT_FALSE(Dev().CopyTexture(src, other));
    EXPECT_FALSE(Dev().CopyTexture(src, 0, 0, 0, 0, 1, 1, TextureID(999999), 0, 0, 0, 0));

    // Draw the destination over the screen (16 pixels per texel) and read it back into an RGBA image.
    UseTextureProgram(dst);
    FullTexQuad();
    // Filled with a value no expected texel has in all channels, so pixels the read-back misses do
    // not compare equal.
    std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xEE);
    ImageReference ref;
    ref.data = image.data();
    ref.width = ref.height = kSize;
    ref.rowBytes = size_t(kSize) * 4;
    ref.format = kTexFormatRGBA32;
    ASSERT_TRUE(Dev().ReadbackImage(ref, 0, 0, kSize, kSize, 0, 0));
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            SCOPED_TRACE(testing::Message() << tx << "," << ty);
            // Reads the middle of each 16-pixel texel: texel (2, 2) is looked up at pixel (40,
            // 40).
            const uint8_t* p = &image[(size_t(ty * 16 + 8) * kSize + tx * 16 + 8) * 4];
            const bool copied = tx >= 2 && ty >= 2;
            // The region moved by (2, 2), so destination texel (3, 3) must hold source texel (1,
            // 1), which is number 5. Outside the corner the texture keeps its zeros.
            const uint8_t* want = copied ? &source[((ty - 2) * 4 + (tx - 2)) * 4] : &zeros[0];
            ExpectColor(p, want[0], want[1], want[2]);
        }

    // Whole-texture copy, then read back into a smaller RGB24 and an Alpha8 image at an offset.
    ASSERT_TRUE(Dev().CopyTexture(src, dst));
    // The program and binding of dst are still in place, so drawing again is enough to show its
    // new contents.
    FullTexQuad();
    std::vector<uint8_t> rgb(3 * 8 * 8, 0);
    // A row is 8 pixels of 3 bytes, 24 bytes without padding.
    ImageReference rgbRef{rgb.data(), 8, 8, 24, kTexFormatRGB24};
    ASSERT_TRUE(Dev().ReadbackImage(rgbRef, 56, 8, 4, 4, 4, 2)); // texel (3, 0) into (4..7, 2..5)
    ExpectColor(&rgb[(2 * 8 + 4) * 3], source[3 * 4], source[3 * 4 + 1], source[3 * 4 + 2]);
    // The rectangle starts at row 2, so row 1 is the one next to it.
    EXPECT_EQ(rgb[(1 * 8 + 4) * 3], 0) << "rows outside the rectangle are left alone";
    // Columns 5 to 8 do not fit an image 8 wide. The next call fails on the other side: 62 + 4 =
    // 66 is past the 64-pixel target.
    EXPECT_FALSE(Dev().ReadbackImage(rgbRef, 0, 0, 4, 4, 5, 0)) << "past the image's right edge";
    EXPECT_FALSE(Dev().ReadbackImage(rgbRef, 62, 0, 4, 4, 0, 0)) << "past the render target";
    uint8_t alpha[4] = {};
    ImageReference alphaRef{alpha, 4, 1, 4, kTexFormatAlpha8};
    // Screen pixel (8, 8) lies in texel (0, 0), whose alpha is 100. It goes to column 2, and
    // column 0 must stay 0.
    ASSERT_TRUE(Dev().ReadbackImage(alphaRef, 8, 8, 1, 1, 2, 0));
    EXPECT_NEAR(alpha[2], source[3], 2);
    EXPECT_EQ(alpha[0], 0);
    ImageReference bad{alpha, 4, 1, 4, kTexFormatRGB565};
    EXPECT_FALSE(Dev().ReadbackImage(bad, 0, 0, 1, 1, 0, 0)) << "a format read-back does not write";

    Dev().DeleteTexture(src);
    Dev().DeleteTexture(dst);
    Dev().DeleteTexture(other);

    // Compressed: whole blocks by image copy; ES 2.0 has no way to copy them.
    std::vector<uint8_t> blocks(4 * 8, 0); // 8 x 8 DXT1, all black
    const uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // An 8 x 8 DXT1 image is 2 x 2 blocks of 8 bytes, so byte 8 starts the second block of the
    // first row.
    std::memcpy(&blocks[8], red, 8); // the block at (4, 0)
    const std::vector<uint8_t> black(blocks.size(), 0);
    const TextureID csrc = Dev().CreateTextureID(), cdst = Dev().CreateTextureID();
    ASSERT_TRUE(Dev().UploadTexture2D(csrc, kTexDim2D, blocks.data(), blocks.size(), 8, 8, kTexFormatDXT1, 1,
                                      kTexColorSpaceLinear));
    ASSERT_TRUE(Dev().UploadTexture2D(cdst, kTexDim2D, black.data(), black.size(), 8, 8, kTexFormatDXT1, 1,
                                      kTexColorSpaceLinear));
    // A compressed region must start on a multiple of 4 and here starts at x = 2.
    EXPECT_FALSE(Dev().CopyTexture(csrc, 0, 0, 2, 0, 4, 4, cdst, 0, 0, 0, 4)) << "not on a block boundary";
    EXPECT_FALSE(Dev().CopyTexture(csrc, 0, 0, 4, 0, 2, 4, cdst, 0, 0, 0, 4)) << "half a block";
    ASSERT_EQ(Dev().CopyTexture(csrc, 0, 0, 4, 0, 4, 4, cdst, 0, 0, 0, 4), !es2);
    if (!es2)
    {
        UseTextureProgram(cdst);
        FullTexQuad();
        const std::vector<uint8_t> pixels = ReadBack();
        // A texel now covers 8 pixels and a block 32. The block copied to (0, 4) fills pixels 0 to
        // 31 across and 32 to 63 up; the other samples fall in blocks that stay black.
        ExpectColor(Pixel(pixels, 16, 48), 255, 0, 0, 3);
        ExpectColor(Pixel(pixels, 48, 48), 0, 0, 0, 3);
        ExpectColor(Pixel(pixels, 48, 16), 0, 0, 0, 3);
    }
    Dev().DeleteTexture(csrc);
    Dev().DeleteTexture(cdst);
}

// Shows that grabbing fills only level 0 and that the smaller levels appear when
// GenerateRenderSurfaceMips is called, by sampling the smallest level before and after.
TEST_F(GLESFeatures, GrabbedRenderTextureGetsItsMipsGenerated)
{
    // Left half red, right half green on the screen, grabbed into a texture with a mip chain.
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    std::vector<uint8_t> halves(2 * 1 * 4);
    // Two RGBA texels: bytes 0 and 3 make the first opaque red, bytes 5 and 7 the second opaque
    // green.
    halves[0] = 255;
    halves[3] = 255;
    halves[5] = 255;
    halves[7] = 255;
    const TextureID pattern = Dev().CreateTextureID();
    ASSERT_TRUE(Dev().UploadTexture2D(pattern, kTexDim2D, halves.data(), halves.size(), 2, 1,
                                      kTexFormatRGBA32, 1, kTexColorSpaceLinear));
    UseTextureProgram(pattern);
    FullTexQuad();

    const TextureID id = Dev().CreateTextureID();
    RenderSurfaceBase* rt =
        Dev().CreateRenderColorSurface(id, kSize, kSize, 1, kTexDim2D, kRTFormatARGB32, kSurfaceMipmaps);
    ASSERT_NE(rt, nullptr);
    // Starting at x = 1 with the full width would end at column 65 of 64.
    EXPECT_FALSE(Dev().GrabIntoRenderTexture(rt, nullptr, 1, 0, kSize, kSize)) << "past the screen";
    ASSERT_TRUE(Dev().GrabIntoRenderTexture(rt, nullptr, 0, 0, kSize, kSize));

    // Drawn into one pixel, the texture is minified down to its last level: the average of both halves
    // once the chain is generated from the grabbed level 0.
    auto sampleSmallest = [&]()
    {
        // Keeps the program set by UseTextureProgram(pattern) and only swaps the texture on its
        // unit, so that program must still be current when the lambda runs.
        Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GfxTextureParam tp;
        tp.textureID = id;
        tp.samplerUnit = m_TexParams.FindTexture("_MainTex")->samplerUnit;
        Dev().SetTextures(kShaderFragment, 1, &tp);
        Dev().SetTextureParams(id, kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 0, 0, true);
        // All 64 texels across fall into one pixel, which asks for level log2(64) = 6, the 1 x 1
        // end of the chain.
        TexQuad(10, 10, 11, 11, 0, 0, 1, 1);
        std::vector<uint8_t> px = ReadBack();
        // Copies the four bytes out, because the pointer from Pixel leads into px, which ends with
        // the lambda.
        return std::vector<uint8_t>(Pixel(px, 10, 10), Pixel(px, 10, 10) + 4);
    };
    const std::vector<uint8_t> before = sampleSmallest();
    // The content of the small level is unspecified at this point, so the check only rules out the
    // mix of red and green that a generated chain would show.
    EXPECT_FALSE(before[0] > 100 && before[1] > 100) << "the chain is not made before it is asked for";
    ASSERT_TRUE(Dev().GenerateRenderSurfaceMips(rt));
    const std::vector<uint8_t> after = sampleSmallest();
    // Half the texels have red 255 and half have green 255, so each channel averages to about 128.
    ExpectColor(after.data(), 128, 128, 0, 3);

    // Level 0 holds the grab itself.
    Dev().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 0, 0, false);
    FullTexQuad();
    const std::vector<uint8_t> full = ReadBack();
    ExpectColor(Pixel(full, 8, 32), 255, 0, 0);
    ExpectColor(Pixel(full, 56, 32), 0, 255, 0);

    RenderSurfaceBase* plain =
        Dev().CreateRenderColorSurface(Dev().CreateTextureID(), 8, 8, 1, kTexDim2D, kRTFormatARGB32);
    ASSERT_NE(plain, nullptr);
    // Without kSurfaceMipmaps at creation there are no levels to fill, and the call reports that
    // by returning false.
    EXPECT_FALSE(Dev().GenerateRenderSurfaceMips(plain)) << "a surface made without a chain";
    Dev().DestroyRenderSurface(plain);
    Dev().DestroyRenderSurface(rt);
    Dev().DeleteTexture(pattern);
}

// Checks the default colour format by using it: a surface made with it must be able to take a grab
// of the screen and be sampled afterwards.
TEST_F(GLESFeatures, DefaultFormatSurfaceHoldsWhatIsGrabbedAndFramesPresentAfterDraw)
{
    EXPECT_EQ(Dev().GetPresentMode(), kPresentAfterDraw);
    EXPECT_EQ(Dev().GetDefaultRTFormat(), kRTFormatARGB32);
    Dev().Clear(kGfxClearColor, ColorRGBAf(0.2f, 0.4f, 0.8f, 1), 1.0f, 0);
    const TextureID id = Dev().CreateTextureID();
    RenderSurfaceBase* rt =
        Dev().CreateRenderColorSurface(id, kSize, kSize, 1, kTexDim2D, Dev().GetDefaultRTFormat());
    ASSERT_NE(rt, nullptr);
    ASSERT_TRUE(Dev().GrabIntoRenderTexture(rt, nullptr, 0, 0, kSize, kSize));
    // Blackens the screen after the grab, so the colour read at the end can only come from the
    // texture.
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    UseTextureProgram(id);
    Dev().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 0, 0, false);
    FullTexQuad();
    const std::vector<uint8_t> px = ReadBack();
    // The clear colour in bytes: 0.2, 0.4 and 0.8 times 255 are 51, 102 and 204.
    ExpectColor(Pixel(px, 5, 40), 51, 102, 204);
    Dev().DestroyRenderSurface(rt);
}

// Draws an indexed quad from packed vertices to check that half-float positions and byte colours
// are fetched at the right offsets and scaled correctly.
TEST_F(GLESFeatures, HalfFloatPositionsAndByteColorsDraw)
{
    // Half floats: 1.0 = 0x3C00, -1.0 = 0xBC00, 0 = 0; a full-screen quad of opaque orange bytes.
    struct V
    {
        // Four 16-bit values take 8 bytes, which is why the colour channel is declared at offset
        // 8; the vertex stride is 12.
        uint16_t pos[4];
        uint8_t color[4];
    };
    const V quad[4] = {{{0xBC00, 0xBC00, 0, 0x3C00}, {255, 128, 0, 255}},
                       {{0x3C00, 0xBC00, 0, 0x3C00}, {255, 128, 0, 255}},
                       {{0x3C00, 0x3C00, 0, 0x3C00}, {255, 128, 0, 255}},
                       {{0xBC00, 0x3C00, 0, 0x3C00}, {255, 128, 0, 255}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vb = Dev().CreateVertexBuffer();
    GfxBuffer* ib = Dev().CreateIndexBuffer();
    ASSERT_TRUE(Dev().UpdateBuffer(vb, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(quad), quad));
    ASSERT_TRUE(
        Dev().UpdateBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(indices), indices));
    GpuProgramParameters params;
    GpuProgram* p = Program(kColorProgramSource, params);
    ASSERT_NE(p, nullptr);
    Dev().SetShaders(p, &params, nullptr);
    VertexDeclaration decl;
    // Each entry gives the stream, the byte offset, the format and the component count, and must
    // match the vertex layout above.
    decl.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat16, 4};
    decl.channels[kShaderChannelColor] = {0, 8, kVertexFormatUNorm8, 4};
    ChannelAssigns channels;
    channels.Assign(kShaderChannelVertex);
    channels.Assign(kShaderChannelColor);
    EXPECT_TRUE(Dev().GetCaps().hasHalfVertexFormat) << "both llvmpipe contexts read half floats";
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    VertexStreamSource stream{vb, sizeof(V)};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    Dev().DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
    const std::vector<uint8_t> pixels = ReadBack();
    // Pixels close to two opposite corners show that the positions really reach -1 and 1.
    ExpectColor(Pixel(pixels, 1, 1), 255, 128, 0);
    ExpectColor(Pixel(pixels, 62, 62), 255, 128, 0);
    Dev().DeleteBuffer(vb);
    Dev().DeleteBuffer(ib);
}

// Covers timer queries first, then the other calls that annotate a frame for tools: debug groups
// and object labels. Call counts show what reaches GL, so each part starts with a reset.
TEST_F(GLESFeatures, TimerQueriesMeasureFromThePreviousQuery)
{
    ASSERT_TRUE(Dev().GetCaps().hasTimerQuery) << "llvmpipe has the disjoint timer extension in both runs";
    GfxTimerQuery* first = Dev().CreateTimerQuery();
    GfxTimerQuery* second = Dev().CreateTimerQuery();
    GfxTimerQuery* never = Dev().CreateTimerQuery();
    ASSERT_TRUE(first && second && never);
    glcount::Reset();
    Dev().BeginTimerQueries();
    EXPECT_TRUE(Dev().TimerQueriesIsActive());
    // This query has no earlier one in the frame and is timed from the stamp taken at its start;
    // the second is timed from this one.
    first->Measure();
    Dev().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    second->Measure();
    Dev().EndTimerQueries(true);
    EXPECT_FALSE(Dev().TimerQueriesIsActive());
    EXPECT_EQ(glcount::gCounts[glcount::k_glQueryCounterEXT], 3) << "the frame start and two queries";
    EXPECT_NE(first->GetElapsed(GfxTimerQuery::kWaitForResult), GfxTimerQuery::kInvalidTime);
    EXPECT_NE(second->GetElapsed(GfxTimerQuery::kWaitForResult), GfxTimerQuery::kInvalidTime);
    // A query that was not measured reports the invalid time even when asked to wait, instead of
    // blocking.
    EXPECT_EQ(never->GetElapsed(GfxTimerQuery::kWaitForResult), GfxTimerQuery::kInvalidTime);
    // Read a frame later, after the first is deleted: the second still has its start.
    Dev().DeleteTimerQuery(first);
    Dev().BeginTimerQueries();
    // The same object becomes valid once it is measured, here as the only query of its frame.
    never->Measure();
    Dev().EndTimerQueries(true);
    EXPECT_NE(second->GetElapsed(GfxTimerQuery::kWaitForResult), GfxTimerQuery::kInvalidTime);
    EXPECT_NE(never->GetElapsed(GfxTimerQuery::kWaitForResult), GfxTimerQuery::kInvalidTime)
        << "timed from the second frame's start";
    Dev().DeleteTimerQuery(second);
    Dev().DeleteTimerQuery(never);

    // Debug groups stay balanced: an end without its begin pops nothing.
    glcount::Reset();
    Dev().EndProfileEvent();
    Dev().BeginProfileEvent("Camera.Render");
    Dev().EndProfileEvent();
    Dev().EndProfileEvent();
    // Three ends and one begin give one push and one pop: the ends before and after the pair have
    // no open group.
    EXPECT_EQ(glcount::gCounts[glcount::k_glPushDebugGroupKHR], 1);
    EXPECT_EQ(glcount::gCounts[glcount::k_glPopDebugGroupKHR], 1);

    // Labels: one per named object that has a GL name; an empty buffer has none yet.
    GfxBuffer* empty = Dev().CreateVertexBuffer();
    GfxBuffer* filled = Dev().CreateVertexBuffer();
    const float data[3] = {};
    ASSERT_TRUE(
        Dev().UpdateBuffer(filled, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(data), data));
    GpuProgramParameters params;
    GpuProgramDesc desc;
    desc.source = kColorProgramSource;
    // Made directly and not through Program, so this test has to destroy it itself.
    GpuProgram* program = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(program, nullptr);
    RenderSurfaceBase* rt =
        Dev().CreateRenderColorSurface(Dev().CreateTextureID(), 4, 4, 1, kTexDim2D, kRTFormatARGB32);
    ASSERT_NE(rt, nullptr);
    glcount::Reset();
    Dev().SetBufferName(empty, "Empty");
    Dev().SetBufferName(filled, "Quad");
    Dev().SetGpuProgramName(program, "Color");
    Dev().SetRenderSurfaceName(rt, "Target");
    // The filled buffer, the program and the surface are labelled; naming the empty buffer must be
    // accepted without a GL call.
    EXPECT_EQ(glcount::gCounts[glcount::k_glObjectLabelKHR], 3);
    Dev().DestroyRenderSurface(rt);
    Dev().DestroyGpuProgram(program);
    Dev().DeleteBuffer(empty);
    Dev().DeleteBuffer(filled);
}

// Compares the general capabilities with the GL ones they come from, then checks that features
// reported as missing are also refused when used.
TEST_F(GLESFeatures, CapsReportTheContextsLimitsAndNoComputeBelowES31)
{
    const GraphicsCapsGLES& gl = Dev().GetApi().GetCaps();
    const GfxDeviceCaps& caps = Dev().GetCaps();
    EXPECT_EQ(caps.maxTextureSize, gl.maxTextureSize);
    EXPECT_GE(caps.maxTextureSize, 2048);
    EXPECT_GT(caps.maxCubeMapSize, 0);
    EXPECT_TRUE(caps.IsFormatSupported(kTexFormatRGBA32));
    EXPECT_FALSE(caps.IsFormatSupported(kTexFormatR16));
    // The ES 3 run asks for ES 3.0: compute belongs to ES 3.1, whatever the context offers.
    EXPECT_FALSE(caps.hasComputeShaders);
    const ComputeBufferID id = Dev().CreateComputeBufferID();
    // The refusal must come back as a false result or an invalid handle, so callers need not test
    // the capability first to avoid a GL error.
    EXPECT_FALSE(Dev().CreateComputeBuffer(id, 4, 4, 0));
    EXPECT_FALSE(Dev().CreateComputeProgram("layout(local_size_x = 1) in; void main() {}").IsValid());
    const TextureID big = Dev().CreateTextureID();
    // A width of twice the reported limit has to be turned down.
    EXPECT_FALSE(Dev().UploadTexture2D(big, kTexDim2D, nullptr, 0, caps.maxTextureSize * 2, 1,
                                       kTexFormatRGBA32, 1, kTexColorSpaceLinear));
}

// Covers state that the device tracks to avoid repeated GL calls. Counts show when a call is
// skipped, and pixels show that the state was still right.
TEST_F(GLESFeatures, PerTargetBlendValuesAndSRGBWriteControl)
{
    const bool es2 = IsExactGLES2Run();
    const GraphicsCapsGLES& gl = Dev().GetApi().GetCaps();
    EXPECT_EQ(gl.hasIndexedBlend, !es2) << "ES 3.2 has them in core";
    EXPECT_EQ(gl.hasSRGBWriteControl, !es2);

    // sRGB writes: one call per change, none for a repeat, and back to off after an invalidation.
    glcount::Reset();
    Dev().SetSRGBWrite(true);
    Dev().SetSRGBWrite(true);
    Dev().SetSRGBWrite(false);
    // Of the calls true, true, false only the first and the last change anything, giving one
    // enable and one disable. Without the capability no GL call is made at all.
    EXPECT_EQ(glcount::gCounts[glcount::k_glEnable], es2 ? 0 : 1);
    EXPECT_EQ(glcount::gCounts[glcount::k_glDisable], es2 ? 0 : 1);
    EXPECT_FALSE(Dev().GetSRGBWrite());
    if (es2)
        return;

    // Two targets cleared blue; a quad writes yellow into both. Target 1 lets only red through.
    RenderSurfaceBase* rt0 =
        Dev().CreateRenderColorSurface(Dev().CreateTextureID(), 16, 16, 1, kTexDim2D, kRTFormatARGB32);
    RenderSurfaceBase* rt1 =
        Dev().CreateRenderColorSurface(Dev().CreateTextureID(), 16, 16, 1, kTexDim2D, kRTFormatARGB32);
    ASSERT_TRUE(rt0 && rt1);
    GfxRenderTargetSetup both;
    both.color[0] = rt0;
    both.color[1] = rt1;
    both.colorCount = 2;
    Dev().SetRenderTargets(both);
    // The clear reaches both bound targets, so each starts as (0, 0, 255).
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    GpuProgramParameters params;
    GpuProgram* p = Program(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out vec4 target0;
layout(location = 1) out vec4 target1;
void main() { target0 = vec4(1.0, 1.0, 0.0, 1.0); target1 = vec4(1.0, 1.0, 0.0, 1.0); }
#endif
)",
                            params);
    ASSERT_NE(p, nullptr);
    Dev().SetShaders(p, &params, nullptr);
    GfxBlendState separate;
    // Asks for the values of each target to be used separately; target 0 keeps its defaults and so
    // writes all channels.
    separate.flags = GfxBlendState::kSeparateMRTBlend;
    separate.renderTarget[1].renderTargetWriteMask = kColorWriteR | kColorWriteA;
    const DeviceBlendState* perTarget = Dev().CreateBlendState(separate);
    glcount::Reset();
    Dev().SetBlendState(perTarget);
    EXPECT_EQ(glcount::gCounts[glcount::k_glColorMaski], 1) << "only target 1 differs";
    Dev().SetBlendState(perTarget);
    EXPECT_EQ(glcount::gCounts[glcount::k_glColorMaski], 1) << "the same state again";
    // A plain mask change (as presenting does) sets every target: the same state again restores target 1.
    Dev().GetApi().SetColorMask(kColorWriteAll);
    // The count goes from 1 to 2 because the mask was changed behind the blend state. Treating the
    // state as unchanged here would leave target 1 writing all channels.
    Dev().SetBlendState(perTarget);
    EXPECT_EQ(glcount::gCounts[glcount::k_glColorMaski], 2);
    // The quad is placed in clip space, so it fills the 16 x 16 targets too, although its size is
    // given in screen pixels.
    TexQuad(0, 0, kSize, kSize, 0, 0, 1, 1);
    uint8_t texel[4] = {};
    GfxRenderTargetSetup only0, only1;
    only0.color[0] = rt0;
    only0.colorCount = 1;
    only1.color[0] = rt1;
    only1.colorCount = 1;
    // The targets are bound one at a time, because the capture reads from the current target.
    Dev().SetRenderTargets(only0);
    ASSERT_TRUE(Dev().CaptureScreenshot(8, 8, 1, 1, texel));
    ExpectColor(texel, 255, 255, 0);
    Dev().SetRenderTargets(only1);
    ASSERT_TRUE(Dev().CaptureScreenshot(8, 8, 1, 1, texel));
    // Yellow written through a red and alpha mask sets red to 255 and leaves green 0 and blue 255
    // from the clear.
    ExpectColor(texel, 255, 0, 255);

    // A state without per-target values after one with them sets every target again, although its
    // target 0 equals what target 0 has.
    glcount::Reset();
    Dev().SetBlendState(nullptr);
    // One unindexed mask call covers all targets, where skipping it would leave target 1
    // restricted.
    EXPECT_EQ(glcount::gCounts[glcount::k_glColorMask], 1);
    Dev().SetRenderTargets(both);
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Dev().SetShaders(p, &params, nullptr);
    TexQuad(0, 0, kSize, kSize, 0, 0, 1, 1);
    Dev().SetRenderTargets(only1);
    ASSERT_TRUE(Dev().CaptureScreenshot(8, 8, 1, 1, texel));
    // Repeating the clear and the draw now gives plain yellow on target 1, so its old mask is
    // really gone.
    ExpectColor(texel, 255, 255, 0);
    // Replaces the target setup before the surfaces are destroyed, so neither is still bound.
    Dev().SetRenderTargets(GfxRenderTargetSetup());
    Dev().DestroyRenderSurface(rt0);
    Dev().DestroyRenderSurface(rt1);
}

// Gives each element and face a colour that tells them apart, then samples with a fixed direction
// and layer per draw.
TEST_F(GLESFeatures, CubeMapArrayElementsAreSampledByDirectionAndLayer)
{
    const TextureID id = Dev().CreateTextureID();
    // Two elements of 1 x 1 faces: element 0 every face red, element 1 its +X green, the rest blue.
    std::vector<uint8_t> data;
    for (int e = 0; e < 2; ++e)
        for (int f = 0; f < 6; ++f)
        {
            // Data runs element by element with six faces each, +X first. Two elements of 1 x 1
            // RGBA faces take 2 * 6 * 4 = 48 bytes.
            const uint8_t c[4] = {uint8_t(e == 0 ? 255 : 0), uint8_t(e == 1 && f == 0 ? 255 : 0),
                                  uint8_t(e == 1 && f != 0 ? 255 : 0), 255};
            data.insert(data.end(), c, c + 4);
        }
    if (!Dev().GetCaps().hasCubeArrays)
    {
        EXPECT_TRUE(IsExactGLES2Run()) << "ES 3.2 has cube map arrays";
        EXPECT_FALSE(Dev().UploadTextureCubeArray(id, data.data(), data.size(), 1, 2, kTexFormatRGBA32, 1,
                                                  kTexColorSpaceLinear));
        return;
    }
    // Three elements would need 72 bytes.
    EXPECT_FALSE(Dev().UploadTextureCubeArray(id, data.data(), data.size(), 1, 3, kTexFormatRGBA32, 1,
                                              kTexColorSpaceLinear))
        << "three elements in the data of two";
    ASSERT_TRUE(Dev().UploadTextureCubeArray(id, data.data(), data.size(), 1, 2, kTexFormatRGBA32, 1,
                                             kTexColorSpaceLinear));
    GpuProgramParameters params;
    GpuProgram* p = Program(R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD0;
uniform mat4 glstate_matrix_mvp;
out vec3 vDir;
void main() { vDir = in_TEXCOORD0.xyz; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
precision mediump samplerCubeArray;
uniform samplerCubeArray _Cubes;
uniform vec4 _Layer;
in vec3 vDir;
out vec4 fragColor;
void main() { fragColor = texture(_Cubes, vec4(vDir, _Layer.x)); }
#endif
)",
                            params);
    ASSERT_NE(p, nullptr);
    // The same direction on both layers separates the elements, red against green; (0, -1, 0) then
    // picks another face of element 1, which is blue.
    const struct
    {
        float layer;
        float dir[3];
        int r, g, b;
    } cases[] = {{0, {1, 0, 0}, 255, 0, 0}, {1, {1, 0, 0}, 0, 255, 0}, {1, {0, -1, 0}, 0, 0, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layer);
        std::vector<uint8_t> values(params.m_ValuesSize, 0);
        const float layer[4] = {c.layer, 0, 0, 0};
        // The layer is an ordinary uniform here, written at the offset the program's layout
        // reports into a zeroed block.
        std::memcpy(values.data() + params.FindValue("_Layer")->bufferOffset, layer, sizeof(layer));
        Dev().SetShaders(p, &params, values.data());
        Bind(id, kTexDimCubeArray, params.FindTexture("_Cubes")->samplerUnit);
        Dev().ImmediateBegin(kPrimitiveQuads);
        // Set once for all four corners, so the direction is constant over the quad and a single
        // face is sampled.
        Dev().ImmediateTexCoordAll(c.dir[0], c.dir[1], c.dir[2]);
        Dev().ImmediateVertex(-1, -1, 0);
        Dev().ImmediateVertex(1, -1, 0);
        Dev().ImmediateVertex(1, 1, 0);
        Dev().ImmediateVertex(-1, 1, 0);
        Dev().ImmediateEnd();
        ExpectColor(Pixel(ReadBack(), 32, 32), c.r, c.g, c.b);
    }
    Dev().DeleteTexture(id);
}

// Draws without vertex buffers: the shader has to build positions from constants, or from
// gl_InstanceID where instancing exists.
TEST_F(GLESFeatures, NullGeometryDrawsWhatTheProgramMakesOfNoVertices)
{
    const bool es2 = IsExactGLES2Run();
    GpuProgramParameters params;
    GpuProgram* point = Program(R"(
#ifdef VERTEX
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); gl_PointSize = 16.0; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)",
                                params);
    ASSERT_NE(point, nullptr);
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Must run before SetShaders, as it checks the refusal when there is no program to draw with.
    EXPECT_FALSE(Dev().DrawNullGeometry(kPrimitivePoints, 1, 1)) << "no program set";
    Dev().SetShaders(point, &params, nullptr);
    ASSERT_TRUE(Dev().DrawNullGeometry(kPrimitivePoints, 1, 1));
    std::vector<uint8_t> pixels = ReadBack();
    // The point is 16 pixels wide around the centre, so it covers (32, 32) and stays clear of (4,
    // 4).
    ExpectColor(Pixel(pixels, 32, 32), 255, 0, 0);
    ExpectColor(Pixel(pixels, 4, 4), 0, 0, 0);
    // OpenGL ES has no quad primitive, and with no vertices there is nothing to convert into
    // triangles.
    EXPECT_FALSE(Dev().DrawNullGeometry(kPrimitiveQuads, 4, 1));
    if (es2)
    {
        EXPECT_FALSE(Dev().DrawNullGeometry(kPrimitivePoints, 1, 2)) << "no instancing in ES 2.0";
        return;
    }
    // Instances: a point per instance, placed by its number.
    GpuProgramParameters instParams;
    GpuProgram* inst = Program(R"(#version 300 es
#ifdef VERTEX
void main() { gl_Position = vec4(-0.5 + float(gl_InstanceID), 0.0, 0.0, 1.0); gl_PointSize = 8.0; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)",
                               instParams);
    ASSERT_NE(inst, nullptr);
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    Dev().SetShaders(inst, &instParams, nullptr);
    ASSERT_TRUE(Dev().DrawNullGeometry(kPrimitivePoints, 1, 2));
    pixels = ReadBack();
    // Instance 0 sits at x = -0.5, pixel 16, and instance 1 at 0.5, pixel 48. The 8-pixel points
    // leave the middle black.
    ExpectColor(Pixel(pixels, 16, 32), 0, 255, 0);
    ExpectColor(Pixel(pixels, 48, 32), 0, 255, 0);
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 0);
}

namespace
{
// The feature fixture with ES 3.1 requested for the ES 3 run, which image and buffer writes from
// shaders need. Set in the constructor so that it is in place before SetUp runs.
class GLESFeatures31 : public GLESFeatures
{
protected:
    GLESFeatures31() { m_ES3Level = kGfxLevelES31; }
};

// A triangle over the whole screen whose fragments in the lower-left 4 x 4 pixels mark the image at
// their position and append their pixel number to a buffer.
const char* kRandomWriteProgram = R"(#version 310 es
#ifdef VERTEX
void main()
{
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(rgba8, binding = 0) writeonly uniform highp image2D _Marks;
layout(std430, binding = 1) buffer Hits { uint hits[]; };
layout(binding = 1) uniform atomic_uint _Count;
out vec4 fragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (p.x < 4 && p.y < 4)
    {
        imageStore(_Marks, p, vec4(1.0, 0.5, 0.0, 1.0));
        hits[atomicCounterIncrement(_Count)] = uint(p.y * 4 + p.x);
    }
    fragColor = vec4(0.0, 0.0, 1.0, 1.0);
}
#endif
)";
} // namespace

// Lets a fragment shader write to a texture and a counted buffer, then checks both after the
// targets are cleared.
TEST_F(GLESFeatures31, RandomWriteTargetsTakeWhatADrawWrites)
{
    const std::vector<uint8_t> zeros(4 * 4 * 4, 0);
    const TextureID marks = Dev().CreateTextureID();
    ASSERT_TRUE(Dev().UploadTexture2D(marks, kTexDim2D, zeros.data(), zeros.size(), 4, 4, kTexFormatRGBA32, 1,
                                      kTexColorSpaceLinear));
    const ComputeBufferID hits = Dev().CreateComputeBufferID();
    if (IsExactGLES2Run())
    {
        EXPECT_FALSE(Dev().SetRandomWriteTargetTexture(0, marks));
        EXPECT_FALSE(Dev().SetRandomWriteTargetBuffer(1, hits));
        EXPECT_FALSE(Dev().HasActiveRandomWriteTarget());
        Dev().DeleteTexture(marks);
        // The buffer id was not turned into a buffer in this run, so only the texture is deleted.
        return;
    }
    ASSERT_TRUE(Dev().CreateComputeBuffer(hits, 32, 4, kComputeBufferCounter));
    GpuProgramParameters params;
    GpuProgram* p = Program(kRandomWriteProgram, params);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(Dev().HasActiveRandomWriteTarget());
    // The indices match the shader's bindings: image 0, and 1 for both the buffer and its atomic
    // counter, which are bound together by the one buffer call.
    ASSERT_TRUE(Dev().SetRandomWriteTargetTexture(0, marks));
    ASSERT_TRUE(Dev().SetRandomWriteTargetBuffer(1, hits));
    EXPECT_TRUE(Dev().HasActiveRandomWriteTarget());
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    Dev().SetShaders(p, &params, nullptr);
    // Vertex numbers 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that contains the
    // whole screen. Each pixel is therefore shaded once, and the 4 x 4 corner appends 16 entries.
    ASSERT_TRUE(Dev().DrawNullGeometry(kPrimitiveTriangles, 3, 1));
    Dev().ClearRandomWriteTargets();
    EXPECT_FALSE(Dev().HasActiveRandomWriteTarget());

    // Every one of the 16 fragments appended itself once.
    ASSERT_TRUE(Dev().CopyComputeBufferCount(hits, hits, 124));
    std::vector<uint32_t> words(32, 0);
    ASSERT_TRUE(Dev().GetComputeBufferData(hits, words.data(), 128, 0));
    EXPECT_EQ(words[31], 16u);
    std::vector<uint32_t> seen(words.begin(), words.begin() + 16);
    // Fragments run in no fixed order, so the entries are sorted; together they must be exactly 0
    // to 15.
    std::sort(seen.begin(), seen.end());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(seen[i], i);

    // The image holds the marks: drawn over the screen, its texels show orange.
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    UseTextureProgram(marks);
    FullTexQuad();
    const std::vector<uint8_t> pixels = ReadBack();
    // These pixels lie in the first and the last texel of the 4 x 4 image; the stored 0.5 of green
    // reads back as 128.
    ExpectColor(Pixel(pixels, 4, 4), 255, 128, 0);
    ExpectColor(Pixel(pixels, 60, 60), 255, 128, 0);

    // Targets the device cannot bind are refused: an image unit past its count, a mutable or
    // non-image texture, an unknown buffer.
    EXPECT_FALSE(Dev().SetRandomWriteTargetTexture(Dev().GetApi().GetCaps().maxImageUnits, marks));
    const TextureID rgb = Dev().CreateTextureID();
    ASSERT_TRUE(Dev().UploadTexture2D(rgb, kTexDim2D, zeros.data(), 48, 4, 4, kTexFormatRGB24, 1,
                                      kTexColorSpaceLinear));
    EXPECT_FALSE(Dev().SetRandomWriteTargetTexture(0, rgb)) << "RGB8 is no image format";
    EXPECT_FALSE(Dev().SetRandomWriteTargetBuffer(0, Dev().CreateComputeBufferID()));
    // The refused calls must not leave a target marked as active.
    EXPECT_FALSE(Dev().HasActiveRandomWriteTarget());
    Dev().DeleteTexture(rgb);
    Dev().DeleteTexture(marks);
    Dev().DestroyComputeBuffer(hits);
}

// Blends a known colour over a known background with two advanced equations and compares with the
// formulas. Contexts without the extension only check that the equation does not translate, then
// skip.
TEST_F(GLESFeatures, AdvancedBlendEquationsMultiplyAndScreen)
{
    const bool advanced = Dev().GetApi().GetCaps().hasAdvancedBlend;
    if (!advanced)
    {
        // Without the extension the equation is skipped: the draw blends as the previous state did.
        EXPECT_EQ(Dev().GetApi().GetTranslate().BlendEquation(kBlendOpMultiply), kGLInvalidEnum);
        GTEST_SKIP() << "no advanced blend equations on this context";
    }
    // Support for the advanced equations does not extend to logical operations, which still have
    // no translation.
    EXPECT_EQ(Dev().GetApi().GetTranslate().BlendEquation(kBlendOpLogicalXor), kGLInvalidEnum);
    GpuProgramParameters params;
    GpuProgram* p = Program(R"(#version 300 es
#extension GL_KHR_blend_equation_advanced : require
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(blend_support_multiply) out;
layout(blend_support_screen) out;
uniform vec4 _Color;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)",
                            params);
    ASSERT_NE(p, nullptr);
    struct Case
    {
        BlendOp op;
        int r, g, b; // of source (0.5, 1, 0.25) over destination (0.5, 0.5, 1)
    } const cases[] = {{kBlendOpMultiply, 64, 128, 255 / 4}, {kBlendOpScreen, 191, 255, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.op));
        // Returns to the default state before clearing, so the second case does not start from the
        // first one's equation.
        Dev().SetBlendState(nullptr);
        Dev().Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
        GfxBlendState blend;
        blend.renderTarget[0].blendOp = c.op;
        Dev().SetBlendState(Dev().CreateBlendState(blend));
        std::vector<uint8_t> values(params.m_ValuesSize, 0);
        const float color[4] = {0.5f, 1.0f, 0.25f, 1.0f};
        std::memcpy(values.data() + params.FindValue("_Color")->bufferOffset, color, sizeof(color));
        Dev().SetShaders(p, &params, values.data());
        // Taken after the setup, so only barriers issued by the draw itself are counted.
        const int barriers = GL_CALLS(glBlendBarrierKHR);
        FullTexQuad();
        ExpectColor(Pixel(ReadBack(), 32, 32), c.r, c.g, c.b, 3);
        if (!Dev().GetApi().GetCaps().hasAdvancedBlendCoherent)
        {
            EXPECT_GT(GL_CALLS(glBlendBarrierKHR), barriers) << "non-coherent blending waits per draw";
        }
    }
    // Drops the last blend state so that it does not remain set after the test.
    Dev().SetBlendState(nullptr);
}

// Reads draw counts from a buffer, first without and then with indices. Calls whose arguments
// would run past the buffer are refused, since GL would otherwise read them on its own.
TEST_F(GLESFeatures31, IndirectNullGeometryDrawsTheCountsOfItsArgumentBuffer)
{
    const ComputeBufferID args = Dev().CreateComputeBufferID();
    if (IsExactGLES2Run())
    {
        EXPECT_FALSE(Dev().DrawNullGeometryIndirect(kPrimitivePoints, args, 0));
        EXPECT_FALSE(Dev().DrawIndexedNullGeometryIndirect(kPrimitivePoints, nullptr, args, 0));
        return;
    }
    GpuProgramParameters params;
    GpuProgram* p = Program(R"(#version 310 es
#ifdef VERTEX
void main() { gl_Position = vec4(-0.5 + float(gl_InstanceID), 0.0, 0.0, 1.0); gl_PointSize = 8.0; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)",
                            params);
    ASSERT_NE(p, nullptr);
    // Eight words are 32 bytes, room for two sets of the four-word arguments used by the unindexed
    // draw.
    ASSERT_TRUE(Dev().CreateComputeBuffer(args, 8, 4, kComputeBufferIndirectArgs));
    // At offset 16: one vertex, two instances, first vertex 0.
    const uint32_t words[8] = {0, 0, 0, 0, 1, 2, 0, 0};
    ASSERT_TRUE(Dev().SetComputeBufferData(args, words, sizeof(words), 0));
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    Dev().SetShaders(p, &params, nullptr);
    // The arguments take 16 bytes, so offset 20 would need 36; offset 2 fails because it is not a
    // multiple of 4.
    EXPECT_FALSE(Dev().DrawNullGeometryIndirect(kPrimitivePoints, args, 20))
        << "16 bytes past offset 20 of 32";
    EXPECT_FALSE(Dev().DrawNullGeometryIndirect(kPrimitivePoints, args, 2)) << "unaligned";
    ASSERT_TRUE(Dev().DrawNullGeometryIndirect(kPrimitivePoints, args, 16));
    std::vector<uint8_t> pixels = ReadBack();
    ExpectColor(Pixel(pixels, 16, 32), 0, 255, 0);
    ExpectColor(Pixel(pixels, 48, 32), 0, 255, 0);
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 0);
    // Zero instances at offset 0 draw nothing.
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // A count of zero is still a valid draw: the call succeeds and the screen stays black.
    ASSERT_TRUE(Dev().DrawNullGeometryIndirect(kPrimitivePoints, args, 0));
    ExpectColor(Pixel(ReadBack(), 16, 32), 0, 0, 0);

    const ComputeBufferID plain = Dev().CreateComputeBufferID();
    ASSERT_TRUE(Dev().CreateComputeBuffer(plain, 8, 4, 0));
    EXPECT_FALSE(Dev().DrawNullGeometryIndirect(kPrimitivePoints, plain, 0)) << "not an argument buffer";

    // Indexed: index 2 then 0 from the third index on, one instance; the vertex number picks the place.
    GpuProgramParameters byVertexParams;
    GpuProgram* byVertex = Program(R"(#version 310 es
#ifdef VERTEX
void main() { gl_Position = vec4(-0.5 + 0.5 * float(gl_VertexID), 0.0, 0.0, 1.0); gl_PointSize = 8.0; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)",
                                   byVertexParams);
    ASSERT_NE(byVertex, nullptr);
    const uint16_t indices[4] = {1, 1, 2, 0};
    GfxBuffer* ib = Dev().CreateIndexBuffer();
    ASSERT_TRUE(
        Dev().UpdateBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(indices), indices));
    // Two indices, one instance, first index 2, and no vertex offset. The draw reads indices[2] =
    // 2 and indices[3] = 0, which the shader places at pixels 48 and 16.
    const uint32_t indexed[8] = {2, 1, 2, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Dev().SetComputeBufferData(args, indexed, sizeof(indexed), 0));
    Dev().SetShaders(byVertex, &byVertexParams, nullptr);
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The indexed form has five words, so only offsets up to 12 fit in this buffer.
    EXPECT_FALSE(Dev().DrawIndexedNullGeometryIndirect(kPrimitivePoints, ib, args, 16))
        << "20 bytes past 16 of 32";
    // An index buffer is required here, and as before the argument buffer must have been created
    // for that use.
    EXPECT_FALSE(Dev().DrawIndexedNullGeometryIndirect(kPrimitivePoints, nullptr, args, 0));
    EXPECT_FALSE(Dev().DrawIndexedNullGeometryIndirect(kPrimitivePoints, ib, plain, 0));
    ASSERT_TRUE(Dev().DrawIndexedNullGeometryIndirect(kPrimitivePoints, ib, args, 0));
    pixels = ReadBack();
    ExpectColor(Pixel(pixels, 16, 32), 255, 0, 0);
    ExpectColor(Pixel(pixels, 48, 32), 255, 0, 0);
    // Vertex 1 would appear here. It is named only by the first two indices, so black shows that
    // the start index was respected.
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 0);
    Dev().DeleteBuffer(ib);
    Dev().DestroyComputeBuffer(plain);
    Dev().DestroyComputeBuffer(args);
}

// The offset passed to the draw is in bytes into an index buffer of 16-bit values, so the checks
// cover its alignment and its end as well as what is drawn.
TEST_F(GLESFeatures, IndexedNullGeometryDrawsTheVerticesItsIndicesName)
{
    const bool es2 = IsExactGLES2Run();
    // Vertex v is a point at x = -0.5 + 0.5 v (pixels 16, 32, 48), instance i moves it up by half the screen.
    GpuProgramParameters params;
    // The ES 2.0 source only has to compile, because that run makes no successful draw and tests
    // refusals alone.
    GpuProgram* p = Program(es2 ? R"(
#ifdef VERTEX
attribute float _glesVertex;
void main() { gl_Position = vec4(0.0); }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0); }
#endif
)"
                                : R"(#version 300 es
#ifdef VERTEX
void main()
{
    gl_Position = vec4(-0.5 + 0.5 * float(gl_VertexID), -0.5 + float(gl_InstanceID), 0.0, 1.0);
    gl_PointSize = 8.0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)",
                            params);
    ASSERT_NE(p, nullptr);
    const uint16_t indices[4] = {1, 2, 0, 2};
    GfxBuffer* ib = Dev().CreateIndexBuffer();
    ASSERT_TRUE(
        Dev().UpdateBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(indices), indices));
    Dev().SetShaders(p, &params, nullptr);
    // Three indices from byte 4 need 4 + 6 = 10 bytes of 8. Byte 1 in the next call falls inside
    // an index.
    EXPECT_FALSE(Dev().DrawIndexedNullGeometry(kPrimitivePoints, ib, 3, 1, 4)) << "6 bytes past byte 4 of 8";
    EXPECT_FALSE(Dev().DrawIndexedNullGeometry(kPrimitivePoints, ib, 1, 1, 1)) << "unaligned";
    EXPECT_FALSE(Dev().DrawIndexedNullGeometry(kPrimitivePoints, nullptr, 1, 1, 0));
    if (es2)
    {
        EXPECT_FALSE(Dev().DrawIndexedNullGeometry(kPrimitivePoints, ib, 2, 2, 4))
            << "no instancing in ES 2.0";
        Dev().DeleteBuffer(ib);
        return;
    }
    // Indices 0 and 2 from byte 4, two instances: four points, none at vertex 1's place.
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Byte 4 is the third index, so vertices 0 and 2 are drawn, each for two instances.
    ASSERT_TRUE(Dev().DrawIndexedNullGeometry(kPrimitivePoints, ib, 2, 2, 4));
    const std::vector<uint8_t> pixels = ReadBack();
    // Instance 0 lies at y = -0.5, row 16, and instance 1 at 0.5, row 48. Column 32 belongs to
    // vertex 1 and stays black.
    for (int y : {16, 48})
    {
        ExpectColor(Pixel(pixels, 16, y), 0, 255, 0);
        ExpectColor(Pixel(pixels, 48, y), 0, 255, 0);
        ExpectColor(Pixel(pixels, 32, y), 0, 0, 0);
    }
    Dev().DeleteBuffer(ib);
}

// Checks the handles given to code that talks to GL directly: a texture name can go out and come
// back under another id, and objects without a GL name give null.
TEST_F(GLESFeatures, NativePointersNameTheObjectsBehindEngineHandles)
{
    // A texture's native name adopted under a second id samples the same texels.
    const uint8_t green[4] = {0, 255, 0, 255};
    const TextureID tex = Dev().CreateTextureID(), adopted = Dev().CreateTextureID();
    ASSERT_TRUE(
        Dev().UploadTexture2D(tex, kTexDim2D, green, 4, 1, 1, kTexFormatRGBA32, 1, kTexColorSpaceLinear));
    void* native = Dev().GetNativeTexturePointer(tex);
    ASSERT_NE(native, nullptr);
    // The pointer is the GL texture name widened to pointer size, not an address, so it is
    // converted back to a GLuint and must not be dereferenced.
    Dev().RegisterNativeTexture(adopted, GLuint(reinterpret_cast<uintptr_t>(native)), kTexDim2D);
    EXPECT_EQ(Dev().GetNativeTexturePointer(adopted), native);
    UseTextureProgram(adopted);
    FullTexQuad();
    ExpectColor(Pixel(ReadBack(), 32, 32), 0, 255, 0);
    // Only the second id is given up here; tex still stands for the texture and is deleted at the
    // end.
    Dev().UnregisterNativeTexture(adopted);

    // Unknown handles give null; live ones give distinct names.
    EXPECT_EQ(Dev().GetNativeTexturePointer(Dev().CreateTextureID()), nullptr);
    EXPECT_EQ(Dev().GetNativeVertexBufferPointer(nullptr), nullptr);
    EXPECT_EQ(Dev().GetNativeComputeBufferPointer(Dev().CreateComputeBufferID()), nullptr);
    // The back buffer surface and the device itself also have no native pointer to hand out,
    // although both exist.
    EXPECT_EQ(Dev().GetNativeRenderSurfacePointer(Dev().GetBackBufferColorSurface()), nullptr);
    EXPECT_EQ(Dev().GetNativeGfxDevice(), nullptr);
    GfxBuffer* vb = Dev().CreateVertexBuffer();
    GfxBuffer* ib = Dev().CreateIndexBuffer();
    const uint16_t words[4] = {};
    // The buffers are filled before their pointers are asked for; as the label test shows, an
    // empty one has no GL name yet.
    ASSERT_TRUE(
        Dev().UpdateBuffer(vb, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(words), words));
    ASSERT_TRUE(
        Dev().UpdateBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(words), words));
    RenderSurfaceBase* rs =
        Dev().CreateRenderColorSurface(Dev().CreateTextureID(), 4, 4, 1, kTexDim2D, kRTFormatARGB32);
    ASSERT_NE(rs, nullptr);
    void* const names[3] = {Dev().GetNativeVertexBufferPointer(vb), Dev().GetNativeIndexBufferPointer(ib),
                            Dev().GetNativeRenderSurfacePointer(rs)};
    for (void* n : names)
        EXPECT_NE(n, nullptr);
    // Only the two buffers are compared. GL numbers buffers apart from textures and renderbuffers,
    // so the surface may have the same number as one of them.
    EXPECT_NE(names[0], names[1]);
    Dev().DestroyRenderSurface(rs);
    Dev().DeleteBuffer(vb);
    Dev().DeleteBuffer(ib);
    Dev().DeleteTexture(tex);
}
