// The device-independent logic of the base device, on the null device.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

TEST(GfxDevice, TypeNames)
{
    struct Case
    {
        int renderer;
        const char* name;
    };
    // A number inside the range that has no name, such as 3 or 10, gives an empty string. 22, one
    // past the last name, and -1 give the unknown text instead, so both ends of the range are
    // checked.
    const Case cases[] = {{0, "OpenGL"},
                          {1, "Direct3D 9"},
                          {2, "Direct3D 11"},
                          {3, ""},
                          {4, "Null"},
                          {5, ""},
                          {7, ""},
                          {8, "OpenGL ES 2"},
                          {9, ""},
                          {10, ""},
                          {11, "OpenGL ES 3"},
                          {17, "OpenGL Core"},
                          {21, "Vulkan"},
                          {22, "Unknown device type"},
                          {-1, "Unknown device type"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetGfxDeviceTypeName(c.renderer), c.name) << c.renderer;
}

TEST(GfxDevice, EqualStateDescriptionsShareOneObject)
{
    NullGfxDevice device;
    GfxBlendState a;
    a.renderTarget[0].srcBlend = kBlendSrcAlpha;
    GfxBlendState b = a;
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(b));
    // The change is in target 3 and not in target 0, so the comparison has to cover the further
    // targets too. Until here b was a separate copy with equal content, which was enough to share
    // the object.
    b.renderTarget[3].dstBlend = kBlendOne;
    EXPECT_NE(device.CreateBlendState(a), device.CreateBlendState(b));
    EXPECT_EQ(device.CreateBlendState(b)->sourceState.renderTarget[3].dstBlend, kBlendOne);
    GfxRasterState r;
    r.depthBias = 3;
    EXPECT_EQ(device.CreateRasterState(r), device.CreateRasterState(r));
}

TEST(GfxDevice, DynamicBatchingOfQuadsWritesTrianglesAndCountsTrianglePrimitives)
{
    NullGfxDevice device;
    const float vertices[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                  {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3, 0, 0}};
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    VertexDeclaration decl;
    decl.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    ChannelAssigns channels;
    channels.Assign(kShaderChannelVertex);
    device.BeginFrameStats();
    ASSERT_TRUE(device.BeginDynamicBatching(channels, 12, 8, decl, 8, 8, kPrimitiveQuads));
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 0, 0));
    device.DynamicBatchMesh(m, reinterpret_cast<const uint8_t*>(vertices), 0, 8, quads, 8,
                            kTransformTypeNoScale);
    device.EndDynamicBatching(kTransformTypeNoScale);
    const std::vector<uint16_t>& indices = device.GetLastDrawIndices();
    // A quad a, b, c, d becomes the triangles a, b, c and a, c, d; the second quad 4, 5, 6, 7
    // gives 4, 5, 6 and 4, 6, 7. Two quads therefore count as four primitives below.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(indices, expected);
    EXPECT_EQ(device.GetFrameStats().GetDraw().dynamicBatchedPrimitives, 4u);
    EXPECT_EQ(device.GetFrameStats().GetDraw().primitives, 4u) << "the draw counts the same way";
    float x0 = 0;
    std::memcpy(&x0, device.GetLastDrawVertices().data(), 4);
    EXPECT_EQ(x0, 10.0f) << "vertices are transformed";
}

