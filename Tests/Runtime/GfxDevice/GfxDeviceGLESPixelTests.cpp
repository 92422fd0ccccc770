// What the OpenGL ES device draws, read back from llvmpipe.
#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"
#include "Tests/Runtime/GfxDevice/GoldenImage.h"

namespace
{
// Shared start state for the pixel tests. SetUp leaves the device with a plain colour program,
// identity view and projection, no culling, no depth effect, no blending and no stencil, so a
// drawn quad shows its own colour. Tests then change just the state they are about and compare
// pixels read back from the target.
class GLESPixels : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone. Without this
        // check the code below would go on to use a device that may not have been set up.
        ASSERT_FALSE(HasFatalFailure());
        GpuProgramDesc desc;
        desc.source = kColorProgramSource;
        m_Program = Dev().CreateGpuProgram(desc, m_Params);
        // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
        // TearDown checks m_Program for null.
        ASSERT_NE(m_Program, nullptr);
        Dev().SetViewMatrix(Matrix4x4f::identity);
        Dev().SetProjectionMatrix(Matrix4x4f::identity);
        Dev().BeginFrame();
        Dev().SetShaders(m_Program, &m_Params, nullptr);
        // Depth always passes and is not written, so later draws cover earlier ones whatever their
        // z. Tests that care about depth install their own state.
        GfxDepthState noDepth;
        noDepth.depthWrite = 0;
        noDepth.depthFunc = kFuncAlways;
        Dev().SetDepthState(Dev().CreateDepthState(noDepth));
        // Quad emits its corners counter-clockwise with y up, which this device treats as a back
        // face. With kCullBack in force here, every Quad and FullQuad would vanish.
        GfxRasterState noCull;
        noCull.cullMode = kCullOff;
        Dev().SetRasterState(Dev().CreateRasterState(noCull));
        Dev().SetBlendState(nullptr);
        Dev().SetStencilState(nullptr, 0);
    }
    void TearDown() override
    {
        if (m_Program)
            Dev().DestroyGpuProgram(m_Program);
        GLESDeviceTest::TearDown();
    }

    // A quad over the pixels [x0, x1) x [y0, y1) at depth z (clip space -1..1).
    void Quad(float x0, float y0, float x1, float y1, float z, const float color[4])
    {
        // Maps a pixel edge to clip space: on the 64-pixel target 0 gives -1, 32 gives 0 and 64
        // gives 1. The parameter is a float, so the division keeps its fraction.
        auto cx = [](float p) { return p / kSize * 2.0f - 1.0f; };
        Dev().ImmediateBegin(kPrimitiveQuads);
        // The colour is current state that applies to the vertices after it, so one call before
        // the four corners colours the whole quad.
        Dev().ImmediateColor(color[0], color[1], color[2], color[3]);
        Dev().ImmediateVertex(cx(x0), cx(y0), z);
        Dev().ImmediateVertex(cx(x1), cx(y0), z);
        Dev().ImmediateVertex(cx(x1), cx(y1), z);
        Dev().ImmediateVertex(cx(x0), cx(y1), z);
        Dev().ImmediateEnd();
    }
    void FullQuad(float z, const float color[4]) { Quad(0, 0, kSize, kSize, z, color); }

    // Compares four RGBA bytes, each within the tolerance, so that rounding to 8 bits does not
    // fail a test. The pointer must stay valid for the call; a temporary ReadBack() result in the
    // same expression lives long enough.
    static void ExpectPixel(const uint8_t* p, int r, int g, int b, int a, int tolerance = 2)
    {
        EXPECT_NEAR(p[0], r, tolerance);
        EXPECT_NEAR(p[1], g, tolerance);
        EXPECT_NEAR(p[2], b, tolerance);
        EXPECT_NEAR(p[3], a, tolerance);
    }

    GpuProgram* m_Program = nullptr;
    // Filled by CreateGpuProgram and passed to SetShaders by address. As a member it stays alive
    // through the test body, which a local of SetUp would not.
    GpuProgramParameters m_Params;
};

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
} // namespace

