// Meshes without a device: packed bit vectors, index conversion, loading (sound and damaged files),
// compressed meshes and the script-facing writes.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshIndexConversion.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/MeshTestSupport.h"

namespace
{
// Owns the meshes that the tests create through NewMesh or Load and destroys them at the end, also
// when an ASSERT leaves a test early.
class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    Mesh* NewMesh()
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // Reads the file into a new mesh; the log of the read goes to `log`.
    Mesh* Load(MeshFile& file, std::string* log = nullptr)
    {
        Mesh* mesh = NewMesh();
        LogCapture capture;
        // The read is expected to succeed for damaged files as well. A refusal shows only in the
        // log and in the empty mesh, so callers check those.
        EXPECT_TRUE(ReadObjectFromVector(*mesh, file.Bytes()));
        if (log)
            *log = capture.Text();
        return mesh;
    }
    std::vector<Mesh*> m_Meshes;
};
} // namespace

TEST(PackedBitVector, UnpacksWhatAnIndependentPackerWroteAtEveryBitSizeAndStart)
{
    // Sizes that fit whole bytes, sizes that straddle them, and the full 32 bits.
    for (int bits : {1, 3, 5, 8, 11, 16, 24, 31, 32})
    {
        std::vector<uint32_t> values;
        // The multiplication spreads the bits, so neighbouring values differ and a read from a
        // wrong position shows. At 32 bits the mask is written out, since shifting a 32-bit one by
        // 32 is undefined.
        for (uint32_t i = 0; i < 37; ++i)
            values.push_back(
                uint32_t((uint64_t(i) * 2654435761u) & ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1))));
        PackedIntVector packed;
        FillPacked(packed, values, bits);
        // With 3-bit values, start 7 begins at bit 21, in the middle of the third byte. Start 36
        // leaves just the last item.
        for (size_t start : {size_t(0), size_t(1), size_t(7), size_t(36)})
        {
            std::vector<uint32_t> out(values.size() - start);
            ASSERT_TRUE(packed.Unpack(out.data(), start, out.size())) << bits;
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], values[start + i])
                    << "bits " << bits << " start " << start << " item " << i;
        }
    }
}

TEST(PackedBitVector, FloatsMapOntoStartAndRange)
{
    PackedFloatVector packed;
    // Four bits reach up to 15, so 0 maps to the start, 15 to start plus range, which is 2, and 7
    // to -1 + 7 * 3 / 15 = 0.4.
    FillPacked(packed, {0, 7, 15}, 4);
    packed.m_Start = -1.0f;
    packed.m_Range = 3.0f;
    float out[3];
    ASSERT_TRUE(packed.Unpack(out, 0, 3));
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[1], -1.0f + 7 * 3.0f / 15, 1e-6);
    EXPECT_FLOAT_EQ(out[2], 2.0f);
}

TEST(PackedBitVector, RefusesBitSizesAbove32ShortDataAndRangesPastTheEnd)
{
    PackedIntVector packed;
    FillPacked(packed, {1, 2, 3, 4}, 8);
    uint32_t out[8];
    // Items 2 to 4 of four: the last one is past the end.
    EXPECT_FALSE(packed.Unpack(out, 2, 3));
    // A start beyond the end is refused even when no items are asked for.
    EXPECT_FALSE(packed.Unpack(out, 5, 0));
    packed.m_BitSize = 33;
    EXPECT_FALSE(packed.IsValid());
    EXPECT_FALSE(packed.Unpack(out, 0, 1));
    // Fills the vector afresh, so that the bit size of 33 is gone and only the wrong count below
    // can cause the refusal.
    FillPacked(packed, {1, 2, 3, 4}, 8);
    // Five items of 8 bits need 40 bits, and the data has 32.
    packed.m_NumItems = 5; // claims more than the data holds
    EXPECT_FALSE(packed.IsValid());
    EXPECT_FALSE(packed.Unpack(out, 0, 1));
}