TEST(GfxDevice, DynamicBatchRefusesMeshesBeyondItsRoom)
{
    NullGfxDevice device;
    const float vertices[4][3] = {};
    const uint16_t tris[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t outside[3] = {0, 1, 9};
    VertexDeclaration decl;
    decl.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    ChannelAssigns channels;
    // The batch has room for 4 vertices and 6 indices. The first mesh is refused for index 9,
    // outside its 4 vertices, and must use up none of that room, or the second would not fit. The
    // second fills it exactly; with the third it would take 8 vertices and 12 indices.
    ASSERT_TRUE(device.BeginDynamicBatching(channels, 12, 4, decl, 4, 6, kPrimitiveTriangles));
    device.DynamicBatchMesh(Matrix4x4f::identity, reinterpret_cast<const uint8_t*>(vertices), 0, 4, outside,
                            3, kTransformTypeNoScale);
    device.DynamicBatchMesh(Matrix4x4f::identity, reinterpret_cast<const uint8_t*>(vertices), 0, 4, tris, 6,
                            kTransformTypeNoScale);
    device.DynamicBatchMesh(Matrix4x4f::identity, reinterpret_cast<const uint8_t*>(vertices), 0, 4, tris, 6,
                            kTransformTypeNoScale);
    device.EndDynamicBatching(kTransformTypeNoScale);
    EXPECT_EQ(device.GetLastDrawIndices().size(), 6u) << "only the mesh that fits is drawn";
}

TEST(GfxDevice, ImmediateModeCountsPrimitivesLikeBatching)
{
    struct Case
    {
        GfxPrimitiveType type;
        int vertices;
        uint64_t primitives;
    };
    // 2000 vertices spread over several chunks; strips carry vertices over but count once.
    const Case cases[] = {{kPrimitiveTriangles, 1998, 666},      {kPrimitiveQuads, 2000, 1000},
                          {kPrimitiveLines, 2000, 1000},         {kPrimitivePoints, 2000, 2000},
                          {kPrimitiveTriangleStrip, 2000, 1998}, {kPrimitiveLineStrip, 2000, 1999}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        NullGfxDevice device;
        device.BeginFrameStats();
        device.ImmediateBegin(c.type);
        for (int i = 0; i < c.vertices; ++i)
            device.ImmediateVertex(float(i), 0, 0);
        device.ImmediateEnd();
        // A quad counts as two triangles, 2000 / 4 x 2 = 1000; a triangle strip gives n - 2 = 1998
        // and a line strip n - 1 = 1999. The strip totals hold only if a chunk starts with the
        // last vertices of the one before: without them each seam would lose two triangles or one
        // line.
        EXPECT_EQ(device.GetFrameStats().GetDraw().primitives, c.primitives);
        EXPECT_GE(device.GetDrawCount(), 3);
    }
}

TEST(GfxDevice, ImmediateShapes)
{
    NullGfxDevice device;
    device.BeginFrameStats();
    device.ImmediateShape(0, 0, 0, 1, kImmediateShapeCube);
    EXPECT_EQ(device.GetFrameStats().GetDraw().primitives, 12u);
    // Six faces of two triangles each. The corners are not shared between faces, so there are 6 x
    // 4 = 24 vertices and not 8.
    EXPECT_EQ(device.GetFrameStats().GetDraw().vertices, 24u);
    device.ImmediateShape(0, 0, 0, 1, kImmediateShapeSphere);
    // The statistics run on from the cube, so this is its 12 triangles plus 20 for the sphere.
    EXPECT_EQ(device.GetFrameStats().GetDraw().primitives, 32u);
    float x = 0, y = 0, z = 0;
    std::memcpy(&x, device.GetLastDrawVertices().data(), 4);
    std::memcpy(&y, device.GetLastDrawVertices().data() + 4, 4);
    std::memcpy(&z, device.GetLastDrawVertices().data() + 8, 4);
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.258408f, 1e-5f);
}