// The clear runs under a red-only mask yet must still write blue and alpha. The draw after it then
// shows whether the clear put the mask back.
TEST_F(GLESPixels, ClearWritesEveryChannelWhateverTheColorMaskAndKeepsTheMask)
{
    GfxBlendState redOnly;
    redOnly.renderTarget[0].renderTargetWriteMask = kColorWriteR;
    Dev().SetBlendState(Dev().CreateBlendState(redOnly));
    Dev().Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    ExpectPixel(Pixel(ReadBack(), 5, 5), 0, 0, 255, 255);
    // The pass's mask is still in force for the draw after the clear.
    const float white[4] = {1, 1, 1, 1};
    // White through the red-only mask adds red to the blue already there, giving (255, 0, 255,
    // 255). If the clear had left all channels writable, green would read 255 as well.
    FullQuad(0, white);
    ExpectPixel(Pixel(ReadBack(), 5, 5), 255, 0, 255, 255);
}

// White is drawn over transparent black under each mask, so a channel reads 255 exactly where its
// bit lets it through and 0 elsewhere.
TEST_F(GLESPixels, ColorMaskBitsAreRedGreenBlueAlphaFromBitZero)
{
    // "colMask" and the blend state share one order: bit 0 red, 1 green, 2 blue, 3 alpha.
    struct Case
    {
        uint8_t mask;
        int r, g, b, a;
    };
    const Case cases[] = {{kColorWriteR, 255, 0, 0, 0},
                          {kColorWriteG, 0, 255, 0, 0},
                          {kColorWriteB, 0, 0, 255, 0},
                          {kColorWriteA, 0, 0, 0, 255},
                          {kColorWriteR | kColorWriteA, 255, 0, 0, 255},
                          {0, 0, 0, 0, 0},
                          {kColorWriteAll, 255, 255, 255, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mask));
        // Drops the mask of the previous case before clearing, so these results do not depend on
        // how Clear treats a mask, which the test above covers.
        Dev().SetBlendState(nullptr);
        // Alpha is cleared to 0 too. With an opaque clear, the cases without kColorWriteA would
        // read 255 in alpha and could not show that it was masked.
        Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        GfxBlendState s;
        s.renderTarget[0].renderTargetWriteMask = c.mask;
        Dev().SetBlendState(Dev().CreateBlendState(s));
        const float white[4] = {1, 1, 1, 1};
        FullQuad(0, white);
        ExpectPixel(Pixel(ReadBack(), 10, 10), c.r, c.g, c.b, c.a);
    }
}

