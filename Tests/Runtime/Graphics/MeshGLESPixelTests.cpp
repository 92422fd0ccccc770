// Meshes drawn through the OpenGL ES device on llvmpipe and read back: the layouts and topologies a
// mesh can have must all give the same pixels.
#include <vector>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

namespace
{
// A test makes meshes with MakeMesh, gives them indices and then samples or compares the bytes
// that Draw returns. Program, target and vertex data stay the same throughout, so a difference in
// the pixels points to the stream layout or the topology.
class GLESMeshPixels : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the lines below would go on with a device that may not exist.
        ASSERT_FALSE(HasFatalFailure());
        EnsureObjectModelForTests();
        // Mesh::UploadMeshData takes no device argument, so the device under test has to be the
        // global one before a mesh is drawn.
        SetGfxDevice(&Dev());
        GpuProgramDesc desc;
        desc.source = kColorProgramSource;
        m_Program = Dev().CreateGpuProgram(desc, m_Params);
        ASSERT_NE(m_Program, nullptr);
        BeginFlatFrame(GfxRasterState()); // culls back faces: a wrongly wound triangle would vanish
        Dev().SetShaders(m_Program, &m_Params, nullptr);
    }
    void TearDown() override
    {
        // Meshes go first, while the device they were uploaded to is still the global one and
        // still alive.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        // Null when SetUp stopped before the program was made.
        if (m_Program)
            Dev().DestroyGpuProgram(m_Program);
        SetGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }

    // A 2 x 2 grid of vertices per row of the strip: left half red, right half blue.
    Mesh* MakeMesh(const uint32_t* streamMasks)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
        m_Meshes.push_back(mesh);
        const Vector3f positions[6] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0, -0.5f, 0},
                                       {0, 0.5f, 0},      {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
        // The middle column is purple and shared by both halves, so the colour runs evenly from
        // red to blue along x and does not change along y.
        const ColorRGBA32 colors[6] = {{255, 0, 0, 255},   {255, 0, 0, 255}, {128, 0, 128, 255},
                                       {128, 0, 128, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
        mesh->ResizeVertices(6, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor), nullptr,
                             streamMasks);
        EXPECT_TRUE(mesh->SetVertices(positions, 6));
        EXPECT_TRUE(mesh->SetColors(colors, 6));
        // SetIndices refuses a submesh that does not exist, so the callers need submesh 0 to be
        // there.
        mesh->SetSubMeshCount(1);
        return mesh;
    }

    std::vector<uint8_t> Draw(Mesh& mesh)
    {
        // The upload comes before GetMeshBuffers, which hands out the device buffers that the draw
        // call below uses.
        EXPECT_TRUE(mesh.UploadMeshData(false));
        Dev().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        MeshBuffers buffers;
        EXPECT_TRUE(mesh.GetMeshBuffers(buffers));
        ChannelAssigns channels;
        channels.Assign(kShaderChannelVertex);
        channels.Assign(kShaderChannelColor);
        // The range is asked of the mesh and not built from the indices the test passed in,
        // because their count may differ: 8 quad indices are drawn as 12.
        const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(0);
        Dev().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                          buffers.declaration, channels);
        return ReadBack();
    }

    // Counts differing bytes, not pixels, and lets each byte be off by up to 2 for rounding. The
    // loop runs over the length of a, so b must be at least as long.
    static int CountDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += std::abs(int(a[i]) - int(b[i])) > 2;
        return differing;
    }

    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Params;
    std::vector<Mesh*> m_Meshes;
};

// Clockwise: the device's front faces.
const uint16_t kList[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
// With every second triangle turned round this gives 0 1 2, 2 1 3, 2 3 4 and 4 3 5, the same four
// triangles as kList.
const uint16_t kStrip[6] = {0, 1, 2, 3, 4, 5};
// Split into triangles, the first quad gives 0 1 3 and 0 3 2, so its diagonal runs from 0 to 3 and
// not from 1 to 2 as in kList. The pixels still agree because the colour does not vary along y.
const uint16_t kQuads[8] = {0, 1, 3, 2, 2, 3, 5, 4};
} // namespace

TEST_F(GLESMeshPixels, ListDrawsItsVertexColoursWhereItsVerticesAre)
{
    Mesh* mesh = MakeMesh(nullptr);
    ASSERT_TRUE(mesh->SetIndices(kList, 12, 0, kPrimitiveTriangles));
    const std::vector<uint8_t> pixels = Draw(*mesh);
    // Close to the left edge, where little of the middle column's purple is mixed in. Hence limits
    // of 200 and 60 and not 255 and 0.
    const uint8_t* left = Pixel(pixels, 18, 32);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    const uint8_t* right = Pixel(pixels, 46, 32);
    EXPECT_LT(right[0], 60);
    EXPECT_GT(right[2], 200);
    const uint8_t* outside = Pixel(pixels, 4, 4);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
    const uint8_t* above = Pixel(pixels, 32, 60);
    EXPECT_EQ(above[0] + above[1] + above[2], 0);
}

TEST_F(GLESMeshPixels, SplitStreamsStripsAndQuadsDrawTheSamePixelsAsOneStreamOfLists)
{
    Mesh* reference = MakeMesh(nullptr);
    ASSERT_TRUE(reference->SetIndices(kList, 12, 0, kPrimitiveTriangles));
    const std::vector<uint8_t> expected = Draw(*reference);

    const uint32_t split[kMaxVertexStreams] = {1u << kShaderChannelVertex, 1u << kShaderChannelColor, 0, 0};
    Mesh* splitMesh = MakeMesh(split);
    ASSERT_EQ(splitMesh->GetVertexData().GetStream(1).stride, 4u);
    // Six positions of 12 bytes end at 72, so the colours cannot follow directly: the next
    // multiple of 16 is 80.
    ASSERT_EQ(splitMesh->GetVertexData().GetStream(1).offset % 16, 0u);
    ASSERT_TRUE(splitMesh->SetIndices(kList, 12, 0, kPrimitiveTriangles));
    EXPECT_EQ(CountDifferent(expected, Draw(*splitMesh)), 0) << "split streams";

    Mesh* strip = MakeMesh(nullptr);
    ASSERT_TRUE(strip->SetIndices(kStrip, 6, 0, kPrimitiveTriangleStrip));
    EXPECT_EQ(CountDifferent(expected, Draw(*strip)), 0) << "strip";
    // Scripts still read the strip as it was given.
    std::vector<uint32_t> indices;
    ASSERT_TRUE(strip->GetIndices(indices, 0));
    EXPECT_EQ(indices.size(), 6u);

    Mesh* quads = MakeMesh(split);
    ASSERT_TRUE(quads->SetIndices(kQuads, 8, 0, kPrimitiveQuads));
    EXPECT_EQ(CountDifferent(expected, Draw(*quads)), 0) << "quads";
    // Two quads are four triangles, so 8 given indices become 12 drawn ones.
    EXPECT_EQ(quads->GetSubMeshDrawBuffersRange(0).indexCount, 12u);
}