TEST(GfxDevice, TransformsAndDeviceProjection)
{
    NullGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    EXPECT_TRUE(device.GetWorldMatrix().IsIdentity()) << "a new view resets the world matrix";
    // The world matrix has to be set after the view matrix, which has just reset it. The z
    // positions then add up: 3 - 5 = -2.
    device.SetWorldMatrix(world);
    EXPECT_NEAR(device.GetWorldViewMatrix().GetPosition().z, -2.0f, 1e-6f);

    // Non-OpenGL conventions: row 2 becomes row 3 x 0.5 + row 2 x 0.5; invert-Y negates row 1.
    Matrix4x4f p;
    p.SetPerspective(60, 1, 1, 100);
    Matrix4x4f d = p;
    device.CalculateDeviceProjectionMatrix(d, true, true);
    // With the first flag set the matrix stays as it was, even though invert-Y is asked for, so d
    // still equals p when the second call starts.
    EXPECT_TRUE(CompareApproximately(d, p));
    device.CalculateDeviceProjectionMatrix(d, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(d.Get(1, c), -p.Get(1, c));
        // This maps clip depth from -w..w to 0..w: at the near end (-w + w) / 2 = 0, at the far
        // end (w + w) / 2 = w.
        EXPECT_FLOAT_EQ(d.Get(2, c), p.Get(3, c) * 0.5f + p.Get(2, c) * 0.5f);
    }
}

TEST(GfxDevice, FlipRectDefaultBuffersAndScreenMemory)
{
    // The new y is the target height less the rectangle's far edge: 100 - (20 + 40) = 40. In the
    // next case 100 - 110 = -10 is clamped to 0 while the height stays 20. In the third the
    // negative height becomes 0 before the flip, or y would be 105.
    EXPECT_EQ(GfxDevice::FlipRectForViewport(RectInt(10, 20, 30, 40), 100), RectInt(10, 40, 30, 40));
    EXPECT_EQ(GfxDevice::FlipRectForViewport(RectInt(0, 90, 10, 20), 100), RectInt(0, 0, 10, 20));
    EXPECT_EQ(GfxDevice::FlipRectForViewport(RectInt(0, 0, 10, -5), 100), RectInt(0, 100, 10, 0));

    NullGfxDevice device;
    GfxBuffer* b = device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetSize(), 8u * 8u) << "the next power of two of elements";
    // The request for 5 made room for 8, so a request for 8 finds the same buffer large enough. A
    // count of 0 is treated like 1 and gives a single 8-byte element.
    EXPECT_EQ(device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, 8), b);
    EXPECT_EQ(device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, 0)->GetSize(), 8u);

    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreen().GetScreenMemory(), 64u * 64u * (4 + 8));
    stats.SetScreenParams(100, 50, -1, 2, -1, 4);
    EXPECT_EQ(stats.GetScreen().GetScreenMemory(), 100u * 50u * (4 + (2 + 4) * 4));
    stats.AddDrawCall(1, 3);
    EXPECT_EQ(stats.GetDraw().drawCalls, 0u) << "nothing counts before recording starts";
}

TEST(GfxDevice, IdentifiersStartAtOneAndIncrease)
{
    const TextureID a = CreateTextureIDValue();
    const TextureID b = CreateTextureIDValue();
    EXPECT_TRUE(a.IsValid());
    // Only the step is compared and not the value 1, because the counter may have moved on in
    // earlier tests of the same process.
    EXPECT_EQ(b.m_ID, a.m_ID + 1);
    EXPECT_TRUE(CreateComputeBufferIDValue().IsValid());
}