TEST_F(GLESPixels, BlendFactorPairs)
{
    // Destination (0.25, 0.5, 0.75, 0.5), source (1, 0.5, 0, 0.5); results worked out by hand.
    struct Case
    {
        BlendMode src, dst;
        BlendOp op;
        float r, g, b;
    };
    // For source alpha blending, red is 1 x 0.5 + 0.25 x 0.5 = 0.625. Results are clamped to 0..1:
    // adding One and One gives 1.25 in red, expected as 1. Sub is source minus destination, RevSub
    // the reverse, so red is 0.75 in one and 0 in the other. Min and Max ignore the factors. The
    // destination alpha row expects the same as the source alpha row because both alphas are 0.5.
    const Case cases[] = {
        {kBlendOne, kBlendZero, kBlendOpAdd, 1.0f, 0.5f, 0.0f},
        {kBlendZero, kBlendOne, kBlendOpAdd, 0.25f, 0.5f, 0.75f},
        {kBlendOne, kBlendOne, kBlendOpAdd, 1.0f, 1.0f, 0.75f},
        {kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpAdd, 0.625f, 0.5f, 0.375f},
        {kBlendDstColor, kBlendZero, kBlendOpAdd, 0.25f, 0.25f, 0.0f},
        {kBlendOneMinusDstColor, kBlendZero, kBlendOpAdd, 0.75f, 0.25f, 0.0f},
        {kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendOpAdd, 0.625f, 0.5f, 0.375f},
        {kBlendSrcColor, kBlendOneMinusSrcColor, kBlendOpAdd, 1.0f, 0.5f, 0.75f},
        {kBlendOne, kBlendOne, kBlendOpRevSub, 0.0f, 0.0f, 0.75f},
        {kBlendOne, kBlendOne, kBlendOpSub, 0.75f, 0.0f, 0.0f},
        {kBlendOne, kBlendOne, kBlendOpMin, 0.25f, 0.5f, 0.0f},
        {kBlendOne, kBlendOne, kBlendOpMax, 1.0f, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << int(c.src) << "," << int(c.dst) << "," << int(c.op));
        Dev().SetBlendState(nullptr);
        Dev().Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f), 1.0f, 0);
        GfxBlendState s;
        s.renderTarget[0].srcBlend = c.src;
        s.renderTarget[0].dstBlend = c.dst;
        // Alpha gets a fixed factor pair in all cases; the table holds no alpha result and the
        // checks below read just red, green and blue.
        s.renderTarget[0].srcBlendAlpha = kBlendOne;
        s.renderTarget[0].dstBlendAlpha = kBlendZero;
        s.renderTarget[0].blendOp = c.op;
        Dev().SetBlendState(Dev().CreateBlendState(s));
        const float src[4] = {1.0f, 0.5f, 0.0f, 0.5f};
        FullQuad(0, src);
        // The image is kept in a named vector because p is used over several statements. Calling
        // Pixel on a temporary here would leave p dangling after this line.
        const std::vector<uint8_t> pixels = ReadBack();
        const uint8_t* p = Pixel(pixels, 20, 20);
        // Both the stored destination and the result are rounded to whole levels, hence a slightly
        // wider tolerance. An expected 0.625 is 159.4, so bytes from 157 to 162 pass.
        EXPECT_NEAR(p[0], c.r * 255, 3);
        EXPECT_NEAR(p[1], c.g * 255, 3);
        EXPECT_NEAR(p[2], c.b * 255, 3);
    }
}

// With the default depth range, clip z maps to (z + 1) / 2, so the three red quads arrive at 0.25,
// 0.5 and 0.75 against a stored 0.5. The function compares the incoming depth with the stored one:
// Less passes for 0.25 only. kFuncDisabled is expected to let all three through, like kFuncAlways.
TEST_F(GLESPixels, DepthFunctions)
{
    // The buffer holds depth 0.5 (z = 0); a red quad is drawn at z = -0.5 (nearer), 0 (equal), 0.5 (further).
    struct Case
    {
        CompareFunction func;
        bool nearer, equal, further;
    };
    const Case cases[] = {
        {kFuncNever, false, false, false},  {kFuncLess, true, false, false},
        {kFuncEqual, false, true, false},   {kFuncLEqual, true, true, false},
        {kFuncGreater, false, false, true}, {kFuncNotEqual, true, false, true},
        {kFuncGEqual, false, true, true},   {kFuncAlways, true, true, true},
        {kFuncDisabled, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.func));
        const float z[3] = {-0.5f, 0.0f, 0.5f};
        const bool expected[3] = {c.nearer, c.equal, c.further};
        for (int i = 0; i < 3; ++i)
        {
            Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            // kFuncAlways with writing on puts 0.5 into the buffer whatever the clear left there.
            // It has to be a draw under its own state, because the state tested below does not
            // write depth.
            GfxDepthState fill;
            fill.depthWrite = 1;
            fill.depthFunc = kFuncAlways;
            Dev().SetDepthState(Dev().CreateDepthState(fill));
            FullQuad(0.0f, kBlue);
            GfxDepthState test;
            test.depthWrite = 0;
            test.depthFunc = c.func;
            Dev().SetDepthState(Dev().CreateDepthState(test));
            FullQuad(z[i], kRed);
            const std::vector<uint8_t> pixels = ReadBack();
            const uint8_t* p = Pixel(pixels, 30, 30);
            // The blue fill has no red, so a bright red channel means the second quad passed the
            // depth test, and a dark one that it was rejected.
            EXPECT_EQ(p[0] > 128, expected[i]) << "z " << z[i];
        }
    }
}