TEST(MeshIndexConversion, QuadsBecomeTwoTrianglesEachWithOrWithoutSourceIndices)
{
    uint16_t out[12] = {};
    // No indices means nothing is written, so a null output is accepted.
    EXPECT_EQ(TranslateQuadIndexBufferToTriangleList(nullptr, nullptr, 0), 0u);
    // Six indices hold one whole quad. The 8 and 9 left over are ignored, which is why the count
    // is 6 and not 9.
    const uint16_t quad[6] = {4, 5, 6, 7, 8, 9};
    ASSERT_EQ(QuadTriangleIndexCount(6), 6u);
    EXPECT_EQ(TranslateQuadIndexBufferToTriangleList(out, quad, 6), 6u);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    // Implicit indices, two quads: the buffer is exactly 12 long and every slot is written.
    std::vector<uint16_t> implicit(QuadTriangleIndexCount(8), 0xFFFF);
    EXPECT_EQ(TranslateQuadIndexBufferToTriangleList(implicit.data(), nullptr, 8), 12u);
    EXPECT_EQ(implicit, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST(MeshIndexConversion, StripsKeepWindingAndDropDegenerateTriangles)
{
    // The windows are 0 1 2, 1 2 3, 2 3 3, 3 3 4 and 3 4 5. The second is odd and becomes 2 1 3;
    // the next two repeat an index and are dropped. Dropped windows still count for the parity, so
    // 3 4 5 is the fifth and keeps its order.
    const uint16_t strip[7] = {0, 1, 2, 3, 3, 4, 5};
    std::vector<uint16_t> out;
    AppendStripAsTriangles(out, strip, 7);
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 3, 4, 5}));
}

TEST_F(MeshTest, SoundFileLoadsWithItsLayoutIndicesAndColours)
{
    MeshFile file;
    std::string log;
    Mesh* mesh = Load(file, &log);
    // An empty log is part of the result: loading a sound file must not warn about anything.
    EXPECT_EQ(log, "");
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetVertexData().GetStream(0).stride, 16u);
    std::vector<Vector3f> positions;
    mesh->ExtractVertexArray(positions);
    ASSERT_EQ(positions.size(), 4u);
    // Vertex 2 is the corner (1, 1, 0), which a wrong stride or offset would be likely to miss.
    EXPECT_EQ(positions[2].x, 1.0f);
    std::vector<ColorRGBA32> colors;
    mesh->ExtractColorArray(colors);
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[3].r, 255);
    std::vector<uint32_t> triangles;
    ASSERT_TRUE(mesh->GetTriangles(triangles, 0));
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

    // Written back by the mesh and read again: the same bytes.
    dynamic_array<uint8_t> bytes;
    // The comparison is between two writes by the mesh itself. The test file's own bytes are not
    // compared, as the mesh need not write them the same way.
    ASSERT_TRUE(WriteObjectToVector(*mesh, bytes));
    Mesh* copy = NewMesh();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes));
    dynamic_array<uint8_t> again;
    ASSERT_TRUE(WriteObjectToVector(*copy, again));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              std::vector<uint8_t>(again.begin(), again.end()));
}

TEST_F(MeshTest, OldestFormWithoutChannelsUsesTheDefaultLayoutAndMovesTheTangentBit)
{
    MeshFile file;
    // With no channel list in the file, the layout has to be worked out from the channel bits
    // alone.
    file.channels.clear();
    file.currentChannels = 0x1 | 0x20; // position and the old tangent bit
    // The default layout keeps both in stream 0: position (12) + tangent (16), stride 28.
    file.vertexBytes.assign(4 * 28, 0);
    Mesh* mesh = Load(file);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_TRUE(mesh->HasChannel(kShaderChannelTangent));
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelColor));
}