TEST(GfxDevice, MipChainSizes)
{
    EXPECT_EQ(ComputeMipChainSize(kTexFormatRGBA32, 4, 4, 3), size_t(64 + 16 + 4));
    // 4 x 4 has the three levels 4, 2 and 1; asking for a fourth gives 0 rather than the size of
    // the valid part.
    EXPECT_EQ(ComputeMipChainSize(kTexFormatRGBA32, 4, 4, 4), 0u);
    EXPECT_EQ(ComputeMipChainSize(kTexFormatRGB24, 4, 1, 3), size_t(12 + 6 + 3));
    EXPECT_EQ(ComputeMipChainSize(kTexFormatNone, 4, 4, 1), 0u);
    EXPECT_EQ(CalculateMaxMipCount(1, 1), 1);
    // The longer side sets the count: 1024 is 2 to the 10th, so there are ten halvings and the
    // base level, whatever the 3 does.
    EXPECT_EQ(CalculateMaxMipCount(1024, 3), 11);
    // Block formats count whole blocks, down to one block for the last levels.
    struct Case
    {
        TextureFormat format;
        int width, height, mips;
        size_t bytes;
    } cases[] = {
        {kTexFormatDXT1, 4, 4, 1, 8},
        {kTexFormatDXT5, 8, 8, 4, 64 + 16 + 16 + 16},
        {kTexFormatETC2_RGBA1, 5, 3, 1, 2 * 8},
        {TextureFormat(kTexFormatASTC_RGB_4x4 + 2), 10, 10, 1, 4 * 16}, // 6 x 6 blocks
        {kTexFormatASTC_RGBA_12x12, 13, 1, 1, 2 * 16},
    };
    // Each side rounds up to whole blocks. DXT5 at 8 x 8 is 2 x 2 blocks of 16 bytes = 64, and its
    // levels of 4, 2 and 1 texels take one block each. ETC2 at 5 x 3 is 2 x 1 blocks; 10 / 6 and
    // 13 / 12 both round up to 2.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeMipChainSize(c.format, c.width, c.height, c.mips), c.bytes) << int(c.format);
    // 3D: each level keeps its halved depth of slices.
    EXPECT_EQ(ComputeMipChainSize3D(kTexFormatRGBA32, 2, 2, 4, 3), size_t(2 * 2 * 4 * 4 + 1 * 1 * 2 * 4 + 4));
    // Depth 4 halves to 2 and 1, so three levels are the limit here, although a 2 x 2 slice alone
    // would end after two.
    EXPECT_EQ(ComputeMipChainSize3D(kTexFormatRGBA32, 2, 2, 4, 4), 0u) << "more levels than the depth halves";
}

TEST(GfxDevice, NullDeviceRefusesWhatItCannotDoAndReportsItsFormats)
{
    NullGfxDevice device;
    const GfxDeviceCaps& caps = device.GetCaps();
    EXPECT_TRUE(caps.IsFormatSupported(kTexFormatRGBA32));
    EXPECT_FALSE(caps.IsFormatSupported(kTexFormatDXT1));
    EXPECT_FALSE(caps.IsFormatSupported(TextureFormat(200)));
    EXPECT_FALSE(caps.hasComputeShaders);
    const uint8_t texel[4] = {};
    EXPECT_FALSE(device.UploadTexture3D(device.CreateTextureID(), texel, 4, 1, 1, 1, kTexFormatRGBA32, 1));
    EXPECT_FALSE(device.CopyTexture(TextureID(1), TextureID(2)));
    EXPECT_EQ(device.CreateTimerQuery(), nullptr);
    EXPECT_FALSE(device.CreateComputeBuffer(device.CreateComputeBufferID(), 1, 4, 0));
    EXPECT_FALSE(device.CreateComputeProgram("void main() {}").IsValid());
    EXPECT_EQ(device.CreateGPUSkinPoseBuffer(), nullptr);
    ImageReference image;
    EXPECT_FALSE(device.ReadbackImage(image, 0, 0, 1, 1, 0, 0));
}