// The stencil value is not read directly. The first pass applies the operation, the second draws
// red only where the buffer equals the expected value, so red at the sample pixel proves the
// result.
TEST_F(GLESPixels, StencilOperations)
{
    // Reference 3 on a buffer cleared to 5; a second pass tests Equal against the value left behind.
    struct Case
    {
        StencilOp pass;
        int expected;
    };
    // Starting from 5 in an 8-bit buffer, Invert gives 255 - 5 = 250, and Replace stores the
    // reference 3. The saturating and wrapping variants agree here because 5 is away from both
    // ends of the range.
    const Case cases[] = {{kStencilOpKeep, 5},     {kStencilOpZero, 0},    {kStencilOpReplace, 3},
                          {kStencilOpIncrSat, 6},  {kStencilOpDecrSat, 4}, {kStencilOpInvert, 250},
                          {kStencilOpIncrWrap, 6}, {kStencilOpDecrWrap, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.pass));
        Dev().SetStencilState(nullptr, 0);
        Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 5);
        GfxStencilState write;
        write.stencilEnable = 1;
        // Front and back get the same settings, so the result does not depend on which way the
        // quad faces. The function always passes, and so does the depth test from SetUp, so it is
        // the pass operation that runs.
        write.stencilFuncFront = write.stencilFuncBack = kFuncAlways;
        write.stencilPassOpFront = write.stencilPassOpBack = c.pass;
        Dev().SetStencilState(Dev().CreateStencilState(write), 3);
        FullQuad(0, kBlue);
        GfxStencilState test;
        test.stencilEnable = 1;
        test.stencilFuncFront = test.stencilFuncBack = kFuncEqual;
        // Here the expected value is the reference, replacing the 3 of the first pass.
        Dev().SetStencilState(Dev().CreateStencilState(test), c.expected);
        FullQuad(0, kRed);
        const std::vector<uint8_t> pixels = ReadBack();
        const uint8_t* p = Pixel(pixels, 30, 30);
        EXPECT_GT(p[0], 128) << "stencil does not hold " << c.expected;
    }
}

TEST_F(GLESPixels, CullingWithClockwiseFrontFaces)
{
    // Front faces are clockwise on screen; a mirrored transform (negative scale) flips that.
    struct Case
    {
        CullMode cull;
        bool clockwise;
        bool mirrored;
        bool drawn;
    };
    const Case cases[] = {
        {kCullOff, true, false, true},    {kCullOff, false, false, true},   {kCullBack, true, false, true},
        {kCullBack, false, false, false}, {kCullFront, true, false, false}, {kCullFront, false, false, true},
        {kCullBack, true, true, false},   {kCullBack, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.cull << " cw " << c.clockwise << " mirrored " << c.mirrored);
        Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GfxRasterState r;
        r.cullMode = c.cull;
        Dev().SetRasterState(Dev().CreateRasterState(r));
        // The matrix stays identity even in the mirrored cases, so the vertices do not move. Only
        // the transform type tells the device to swap which winding counts as front: a clockwise
        // triangle under kCullBack is drawn normally and removed when mirrored.
        Dev().SetWorldMatrixAndType(Matrix4x4f::identity,
                                    c.mirrored ? kTransformTypeOddNegativeScale : kTransformTypeNoScale);
        Dev().ImmediateBegin(kPrimitiveTriangles);
        Dev().ImmediateColor(0, 1, 0, 1);
        // Both windings share this corner and cover the same lower left half of the target, so
        // pixel (10, 10) lies inside the triangle either way.
        Dev().ImmediateVertex(-1, -1, 0);
        if (c.clockwise)
        {
            Dev().ImmediateVertex(-1, 1, 0);
            Dev().ImmediateVertex(1, -1, 0);
        }
        else
        {
            Dev().ImmediateVertex(1, -1, 0);
            Dev().ImmediateVertex(-1, 1, 0);
        }
        Dev().ImmediateEnd();
        EXPECT_EQ(Pixel(ReadBack(), 10, 10)[1] > 128, c.drawn);
    }
}