TEST_F(MeshTest, DamagedFilesAreRefusedWithTheirMessageAndLeaveAnEmptyMesh)
{
    // One way to spoil the sound file, and a part of the message that must then appear in the log.
    struct Case
    {
        const char* name;
        std::function<void(MeshFile&)> damage;
        const char* message;
    };
    // The sound file has 64 vertex bytes and 12 index bytes, so 60 and 80 miss on either side and
    // 7 indices need 14. The large numbers test the arithmetic: 0x40000000 vertices of 16 bytes
    // are 2^34 bytes, more than 32 bits can hold, and 0xFFFFFFFE plus 12 wraps to 10 in 32 bits,
    // which would seem to lie inside the buffer.
    const Case cases[] = {
        {"stream 4", [](MeshFile& f) { f.channels[kShaderChannelColor].stream = 4; },
         "stream index out of range"},
        {"format 4", [](MeshFile& f) { f.channels[kShaderChannelColor].format = 4; }, "format out of range"},
        {"dimension 5", [](MeshFile& f) { f.channels[kShaderChannelVertex].dimension = 5; },
         "dimension out of range"},
        {"short data", [](MeshFile& f) { f.vertexBytes.resize(60); }, "vertex data size does not match"},
        {"long data", [](MeshFile& f) { f.vertexBytes.resize(80); }, "vertex data size does not match"},
        {"vertex count", [](MeshFile& f) { f.vertexCount = 0x40000000; }, "vertex data size does not match"},
        {"offset", [](MeshFile& f) { f.channels[kShaderChannelColor].offset = 200; },
         "offset does not match"},
        {"channel count", [](MeshFile& f) { f.channels.resize(5); }, "Unknown shader channel count"},
        {"index range", [](MeshFile& f) { f.subMeshes[0].indexCount = 7; }, "index range lies outside"},
        {"odd first byte", [](MeshFile& f) { f.subMeshes[0].firstByte = 1; }, "index range lies outside"},
        {"huge first byte", [](MeshFile& f) { f.subMeshes[0].firstByte = 0xFFFFFFFE; },
         "index range lies outside"},
        {"vertex range", [](MeshFile& f) { f.subMeshes[0].vertexCount = 5; }, "vertex range lies outside"},
        {"topology", [](MeshFile& f) { f.subMeshes[0].topology = 9; }, "topology is out of range"},
        {"index value",
         [](MeshFile& f) {
             // With four vertices the highest valid index is 3, so 4 is the first one to be
             // refused.
             f.SetIndices({0, 1, 4, 0, 2, 3});
         },
         "index is not below the vertex count"},
        {"odd index bytes", [](MeshFile& f) { f.indexBytes.push_back(0); }, "odd byte count"},
        {"bone beyond bind poses",
         [](MeshFile& f)
         {
             // One bind pose makes bone 0 the only valid one. The skin has an entry for each of
             // the four vertices, so its size is right and only the bone index is wrong.
             f.bindPose.resize(1);
             f.skin.resize(4);
             f.skin[2].boneIndex[1] = 1;
         },
         "Bone influences index is not within the number of bones."},
        {"skin size", [](MeshFile& f) { f.skin.resize(3); }, "Mesh.boneWeights is out of bounds"},
        {"blend shape index",
         [](MeshFile& f)
         {
             // Again the first value past the four vertices.
             f.shapes.vertices.resize(1);
             f.shapes.vertices[0].index = 4;
         },
         "blend shape vertex index"},
        {"compressed bit size",
         [](MeshFile& f)
         {
             // The compressed data is used only when this is set. Three packed values make one
             // vertex, and then only the bit size is spoilt.
             f.compression = 1;
             FillPacked(f.compressed.m_Vertices, {0, 1, 2}, 8);
             f.compressed.m_Vertices.m_BitSize = 40;
         },
         "Corrupt compressed mesh"},
        {"compressed short data",
         [](MeshFile& f)
         {
             // Six values of 8 bits need 6 bytes, and 4 are left.
             f.compression = 1;
             FillPacked(f.compressed.m_Vertices, {0, 1, 2, 3, 4, 5}, 8);
             f.compressed.m_Vertices.m_Data.resize(4);
         },
         "Corrupt compressed mesh"},
        {"compressed normals disagree",
         [](MeshFile& f)
         {
             // One vertex needs two stored normal components, x and y, so three do not fit.
             f.compression = 1;
             FillPacked(f.compressed.m_Vertices, {0, 1, 2}, 8);
             FillPacked(f.compressed.m_Normals, {0, 1, 2}, 8);
         },
         "Corrupt compressed mesh"},
        {"compressed zero-bit vertices without bytes",
         [](MeshFile& f)
         {
             // At zero bits a check of the data size holds for any count, so the count alone would
             // ask for memory for 100 million vertices.
             f.compression = 1;
             f.compressed.m_Vertices.m_NumItems = 3u * 100000000u; // no data needed at 0 bits
             f.compressed.m_Vertices.m_BitSize = 0;
         },
         "Corrupt compressed mesh"},
        {"compressed zero-bit triangles without bytes",
         [](MeshFile& f)
         {
             // One sound vertex is given, so the refusal is about the triangles. Their count is a
             // multiple of 3, and at 2 bytes each the indices would no longer fit a 32-bit size.
             f.compression = 1;
             FillPacked(f.compressed.m_Vertices, {0, 1, 2}, 8);
             f.compressed.m_Triangles.m_NumItems = 0xFFFFFFF0u;
             f.compressed.m_Triangles.m_BitSize = 0;
         },
         "Corrupt compressed mesh"},
        {"compressed weights without bones",
         [](MeshFile& f)
         {
             // A weight of 10 out of 31 needs a bone to go with it, and there are no bone indices.
             f.compression = 1;
             FillPacked(f.compressed.m_Vertices, {0, 1, 2}, 8);
             FillPacked(f.compressed.m_Weights, {10}, 5);
         },
         "Corrupt compressed mesh"},
    };
    for (const Case& c : cases)
    {
        // A fresh sound file for each case, so that one damage cannot hide or cause the next.
        MeshFile file;
        c.damage(file);
        std::string log;
        Mesh* mesh = Load(file, &log);
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        // A refused file must leave nothing half loaded: vertices, submeshes and indices are all
        // gone, whichever of them was damaged.
        EXPECT_EQ(mesh->GetVertexCount(), 0u) << c.name;
        EXPECT_EQ(mesh->GetSubMeshCount(), 0) << c.name;
        EXPECT_TRUE(mesh->GetIndexBuffer().empty()) << c.name;
    }
}