TEST(GfxDevice, ActiveRenderSurfacesFollowTheLastSetupAndFallBackToTheBackBuffer)
{
    NullGfxDevice device;
    RenderSurfaceBase screen;
    screen.width = 640;
    screen.height = 480;
    device.SetBackBufferColorDepthSurface(&screen, &screen);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface())
        << "before any setup";
    EXPECT_EQ(device.GetActiveRenderSurfaceWidth(), 640);

    RenderSurfaceBase* a =
        device.CreateRenderColorSurface(TextureID(), 64, 32, 1, kTexDim2D, kRTFormatARGB32);
    RenderSurfaceBase* b =
        device.CreateRenderColorSurface(TextureID(), 16, 16, 1, kTexDim2D, kRTFormatARGB32);
    RenderSurfaceBase* d = device.CreateRenderDepthSurface(TextureID(), 64, 32, 1, kTexDim2D, kDepthFormat24);
    ASSERT_TRUE(a && b && d);
    GfxRenderTargetSetup setup;
    setup.color[0] = a;
    setup.color[1] = b;
    setup.colorCount = 2;
    setup.depth = d;
    setup.mipLevel = 1;
    // The setup is taken as given. This device has one colour target, so IsRenderTargetConfigValid
    // would refuse two, but that check is a separate call and both colours are reported back
    // below.
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), a);
    EXPECT_EQ(device.GetActiveRenderColorSurface(1), b);
    EXPECT_EQ(device.GetActiveRenderColorSurface(2), nullptr) << "past the colour count";
    EXPECT_EQ(device.GetActiveRenderColorSurface(-1), nullptr);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), d);
    EXPECT_EQ(device.GetActiveRenderSurfaceWidth(), 32) << "mip 1 of 64";
    EXPECT_EQ(device.GetActiveRenderSurfaceHeight(), 16);

    // A destroyed target leaves no dangling answer behind.
    device.DestroyRenderSurface(a);
    // Destroying one active target drops the whole setup and not just its slot: the size comes
    // from the back buffer again, though b and d still exist.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(device.GetActiveRenderSurfaceHeight(), 480);
    device.SetRenderTargets(GfxRenderTargetSetup());
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), device.GetBackBufferDepthSurface());
    device.DestroyRenderSurface(b);
    device.DestroyRenderSurface(d);
}

TEST(GfxDevice, RenderTargetConfigsMustFitTheDeviceAndShareOneSize)
{
    NullGfxDevice device; // one colour target
    ASSERT_EQ(device.GetCaps().maxRenderTargets, 1);
    RenderSurfaceBase* a =
        device.CreateRenderColorSurface(TextureID(), 64, 32, 1, kTexDim2D, kRTFormatARGB32);
    RenderSurfaceBase* b =
        device.CreateRenderColorSurface(TextureID(), 64, 32, 1, kTexDim2D, kRTFormatARGB32);
    RenderSurfaceBase* d = device.CreateRenderDepthSurface(TextureID(), 64, 32, 1, kTexDim2D, kDepthFormat24);
    RenderSurfaceBase* small =
        device.CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormat24);
    ASSERT_TRUE(a && b && d && small);
    struct Case
    {
        RenderSurfaceBase* c0;
        RenderSurfaceBase* c1;
        int count;
        RenderSurfaceBase* depth;
        // a and b agree in size, so only the limit of one target can refuse the row with both.
        // small is 16 x 16 against 64 x 32 and is refused for that, and a negative count is
        // refused as well.
        bool valid;
    } const cases[] = {
        {nullptr, nullptr, 0, nullptr, true}, // the back buffer
        {a, nullptr, 1, nullptr, true},       {a, nullptr, 1, d, true},
        {a, nullptr, 1, small, false},        {a, b, 2, d, false}, // past the device's one target
        {a, nullptr, -1, nullptr, false},
    };
    for (const Case& c : cases)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = c.c0;
        setup.color[1] = c.c1;
        setup.colorCount = c.count;
        setup.depth = c.depth;
        EXPECT_EQ(device.IsRenderTargetConfigValid(setup), c.valid) << c.count << " " << (c.depth == small);
    }
    for (RenderSurfaceBase* s : {a, b, d, small})
        device.DestroyRenderSurface(s);

    // A direct device has passed every fence it handed out.
    const uint32_t next = device.GetNextCPUFence();
    // GetNextCPUFence only looks ahead: it names the value the next insert will return, and the
    // insert moves it on by one. The wait has to return at once, since no other thread here could
    // complete the fence.
    EXPECT_EQ(device.InsertCPUFence(), next);
    EXPECT_EQ(device.GetNextCPUFence(), next + 1);
    device.WaitOnCPUFence(next);
    EXPECT_EQ(device.GetMultiGPUCount(), 1);
}