TEST_F(GLESPixels, ImmediateModeAcrossChunksLosesNoPrimitiveGolden)
{
    // More than two chunks of every primitive: a primitive split between two chunks would leave a hole
    // (or, for strips, a wrong winding that culling removes).
    GfxRasterState cullBack;
    // Culling is on so that a winding error shows up as a hole. The filled shapes below must
    // therefore all be clockwise, the opposite order to the fixture's Quad.
    cullBack.cullMode = kCullBack;
    Dev().SetRasterState(Dev().CreateRasterState(cullBack));
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    auto cx = [](float p) { return p / kSize * 2.0f - 1.0f; };
    const int cells = 40; // per row band: 40 x 16 small shapes

    // Band 0 (rows 0-15): triangles, each pixel cell two clockwise triangles.
    Dev().ImmediateBegin(kPrimitiveTriangles);
    Dev().ImmediateColor(1, 0, 0, 1);
    int count = 0;
    for (int rep = 0; rep < 24; ++rep)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < kSize; ++x, ++count)
            {
                (void)cells;
                Dev().ImmediateVertex(cx(x), cx(y), 0);
                Dev().ImmediateVertex(cx(x), cx(y + 1), 0);
                Dev().ImmediateVertex(cx(x + 1), cx(y), 0);
                Dev().ImmediateVertex(cx(x + 1), cx(y), 0);
                Dev().ImmediateVertex(cx(x), cx(y + 1), 0);
                Dev().ImmediateVertex(cx(x + 1), cx(y + 1), 0);
            }
    Dev().ImmediateEnd();
    // Band 1 (rows 16-31): quads, one per pixel.
    Dev().ImmediateBegin(kPrimitiveQuads);
    Dev().ImmediateColor(0, 1, 0, 1);
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            Dev().ImmediateVertex(cx(x), cx(y), 0);
            Dev().ImmediateVertex(cx(x), cx(y + 1), 0);
            Dev().ImmediateVertex(cx(x + 1), cx(y + 1), 0);
            Dev().ImmediateVertex(cx(x + 1), cx(y), 0);
        }
    Dev().ImmediateEnd();
    // Band 2 (rows 32-47): one long triangle strip zig-zagging along each row.
    for (int y = 32; y < 48; ++y)
    {
        Dev().ImmediateBegin(kPrimitiveTriangleStrip);
        Dev().ImmediateColor(0, 0, 1, 1);
        // One row is 12 x 65 x 2 = 1,560 vertices, just over twice the strip threshold of 766;
        // with 11 repeats it would fall short. The jump from x = 64 back to 0 between repeats
        // makes two wide triangles of the opposite winding, which culling removes.
        for (int rep = 0; rep < 12; ++rep)
            for (int x = 0; x <= kSize; ++x)
            {
                // Sub-pixel steps so that the strip has many more vertices than one chunk holds.
                const float fx = float(x);
                Dev().ImmediateVertex(cx(fx), cx(float(y)), 0);
                Dev().ImmediateVertex(cx(fx), cx(float(y + 1)), 0);
            }
        Dev().ImmediateEnd();
    }
    // Band 3 (rows 48-63): lines, one per pixel row pair, and a line strip.
    Dev().ImmediateBegin(kPrimitiveLines);
    Dev().ImmediateColor(1, 1, 0, 1);
    for (int rep = 0; rep < 30; ++rep)
        for (int y = 48; y < 56; ++y)
        {
            // The half pixel puts the line through the centres of its row, where it lights that
            // row rather than lying on the edge between two.
            Dev().ImmediateVertex(cx(0), cx(y + 0.5f), 0);
            Dev().ImmediateVertex(cx(kSize), cx(y + 0.5f), 0);
        }
    Dev().ImmediateEnd();
    Dev().ImmediateBegin(kPrimitiveLineStrip);
    Dev().ImmediateColor(0, 1, 1, 1);
    for (int i = 0; i < 2000; ++i)
    {
        const float y = 56.5f + float(i % 8);
        // Each step climbs one pixel at one side, and the next step starts at the same height on
        // the other side: (0, 56.5), (0, 57.5), then (64, 57.5). The 2,000 steps give 4,000
        // vertices, so the strip is flushed several times and must join up again each time.
        Dev().ImmediateVertex(cx(i % 2 ? kSize : 0), cx(y), 0);
        Dev().ImmediateVertex(cx(i % 2 ? kSize : 0), cx(y + 1), 0);
    }
    Dev().ImmediateEnd();

    const std::vector<uint8_t> pixels = ReadBack();
    // Every cell of the filled bands is covered.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* p = Pixel(pixels, x, y);
            // Each filled band uses one full primary colour, so a covered pixel sums to about 255
            // and a hole to 0. The assertion is fatal so that the first hole ends the test instead
            // of reporting thousands. The line bands have no such check and rely on the golden
            // image.
            ASSERT_GT(int(p[0]) + p[1] + p[2], 200) << "hole at " << x << "," << y;
        }
    EXPECT_TRUE(MatchesGolden("ImmediateChunks", pixels, kSize, kSize, 8));
}