TEST_F(MeshTest, CompressedMeshDecodesPositionsUVsNormalsColoursAndSkin)
{
    MeshFile file;
    // The plain vertex data is emptied, so whatever the mesh has afterwards was decoded from the
    // packed vectors.
    file.compression = 1;
    file.channels.clear();
    file.vertexBytes.clear();
    file.vertexCount = 0;
    file.currentChannels = 0;
    CompressedMesh& c = file.compressed;
    // With start -1 and range 2, 0 decodes to -1 and 255 to 1. The vertices are (-1, 1, -1) and
    // (1, -1, 1).
    FillPacked(c.m_Vertices, {0, 255, 0, 255, 0, 255}, 8); // two vertices
    c.m_Vertices.m_Start = -1.0f;
    c.m_Vertices.m_Range = 2.0f;
    // m_UVInfo 0 and four floats per vertex: two UV sets of two components.
    FillPacked(c.m_UV, {0, 1, 2, 3, 3, 2, 1, 0}, 2);
    // Two bits reach up to 3, so with a range of 3 each packed number decodes to itself.
    c.m_UV.m_Range = 3.0f;
    // The second normal's x and y lie outside the unit circle: z is 0 and x, y are normalised.
    FillPacked(c.m_Normals, {0, 0, 255, 255}, 8);
    c.m_Normals.m_Start = 0.0f;
    c.m_Normals.m_Range = 1.0f;
    // Sign bit 1 stands for a positive z: the first normal has x and y of 0 and becomes (0, 0, 1).
    FillPacked(c.m_NormalSigns, {1, 0}, 1);
    FillPacked(c.m_FloatColors, {255, 0, 0, 255, 0, 255, 0, 255}, 8);
    // Four values per vertex, red, green, blue and alpha, scaled to 0 to 1. The first vertex is
    // red and the second green.
    c.m_FloatColors.m_Range = 1.0f;
    // Vertex 0: one weight of 31. Vertex 1: 10, 10, 5 and the implied 6.
    FillPacked(c.m_Weights, {31, 10, 10, 5}, 5);
    // One index for vertex 0 and four for vertex 1. The fourth weight is implied, but its bone
    // index is still stored.
    FillPacked(c.m_BoneIndices, {2, 0, 1, 2, 3}, 4);
    FillPacked(c.m_Triangles, {0, 1, 1}, 16);
    // The bone indices go up to 3, so four bind poses are the fewest that pass the bone check.
    file.bindPose.resize(4);
    // The default submesh with 6 indices and 4 vertices would lie outside this smaller mesh and be
    // refused.
    file.subMeshes[0].indexCount = 3;
    file.subMeshes[0].vertexCount = 2;
    std::string log;
    Mesh* mesh = Load(file, &log);
    // The skin is not read back below. The empty log is what shows that weights, bone indices and
    // bind poses were accepted together.
    EXPECT_EQ(log, "");
    ASSERT_EQ(mesh->GetVertexCount(), 2u);
    std::vector<Vector3f> positions, normals;
    mesh->ExtractVertexArray(positions);
    EXPECT_EQ(positions[0].x, -1.0f);
    EXPECT_EQ(positions[0].y, 1.0f);
    std::vector<Vector2f> uv0, uv1;
    mesh->ExtractUvArray(0, uv0);
    mesh->ExtractUvArray(1, uv1);
    ASSERT_EQ(uv0.size(), 2u);
    ASSERT_EQ(uv1.size(), 2u);
    EXPECT_EQ(uv0[0].x, 0.0f);
    // The sets are interleaved by vertex: vertex 0 has (0, 1) and (2, 3), vertex 1 has (3, 2) and
    // (1, 0). Had the sets been stored one after the other, this would be 3.
    EXPECT_EQ(uv1[0].x, 2.0f);
    EXPECT_EQ(uv1[1].y, 0.0f);
    mesh->ExtractNormalArray(normals);
    ASSERT_EQ(normals.size(), 2u);
    EXPECT_FLOAT_EQ(normals[0].z, 1.0f);
    // Both components decode to 1, so 1 - x * x - y * y is -1, and a square root taken without a
    // check would give NaN.
    EXPECT_FALSE(std::isnan(normals[1].z));
    EXPECT_EQ(normals[1].z, 0.0f);
    // (1, 1) brought to length 1 is 0.7071 in each component.
    EXPECT_NEAR(normals[1].x, std::sqrt(0.5f), 1e-5);
    std::vector<ColorRGBA32> colors;
    mesh->ExtractColorArray(colors);
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0].r, 255);
    EXPECT_EQ(colors[1].g, 255);
}

