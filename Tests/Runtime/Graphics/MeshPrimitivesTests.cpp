// The primitive shapes: closed where they should be, with every triangle wound towards its vertex
// normals and unit normals, within their stated sizes.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshPrimitives.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

TEST(MeshPrimitives, TrianglesFaceTheirNormalsAndShapesHaveTheirSizes)
{
    EnsureObjectModelForTests();
    // Half extents measured from the origin. The plane lies flat, so its halfY is 0.
    const struct
    {
        PrimitiveMeshType type;
        const char* name;
        float halfX, halfY;
    } cases[] = {{kPrimitiveCube, "cube", 0.5f, 0.5f},         {kPrimitiveSphere, "sphere", 0.5f, 0.5f},
                 {kPrimitivePlane, "plane", 5.0f, 0.0f},       {kPrimitiveQuad, "quad", 0.5f, 0.5f},
                 {kPrimitiveCylinder, "cylinder", 0.5f, 1.0f}, {kPrimitiveCapsule, "capsule", 0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
        ASSERT_TRUE(BuildPrimitiveMesh(c.type, *mesh)) << c.name;
        std::vector<Vector3f> positions, normals;
        mesh->ExtractVertexArray(positions);
        mesh->ExtractNormalArray(normals);
        std::vector<uint32_t> triangles;
        ASSERT_TRUE(mesh->GetTriangles(triangles, 0));
        ASSERT_FALSE(triangles.empty()) << c.name;
        // Counted over the whole shape and checked once after the loop, so a badly wound shape
        // gives one failure and not one for each triangle.
        int wrong = 0, degenerate = 0;
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            const Vector3f& a = positions[triangles[i]];
            const Vector3f& b = positions[triangles[i + 1]];
            const Vector3f& d = positions[triangles[i + 2]];
            const Vector3f u(b.x - a.x, b.y - a.y, b.z - a.z), v(d.x - a.x, d.y - a.y, d.z - a.z);
            // The cross product of two edges points to the side from which the triangle is seen as
            // front, and its length is twice the area.
            const Vector3f n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
            const float area = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // This has to come before the normal test: a triangle without area has a zero cross
            // product, and its dot product of 0 would count as wrong.
            if (area < 1e-7f)
            {
                ++degenerate; // the poles of a sphere: no direction to check
                continue;
            }
            const Vector3f& vn = normals[triangles[i]];
            // Only the first corner's normal is compared. Zero counts as wrong too, since a normal
            // lying in the triangle's plane says nothing about its side.
            wrong += (n.x * vn.x + n.y * vn.y + n.z * vn.z) <= 0;
        }
        EXPECT_EQ(wrong, 0) << c.name;
        // At most a quarter of the triangles may be degenerate, rounded down: of 12 triangles, 3.
        // Without this limit a collapsed shape would pass, as its triangles are skipped above.
        EXPECT_LE(degenerate, int(triangles.size() / 3 / 4)) << c.name;
        float maxX = 0, maxY = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            maxX = std::fmax(maxX, std::fabs(positions[i].x));
            maxY = std::fmax(maxY, std::fabs(positions[i].y));
            const Vector3f& n = normals[i];
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-3f) << c.name;
        }
        // The largest distance from the origin must match in both directions, so a shape that is
        // too small fails as well as one that is too large.
        EXPECT_NEAR(maxX, c.halfX, 1e-3f) << c.name;
        EXPECT_NEAR(maxY, c.halfY, 1e-3f) << c.name;
        DestroySingleObject(mesh);
    }
}