// Pins the vertex counts at which immediate mode may flush. A list can be cut only after a whole
// primitive: 765 = 3 x 255, 764 = 4 x 191, 766 = 2 x 383. Triangle strips use an even count, since
// winding alternates with each vertex and an odd cut would reverse it. Points and line strips can
// be cut at any count.
TEST_F(GLESPixels, ImmediateFlushPointsAreWholePrimitives)
{
    struct Case
    {
        GfxPrimitiveType type;
        uint32_t threshold;
    };
    const Case cases[] = {{kPrimitiveTriangles, 765}, {kPrimitiveQuads, 764},
                          {kPrimitiveLines, 766},     {kPrimitiveTriangleStrip, 766},
                          {kPrimitiveLineStrip, 767}, {kPrimitivePoints, 767}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(DrawImmediate::FlushThreshold(c.type), c.threshold) << c.type;
        // The threshold must be strictly below the chunk size, so kChunkVertices has to be at
        // least 768 for the 767 cases to hold.
        EXPECT_LT(c.threshold, DrawImmediate::kChunkVertices);
    }
}

TEST_F(GLESPixels, DynamicBatchingDrawsTheSamePixelsAsSeparateDraws)
{
    // Four small coloured quads with their own world matrices, drawn once one by one and once batched.
    struct V
    {
        float pos[3];
        float color[4];
    };
    VertexDeclaration decl;
    decl.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    decl.channels[kShaderChannelColor] = {0, 12, kVertexFormatFloat, 4};
    ChannelAssigns channels;
    channels.Assign(kShaderChannelVertex);
    channels.Assign(kShaderChannelColor);
    // Red falls and blue rises from left to right, so a misplaced or badly read vertex changes
    // those channels. Green is 0.5 throughout and serves to count covered pixels.
    const V quad[4] = {{{-0.2f, -0.2f, 0}, {1, 0.5f, 0, 1}},
                       {{-0.2f, 0.2f, 0}, {1, 0.5f, 0, 1}},
                       {{0.2f, 0.2f, 0}, {0, 0.5f, 1, 1}},
                       {{0.2f, -0.2f, 0}, {0, 0.5f, 1, 1}}};
    const uint16_t quadIndices[4] = {0, 1, 2, 3};
    const Vector3f offsets[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.6f, 0}};

    GfxBuffer* vb = Dev().CreateVertexBuffer();
    GfxBuffer* ib = Dev().CreateIndexBuffer();
    // The same quads as two triangles each, for DrawBuffers. The batched path is given the four
    // quad indices instead.
    const uint16_t triIndices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(Dev().UpdateBuffer(vb, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(quad), quad));
    ASSERT_TRUE(Dev().UpdateBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(triIndices),
                                   triIndices));
    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    for (const Vector3f& o : offsets)
    {
        Matrix4x4f m;
        m.SetTranslate(o);
        // The last offset stays behind as the device's world matrix when batching starts. If it
        // were applied to the batch as well, the quads would shift and the comparison would fail.
        Dev().SetWorldMatrix(m);
        VertexStreamSource stream{vb, sizeof(V)};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        Dev().DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
    }
    const std::vector<uint8_t> separate = ReadBack();

    Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    Dev().BeginFrameStats();
    // Four meshes with 4 vertices and 4 indices each come to 16 of both.
    ASSERT_TRUE(Dev().BeginDynamicBatching(channels, sizeof(V), 16, decl, 16, 16, kPrimitiveQuads));
    for (const Vector3f& o : offsets)
    {
        Matrix4x4f m;
        m.SetTranslate(o);
        Dev().DynamicBatchMesh(m, reinterpret_cast<const uint8_t*>(quad), 0, 4, quadIndices, 4,
                               kTransformTypeNoScale);
    }
    // The batch must be ended before the read back, so that its draw is in the image and in the
    // frame statistics that are closed afterwards.
    Dev().EndDynamicBatching(kTransformTypeNoScale);
    const std::vector<uint8_t> batched = ReadBack();
    Dev().EndFrameStats();
    EXPECT_EQ(Dev().GetFrameStats().GetDraw().dynamicBatches, 1u);
    EXPECT_EQ(Dev().GetFrameStats().GetDraw().dynamicBatchedMeshes, 4u);
    // Primitives are counted as triangles: four quads of two triangles give 8, although the batch
    // was fed quads.
    EXPECT_EQ(Dev().GetFrameStats().GetDraw().dynamicBatchedPrimitives, 8u);
    EXPECT_EQ(Dev().GetFrameStats().GetDraw().drawCalls, 1u);
    int differing = 0, covered = 0;
    for (size_t i = 0; i < separate.size(); i += 4)
    {
        differing += std::abs(int(separate[i]) - int(batched[i])) > 2 ||
                     std::abs(int(separate[i + 2]) - int(batched[i + 2])) > 2;
        // Green of a drawn pixel is about 127, so above 100 means covered. Each quad is 0.4 wide
        // in clip space, or 12.8 pixels, about 164 pixels in area and 655 for all four. The limit
        // of 400 keeps two black images from passing as equal.
        covered += separate[i + 1] > 100;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(covered, 4 * 100); // the quads were drawn at all
    Dev().DeleteBuffer(vb);
    Dev().DeleteBuffer(ib);
}