TEST_F(MeshTest, ScriptWritesCheckTheirArraysAndReportWithTheirTexts)
{
    Mesh* mesh = NewMesh();
    std::vector<Vector3f> big(65536);
    {
        LogCapture log;
        EXPECT_FALSE(mesh->SetVertices(big.data(), big.size()));
        EXPECT_NE(
            log.Text().find("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."),
            std::string::npos);
    }
    // One vertex fewer than the refused array is accepted, which puts the limit between 65535 and
    // 65536.
    EXPECT_TRUE(mesh->SetVertices(big.data(), 65535));
    const Vector3f quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Shrinking from 65535 to 4 vertices is allowed here because no index refers to the vertices
    // that go.
    ASSERT_TRUE(mesh->SetVertices(quad, 4));
    mesh->SetSubMeshCount(1);
    const uint32_t wide[6] = {0, 1, 2, 0, 2, 65536 + 3};
    {
        LogCapture log;
        // Truncating 65539 to 3 would draw a different triangle; the array is refused instead.
        EXPECT_FALSE(mesh->SetIndices(wide, 6, 0, kPrimitiveTriangles));
        // The first five entries are all valid, so it is the count that is refused. The next call
        // passes three valid indices and fails on submesh 1 alone.
        EXPECT_FALSE(mesh->SetIndices(wide, 5, 0, kPrimitiveTriangles));
        EXPECT_FALSE(mesh->SetIndices(wide, 3, 1, kPrimitiveTriangles));
        // The cast picks the 16-bit overload, as a bare nullptr would fit both.
        EXPECT_FALSE(mesh->SetIndices(static_cast<const uint16_t*>(nullptr), 3, 0, kPrimitiveTriangles));
        // The capture holds the output of all four refused calls, so the texts are searched for
        // together.
        const std::string text = log.Text();
        EXPECT_NE(text.find("above 65535"), std::string::npos);
        EXPECT_NE(text.find("must be a multiple of 3."), std::string::npos);
        EXPECT_NE(text.find("Failed setting triangles. Submesh index is out of bounds."), std::string::npos);
        EXPECT_NE(text.find("failed setting triangles. triangles is NULL"), std::string::npos);
    }
    const uint32_t good[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(good, 6, 0, kPrimitiveTriangles));
    {
        LogCapture log;
        // The triangles set above use index 3, which three vertices would no longer cover.
        const Vector3f three[3] = {};
        EXPECT_FALSE(mesh->SetVertices(three, 3));
        EXPECT_NE(log.Text().find("Mesh.vertices is too small."), std::string::npos);
    }
    // The bounds are still those of the quad, so the refused write has changed nothing.
    EXPECT_EQ(mesh->GetBounds().GetMax().x, 1.0f);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 4u);
}

TEST_F(MeshTest, SetIndicesShiftsTheFollowingSubMeshes)
{
    Mesh* mesh = NewMesh();
    const Vector3f v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(v, 4));
    mesh->SetSubMeshCount(2);
    const uint16_t a[3] = {0, 1, 2}, b[3] = {0, 2, 3}, a2[6] = {0, 1, 2, 2, 1, 0};
    ASSERT_TRUE(mesh->SetIndices(a, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(b, 3, 1, kPrimitiveTriangles));
    // Submesh 0 grows from 6 to 12 bytes. The indices of submesh 1 have to move from byte 6 to
    // byte 12, or they would be overwritten.
    ASSERT_TRUE(mesh->SetIndices(a2, 6, 0, kPrimitiveTriangles));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    std::vector<uint32_t> out;
    ASSERT_TRUE(mesh->GetIndices(out, 1));
    // The values themselves stay the same; only their place in the buffer has changed.
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(mesh->GetTotalIndexCount(), 9u);
}
