// A cube written by the test as glTF (.gltf with an embedded buffer, and .glb) comes out of
// zelta-build and the engine's mesh reader with exactly its positions, normals and texture
// coordinates (V flipped to the engine's bottom-left origin), whatever order the vertex optimiser
// gave them; a hierarchy of nodes is flattened with its transforms; a damaged model file fails the
// build naming the file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/Base64.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
using Corner = std::array<float, 8>; // position, normal, uv

// 24 vertices (4 per face, each with the face's normal), 12 triangles.
void MakeCube(std::vector<float>& positions, std::vector<float>& normals, std::vector<float>& uvs,
              std::vector<uint16_t>& indices)
{
    // The faces come in pairs, positive side before negative, along x, y and z, so f / 2 gives the
    // axis of a face's normal: face 3, (0, -1, 0), lies on axis 1.
    const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        const float* n = kFaces[f];
        // Two axes spanning the face.
        const int axis = f / 2;
        // u and v are the two axes after the normal's own, counted round: for axis 1 (y), u is z
        // and v is x. The tangent check in the first test relies on this same rule.
        float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
        u[(axis + 1) % 3] = 1;
        v[(axis + 2) % 3] = 1;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Taken before the face's own vertices are pushed. For face 2 the array holds 24 floats,
        // so its four corners are numbered from 8.
        const uint16_t base = uint16_t(positions.size() / 3);
        for (int c = 0; c < 4; ++c)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Half a unit out along the normal and half a unit either way along u and v.
                // Corner 0 of face 0 is (0.5, -0.5, -0.5), and all coordinates end up as 0.5 or
                // -0.5.
                positions.push_back(0.5f * n[k] + 0.5f * (corners[c][0] * u[k] + corners[c][1] * v[k]));
                normals.push_back(n[k]);
            }
            // U grows along the u axis, from 0.25 at corners 0 and 3 to 0.75 at corners 1 and 2.
            // This is what makes u the face's tangent direction.
            uvs.push_back(c == 1 || c == 2 ? 0.75f : 0.25f);
            // The lower edge differs from face to face, 0 to 0.625, and stays below the upper edge
            // at 0.875. The values are all eighths, which floats hold exactly, so the V flip
            // brings in no rounding error.
            uvs.push_back(c >= 2 ? 0.875f : float(f) / 8.0f); // never a zero-area UV face
        }
        // Two triangles share the diagonal from corner 0 to corner 2 and run round the face in the
        // same direction.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(base + i));
    }
}

// Appends the raw bytes of the values in the machine's own byte order. glTF buffers are
// little-endian, so the tests count on a little-endian host.
template <class T>
void Append(std::string& buffer, const std::vector<T>& values)
{
    buffer.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// The glTF document; `uri` empty for a .glb (the buffer is the binary chunk).
// `nodes` is the document's node list; node 0 is the scene's root.
std::string GltfJson(size_t positionsBytes, size_t normalsBytes, size_t uvsBytes, size_t indicesBytes,
                     size_t totalBytes, const std::string& uri, const std::string& nodes = R"([{"mesh": 0}])")
{
    // The four buffer views follow each other without gaps in the order positions, normals,
    // texture coordinates, indices, so callers must append the arrays in that order. For the cube
    // they start at 0, 288, 576 and 768. The counts of 24 and 36 and the position limits are fixed
    // text, so the document describes MakeCube's output and no other mesh.
    std::ostringstream json;
    json
        << R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": )" << nodes
        << ","
        << R"("meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3}]}],)"
        << R"("buffers": [{"byteLength": )" << totalBytes << (uri.empty() ? "" : ", \"uri\": \"" + uri + "\"")
        << "}],"
        << R"("bufferViews": [)"
        << R"({"buffer": 0, "byteOffset": 0, "byteLength": )" << positionsBytes << "},"
        << R"({"buffer": 0, "byteOffset": )" << positionsBytes << R"(, "byteLength": )" << normalsBytes
        << "},"
        << R"({"buffer": 0, "byteOffset": )" << positionsBytes + normalsBytes << R"(, "byteLength": )"
        << uvsBytes << "},"
        << R"({"buffer": 0, "byteOffset": )" << positionsBytes + normalsBytes + uvsBytes
        << R"(, "byteLength": )" << indicesBytes << "}],"
        << R"("accessors": [)"
        << R"({"bufferView": 0, "componentType": 5126, "count": 24, "type": "VEC3", "min": [-0.5, -0.5, -0.5], "max": [0.5, 0.5, 0.5]},)"
        << R"({"bufferView": 1, "componentType": 5126, "count": 24, "type": "VEC3"},)"
        << R"({"bufferView": 2, "componentType": 5126, "count": 24, "type": "VEC2"},)"
        << R"({"bufferView": 3, "componentType": 5123, "count": 36, "type": "SCALAR"}]})";
    return json.str();
}