TEST_F(GLESPixels, RenderTextureIsDrawnIntoAndSampledBack)
{
    // This id ties the two halves of the test together: the colour surface is created under it,
    // and the texture parameter later samples through it. The depth surface is never sampled and
    // gets a default TextureID.
    const TextureID id = Dev().CreateTextureID();
    RenderSurfaceBase* color = Dev().CreateRenderColorSurface(id, 16, 16, 1, kTexDim2D, kRTFormatARGB32);
    RenderSurfaceBase* depth =
        Dev().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormat24);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    Dev().SetRenderTargets(setup);
    Dev().Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Quad works in clip space, so 0 to 32 of 64 becomes -1 to 0, the left half of any target:
    // columns 0 to 7 of this one. Column 12 below must keep the green clear and column 2 must be
    // red.
    Quad(0, 0, 32, 64, 0, kRed); // the left half of the 16 x 16 target (coordinates are of 64 x 64)
    uint8_t texel[4] = {};
    ASSERT_TRUE(Dev().CaptureScreenshot(12, 8, 1, 1, texel));
    ExpectPixel(texel, 0, 255, 0, 255);
    ASSERT_TRUE(Dev().CaptureScreenshot(2, 8, 1, 1, texel));
    ExpectPixel(texel, 255, 0, 0, 255);

    // Back to the screen, drawing the render texture over it.
    GfxRenderTargetSetup screen;
    Dev().SetRenderTargets(screen);
    Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    GpuProgramDesc desc;
    desc.source = kTextureProgramSource;
    GpuProgramParameters params;
    GpuProgram* textured = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(textured, nullptr);
    std::vector<uint8_t> values(params.m_ValuesSize, 0);
    const float white[4] = {1, 1, 1, 1};
    // The value block starts as zeros, and the tint is written at the offset the program reported
    // for it. This has to precede SetShaders, which receives the block.
    std::memcpy(values.data() + params.FindValue("_Tint")->bufferOffset, white, sizeof(white));
    Dev().SetShaders(textured, &params, values.data());
    GfxTextureParam tp;
    tp.textureID = id;
    tp.samplerUnit = params.FindTexture("_MainTex")->samplerUnit;
    Dev().SetTextures(kShaderFragment, 1, &tp);
    Dev().ImmediateBegin(kPrimitiveQuads);
    // Like the colour, the texture coordinate is current state for the next vertex, so it is set
    // before each corner. (0, 0) goes to the lower left, which keeps the image upright and
    // unmirrored.
    Dev().ImmediateTexCoordAll(0, 0, 0);
    Dev().ImmediateVertex(-1, -1, 0);
    Dev().ImmediateTexCoordAll(1, 0, 0);
    Dev().ImmediateVertex(1, -1, 0);
    Dev().ImmediateTexCoordAll(1, 1, 0);
    Dev().ImmediateVertex(1, 1, 0);
    Dev().ImmediateTexCoordAll(0, 1, 0);
    Dev().ImmediateVertex(-1, 1, 0);
    Dev().ImmediateEnd();
    const std::vector<uint8_t> pixels = ReadBack();
    // Column 10 of 64 samples texel 2 of 16, in the red half, and column 50 samples texel 12, in
    // the green half. Swapped colours would mean a mirrored image.
    ExpectPixel(Pixel(pixels, 10, 30), 255, 0, 0, 255);
    ExpectPixel(Pixel(pixels, 50, 30), 0, 255, 0, 255);
    Dev().DestroyGpuProgram(textured);
    // The screen was made the render target again above, so neither surface is still bound for
    // drawing when it is destroyed.
    Dev().DestroyRenderSurface(color);
    Dev().DestroyRenderSurface(depth);

    // A surface the device cannot make is refused, not handed out with a flag.
    EXPECT_EQ(Dev().CreateRenderColorSurface(TextureID(), 0, 16, 1, kTexDim2D, kRTFormatARGB32), nullptr);
    EXPECT_EQ(Dev().CreateRenderDepthSurface(TextureID(), 16, 1 << 20, 1, kTexDim2D, kDepthFormat24),
              nullptr);
}