// Runs the real zelta-build program on a project whose single asset is a model file named by the
// test. The project folder must exist before Build is called, because opening project.json for
// writing does not create folders.
class BuildMeshImportTest : public SceneFileTest
{
protected:
    // Returns the tool's exit code, or -1 if it did not exit normally, such as when a signal ended
    // it. The tool's standard error goes to a file and comes back in err, replacing what err held.
    int Build(const std::string& model, std::string& err)
    {
        const fs::path project = Path("project");
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete on disk before the tool starts. A later call overwrites the project with its
        // own model.
        std::ofstream(project / "project.json")
            << R"({"assets": [{"name": "Cube", "class": "Mesh", "source": ")" << model << R"("}]})";
        // The tool is found from the running test program: two levels up from the executable, then
        // into Tools/Build. A test program at out/Tests/Run would use out/Tools/Build/zelta-build,
        // so moving either one in the build tree breaks this.
        const std::string tool =
            (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools/Build/zelta-build")
                .string();
        const std::string command =
            tool + " --quiet " + project.string() + " " + Path("app") + " 2>" + Path("err");
        // std::system gives a wait status, not an exit code, so it has to be unpacked with the
        // macros below before it can be compared with 0 or 1.
        const int status = std::system(command.c_str());
        std::ifstream in(Path("err"));
        std::stringstream text;
        text << in.rdbuf();
        err = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(BuildMeshImportTest, GltfAndGlbCubeKeepTheirVertices)
{
    std::vector<float> positions, normals, uvs;
    std::vector<uint16_t> indices;
    MakeCube(positions, normals, uvs, indices);
    std::string buffer;
    Append(buffer, positions);
    Append(buffer, normals);
    Append(buffer, uvs);
    Append(buffer, indices);
    // Pads the buffer to the four-byte boundary that .glb chunks need. The padding lies after the
    // last buffer view, so no view's offset or length changes.
    while (buffer.size() % 4 != 0)
        buffer.push_back('\0');
    // Sizes in bytes: floats take four and indices two, giving 288, 288, 192 and 72 for the cube,
    // 840 together.
    const size_t p = positions.size() * 4, n = normals.size() * 4, t = uvs.size() * 4, i = indices.size() * 2;
    fs::create_directories(Path("project/Models"));
    std::ofstream(Path("project/Models/cube.gltf"))
        << GltfJson(p, n, t, i, buffer.size(),
                    std::string("data:application/octet-stream;base64,") + Base64Encode(buffer).c_str());
    {
        std::string json = GltfJson(p, n, t, i, buffer.size(), "");
        // The JSON chunk is padded with spaces, which a JSON parser skips after the document. This
        // must come before the lengths are written, since they count the padding.
        while (json.size() % 4 != 0)
            json.push_back(' ');
        std::string glb = "glTF";
        auto put32 = [&glb](uint32_t value) { glb.append(reinterpret_cast<const char*>(&value), 4); };
        put32(2);
        // The whole file's length: the 12-byte file header, then an 8-byte header and the contents
        // for each of the two chunks.
        put32(uint32_t(12 + 8 + json.size() + 8 + buffer.size()));
        put32(uint32_t(json.size()));
        glb += "JSON";
        glb += json;
        put32(uint32_t(buffer.size()));
        // The length is given because the chunk tag ends in a zero byte. Appending it as a plain C
        // string would stop at three bytes and shift the buffer after it.
        glb.append("BIN\0", 4);
        glb += buffer;
        std::ofstream(Path("project/Models/cube.glb"), std::ios::binary) << glb;
    }
    // The triangles as corner triples, each rotated to start at its smallest corner.
    auto canonical = [](std::vector<std::array<Corner, 3>> triangles)
    {
        // Rotating keeps the winding, where sorting the corners would lose it: (C, A, B) becomes
        // (A, B, C), while the reversed triangle (A, C, B) still compares as different.
        for (auto& triangle : triangles)
            std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
        // With the triangles sorted too, neither the order of the triangles nor the numbering of
        // the vertices affects the comparison.
        std::sort(triangles.begin(), triangles.end());
        return triangles;
    };
    std::vector<std::array<Corner, 3>> expected;
    for (size_t k = 0; k < indices.size(); k += 3)
    {
        std::array<Corner, 3> triangle;
        for (int c = 0; c < 3; ++c)
        {
            const size_t v = indices[k + size_t(c)];
            // The corners are looked up through the indices, so the comparison is by value. V is
            // flipped here as the importer should flip it: 0.875 becomes 0.125.
            triangle[size_t(c)] = {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2],
                                   normals[v * 3],   normals[v * 3 + 1],   normals[v * 3 + 2],
                                   uvs[v * 2],       1.0f - uvs[v * 2 + 1]};
        }
        expected.push_back(triangle);
    }
    expected = canonical(expected);

    for (const char* model : {"Models/cube.gltf", "Models/cube.glb"})
    {
        SCOPED_TRACE(model);
        // Without this the second model could be checked against files left by the first one's
        // build.
        fs::remove_all(Path("app"));
        std::string err;
        ASSERT_EQ(Build(model, err), 0) << err;
        // The current persistent manager is dropped before one is set up over the folder just
        // built, so the mesh is looked up in this build's files.
        CleanupPersistentManager();
        InitPathNamePersistentManager(Path("app/resources/Data").c_str());
        Mesh* mesh =
            PPtr<Mesh>(GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 2));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(std::string(mesh->GetName()), "Cube");
        std::vector<Vector3f> loadedPositions, loadedNormals;
        std::vector<Vector2f> loadedUvs;
        mesh->ExtractVertexArray(loadedPositions);
        mesh->ExtractNormalArray(loadedNormals);
        mesh->ExtractUvArray(0, loadedUvs);
        // The count must stay at 24. The three faces that meet at a cube corner have different
        // normals, so their vertices cannot be merged.
        ASSERT_EQ(loadedPositions.size(), 24u);
        ASSERT_EQ(loadedNormals.size(), 24u);
        ASSERT_EQ(loadedUvs.size(), 24u);
        std::vector<uint32_t> triangles;
        ASSERT_TRUE(mesh->GetTriangles(triangles, 0));
        ASSERT_EQ(triangles.size(), 36u);
        std::vector<std::array<Corner, 3>> got;
        for (size_t k = 0; k < triangles.size(); k += 3)
        {
            std::array<Corner, 3> triangle;
            for (int c = 0; c < 3; ++c)
            {
                const uint32_t v = triangles[k + size_t(c)];
                const Vector3f& a = loadedPositions[v];
                const Vector3f& b = loadedNormals[v];
                triangle[size_t(c)] = {a.x, a.y, a.z, b.x, b.y, b.z, loadedUvs[v].x, loadedUvs[v].y};
            }
            got.push_back(triangle);
        }
        // An exact comparison is possible because the positions, normals and texture coordinates
        // are all small binary fractions. Zero and negative zero also compare as equal.
        EXPECT_EQ(canonical(got), expected);
        // Tangents follow the texture's U direction: each face's first spanning axis.
        const VertexData& vertices = mesh->GetVertexData();
        // The model files list no tangents, so a tangent channel here can only have been added on
        // the way from the model to the loaded mesh.
        ASSERT_TRUE(vertices.HasChannel(kShaderChannelTangent));
        const uint8_t* tangent = vertices.GetChannelPointer(kShaderChannelTangent);
        for (size_t v = 0; v < loadedNormals.size();
             ++v, tangent += vertices.GetChannelStride(kShaderChannelTangent))
        {
            float t[4];
            // The channel is raw vertex memory stepped through by its stride, so the four floats
            // are copied out rather than read through a cast pointer.
            std::memcpy(t, tangent, sizeof(t));
            const Vector3f& normal = loadedNormals[v];
            // The one non-zero component of the normal gives the face's axis, and the tangent must
            // point along the next one: normal (0, -1, 0) is axis 1, so the tangent is (0, 0, 1).
            const int axis = normal.x != 0 ? 0 : normal.y != 0 ? 1 : 2;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(t[k], k == (axis + 1) % 3 ? 1.0f : 0.0f, 1e-5f) << "vertex " << v;
            // The fourth component is a sign, and both 1 and -1 are accepted.
            EXPECT_EQ(std::fabs(t[3]), 1.0f);
        }
        DestroySingleObject(mesh);
    }
}

// Node transforms are applied: the root moves its children by (10, 0, 0); its first child draws the
// cube turned half a turn about Y and scaled by 2, its second the cube as it is. Both copies come
// out in one sub-mesh (one material), normals turned with their faces.
TEST_F(BuildMeshImportTest, NodeHierarchyIsFlattenedWithItsTransforms)
{
    std::vector<float> positions, normals, uvs;
    std::vector<uint16_t> indices;
    MakeCube(positions, normals, uvs, indices);
    std::string buffer;
    Append(buffer, positions);
    Append(buffer, normals);
    Append(buffer, uvs);
    Append(buffer, indices);
    while (buffer.size() % 4 != 0)
        buffer.push_back('\0');
    fs::create_directories(Path("project/Models"));
    // Both child nodes name mesh 0, so the single cube in the buffer has to come out twice, with a
    // different transform each time.
    std::ofstream(Path("project/Models/pair.gltf")) << GltfJson(
        positions.size() * 4, normals.size() * 4, uvs.size() * 4, indices.size() * 2, buffer.size(),
        std::string("data:application/octet-stream;base64,") + Base64Encode(buffer).c_str(),
        R"([{"children": [1, 2], "translation": [10, 0, 0]},
                        {"mesh": 0, "rotation": [0, 1, 0, 0], "scale": [2, 2, 2]},
                        {"mesh": 0}])");
    // Corners rounded to a fine grid: the transform's products need not be exact.
    auto round = [](float value) { return std::round(value * 4096.0f) / 4096.0f; };
    std::vector<std::array<Corner, 3>> expected;
    // Copy 0 is the turned and scaled child, copy 1 the plain one. Both include the root's move.
    for (int copy = 0; copy < 2; ++copy)
    {
        for (size_t k = 0; k < indices.size(); k += 3)
        {
            std::array<Corner, 3> triangle;
            for (int c = 0; c < 3; ++c)
            {
                const size_t v = indices[k + size_t(c)];
                const float x = positions[v * 3], y = positions[v * 3 + 1], z = positions[v * 3 + 2];
                const float nx = normals[v * 3], ny = normals[v * 3 + 1], nz = normals[v * 3 + 2];
                // The half turn about Y negates x and z, the scale doubles all three, and the root
                // then adds 10 to x: corner (0.5, 0.5, 0.5) becomes (9, 1, -1). Normals are turned
                // but neither moved nor scaled, so they keep unit length.
                triangle[size_t(c)] =
                    copy == 0
                        ? Corner{10 - 2 * x, 2 * y, -2 * z, -nx, ny, -nz, uvs[v * 2], 1.0f - uvs[v * 2 + 1]}
                        : Corner{10 + x, y, z, nx, ny, nz, uvs[v * 2], 1.0f - uvs[v * 2 + 1]};
                // Rounding comes before the smallest corner is picked. Otherwise tiny differences
                // could make the expected and loaded copies of a triangle start at different
                // corners.
                for (float& value : triangle[size_t(c)])
                    value = round(value);
            }
            std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
            expected.push_back(triangle);
        }
    }
    std::sort(expected.begin(), expected.end());

    std::string err;
    ASSERT_EQ(Build("Models/pair.gltf", err), 0) << err;
    CleanupPersistentManager();
    InitPathNamePersistentManager(Path("app/resources/Data").c_str());
    Mesh* mesh = PPtr<Mesh>(GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 2));
    ASSERT_NE(mesh, nullptr);
    std::vector<Vector3f> loadedPositions, loadedNormals;
    std::vector<Vector2f> loadedUvs;
    mesh->ExtractVertexArray(loadedPositions);
    mesh->ExtractNormalArray(loadedNormals);
    mesh->ExtractUvArray(0, loadedUvs);
    // Twice the cube's 24 vertices, as the copies have different positions and cannot share any.
    ASSERT_EQ(loadedPositions.size(), 48u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    std::vector<uint32_t> triangles;
    ASSERT_TRUE(mesh->GetTriangles(triangles, 0));
    ASSERT_EQ(triangles.size(), 72u);
    std::vector<std::array<Corner, 3>> got;
    for (size_t k = 0; k < triangles.size(); k += 3)
    {
        std::array<Corner, 3> triangle;
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t v = triangles[k + size_t(c)];
            const Vector3f& a = loadedPositions[v];
            const Vector3f& b = loadedNormals[v];
            triangle[size_t(c)] = {a.x, a.y, a.z, b.x, b.y, b.z, loadedUvs[v].x, loadedUvs[v].y};
            // The same rounding as on the expected side, again before the rotation: 9.0000005 and
            // 9 both become 9.
            for (float& value : triangle[size_t(c)])
                value = round(value);
        }
        std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
        got.push_back(triangle);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // The bounds hold both copies: x from 9 (the turned, doubled cube) to 11.
    EXPECT_NEAR(mesh->GetBounds().GetMin().x, 9.0f, 1e-5f);
    // Both limits come from the doubled cube, 10 minus 1 and 10 plus 1. The plain copy reaches
    // just 10.5, so a lost scale would show here as well.
    EXPECT_NEAR(mesh->GetBounds().GetMax().x, 11.0f, 1e-5f);
    DestroySingleObject(mesh);
}

TEST_F(BuildMeshImportTest, CorruptModelNamesTheFile)
{
    fs::create_directories(Path("project/Models"));
    // The text breaks off inside the primitives array, so it is not complete JSON and cannot be
    // parsed.
    std::ofstream(Path("project/Models/broken.gltf"))
        << R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [)";
    std::string err;
    // The exit code must be exactly 1, which tells a reported error from a crash (-1) and from a
    // tool the shell could not find (127).
    EXPECT_EQ(Build("Models/broken.gltf", err), 1);
    // The message is checked in two parts because the path between them begins with the test's own
    // temporary folder.
    EXPECT_NE(err.find("asset 'Cube': cannot import '"), std::string::npos) << err;
    EXPECT_NE(err.find("Models/broken.gltf"), std::string::npos) << err;
    // A failed build must not leave an output folder behind.
    EXPECT_FALSE(fs::exists(Path("app")));
}
} // namespace