TEST_F(GLESPixels, CubeMapFacesAreSampledByDirection)
{
    // The lookup direction travels in the vertex colour, so FullQuad can choose a face. Negative
    // components must reach the shader unclamped: if -1 became 0, the direction for -X would be a
    // zero vector.
    const char* source = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
varying vec3 vDir;
void main() { vDir = _glesColor.xyz; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform samplerCube _Cube;
varying vec3 vDir;
void main() { gl_FragColor = textureCube(_Cube, vDir); }
#endif
)";
    // One 2 x 2 face per colour, in the order +X, -X, +Y, -Y, +Z, -Z.
    const uint8_t colors[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                  {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    std::vector<uint8_t> faces;
    for (const auto& c : colors)
        for (int i = 0; i < 4; ++i)
            faces.insert(faces.end(), c, c + 4);
    const TextureID id = Dev().CreateTextureID();
    // A 2 x 2 face of 4-byte texels needs 16 bytes, so 15 must be refused. The same id is then
    // used for the valid upload, so the refusal must leave it usable.
    EXPECT_FALSE(Dev().UploadTextureCube(id, faces.data(), 15, 2, kTexFormatRGBA32, 1, kTexColorSpaceLinear))
        << "faces smaller than their chain";
    ASSERT_TRUE(Dev().UploadTextureCube(id, faces.data(), 16, 2, kTexFormatRGBA32, 1, kTexColorSpaceLinear));
    GpuProgramDesc desc;
    desc.source = source;
    GpuProgramParameters params;
    GpuProgram* program = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(program, nullptr);
    Dev().SetShaders(program, &params, nullptr);
    GfxTextureParam tp;
    tp.textureID = id;
    tp.samplerUnit = params.FindTexture("_Cube")->samplerUnit;
    tp.dimension = kTexDimCUBE;
    Dev().SetTextures(kShaderFragment, 1, &tp);
    // Same order as colors, so index f picks both the direction and the colour expected for it.
    // The fourth component is the unused alpha.
    const float dirs[6][4] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                              {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    for (int f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(f);
        FullQuad(0, dirs[f]);
        // All four corners carry the same direction and each face is a single colour, so neither
        // interpolation nor filtering affects the sampled pixel.
        ExpectPixel(Pixel(ReadBack(), 32, 32), colors[f][0], colors[f][1], colors[f][2], 255);
    }
    Dev().DestroyGpuProgram(program);
    Dev().DeleteTexture(id);
}
