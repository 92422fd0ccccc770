/*
 * Generates each shape as plain arrays in a Builder, then hands them to the mesh in one go. Flat
 * shapes use Grid directly, round ones pass a profile to Revolve, the cylinder adds two Caps, and
 * the cube places its own corners. Shapes append to the same Builder, so several pieces can form
 * one triangle list.
 */
#include "Runtime/Graphics/Mesh/MeshPrimitives.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// The three vertex arrays grow together in Add, so one index addresses all of them. Indices are
// 16-bit, which caps a shape at 65536 vertices; the largest here, the capsule, has 25 x 25 = 625.
struct Builder
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> indices;

    uint16_t Add(const Vector3f& p, const Vector3f& n, const Vector2f& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return uint16_t(positions.size() - 1);
    }
    // Wound so that (b - a) x (c - a) points along the normal, for every shape alike.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        // Both triangles share the diagonal from a to c, so the corners must be passed in order
        // around the edge.
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    // A (columns + 1) x (rows + 1) grid, `at(u, v)` giving position and normal for u, v in [0, 1].
    template <class F>
    void Grid(int columns, int rows, F at, float v0 = 0, float v1 = 1)
    {
        // Offsets the grid's indices past vertices that are already in the builder.
        const uint16_t first = uint16_t(positions.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c)
            {
                // Both ends are included, so u and v reach exactly 1; columns and rows must be at
                // least 1. v0 and v1 remap only the texture coordinate, while `at` still receives
                // the full range.
                const float u = float(c) / float(columns), v = float(r) / float(rows);
                Vector3f p, n;
                at(u, v, p, n);
                Add(p, n, Vector2f(u, v0 + (v1 - v0) * v));
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                // Vertices lie row by row, columns + 1 to a row. With 10 columns, the first quad
                // is 0, 11, 12, 1: up one row, across, and back down.
                const uint16_t i = uint16_t(first + r * (columns + 1) + c);
                Quad(i, uint16_t(i + columns + 1), uint16_t(i + columns + 2), uint16_t(i + 1));
            }
    }
};

Vector3f Normalized(const Vector3f& v)
{
    // A zero vector comes back unchanged rather than being divided by zero.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

void Cube(Builder& b)
{
    // In each row, up x right equals the normal, which is what makes the quad below face outwards.
    // A changed row must keep this.
    const struct
    {
        Vector3f normal, right, up;
    } faces[6] = {
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& f : faces)
    {
        const auto corner = [&](float sx, float sy)
        {
            return Vector3f(0.5f * (f.normal.x + sx * f.right.x + sy * f.up.x),
                            0.5f * (f.normal.y + sx * f.right.y + sy * f.up.y),
                            0.5f * (f.normal.z + sx * f.right.z + sy * f.up.z));
        };
        // Each face adds its own four corners, 24 in all, because vertices shared between faces
        // could not hold separate flat normals.
        const uint16_t a = b.Add(corner(-1, -1), f.normal, Vector2f(0, 0));
        const uint16_t c = b.Add(corner(1, -1), f.normal, Vector2f(1, 0));
        const uint16_t d = b.Add(corner(1, 1), f.normal, Vector2f(1, 1));
        const uint16_t e = b.Add(corner(-1, 1), f.normal, Vector2f(0, 1));
        b.Quad(a, e, d, c);
    }
}

// A surface of revolution around Y: radius r(v) and height y(v), with normals from the profile.
void Revolve(Builder& b, int segments, int rings, float (*radius)(float), float (*height)(float))
{
    // Height must rise with v; a falling profile would turn both the normals and the winding
    // inwards. The columns at u = 0 and u = 1 share positions but not texture coordinates, which
    // gives the seam its own vertices.
    b.Grid(segments, rings,
           [&](float u, float v, Vector3f& p, Vector3f& n)
           {
               const float angle = u * 2 * kPi;
               const float r = radius(v), y = height(v);
               // The profile's slope gives the normal's vertical part.
               const float dv = 1e-3f;
               // Samples are clamped to the profile's ends, so the first and last rings use a
               // one-sided difference. Only the direction counts, as the result is normalized. At
               // the sphere's bottom dy is tiny against dr, so the normal points almost straight
               // down.
               const float dr = radius(std::fmin(v + dv, 1)) - radius(std::fmax(v - dv, 0));
               const float dy = height(std::fmin(v + dv, 1)) - height(std::fmax(v - dv, 0));
               p = Vector3f(r * std::sin(angle), y, -r * std::cos(angle));
               n = Normalized(Vector3f(dy * std::sin(angle), -dr, -dy * std::cos(angle)));
           });
}

void Cap(Builder& b, int segments, float y, bool up)
{
    const Vector3f normal(0, up ? 1.0f : -1.0f, 0);
    // The cap has its own centre and rim instead of reusing the side's vertices, whose normals
    // point sideways. For 24 segments that is 26 vertices, the last rim one repeating the first.
    const uint16_t centre = b.Add(Vector3f(0, y, 0), normal, Vector2f(0.5f, 0.5f));
    const uint16_t first = uint16_t(b.positions.size());
    for (int s = 0; s <= segments; ++s)
    {
        const float angle = float(s) / float(segments) * 2 * kPi;
        b.Add(Vector3f(0.5f * std::sin(angle), y, -0.5f * std::cos(angle)), normal,
              Vector2f(0.5f + 0.5f * std::sin(angle), 0.5f - 0.5f * std::cos(angle)));
    }
    for (int s = 0; s < segments; ++s)
    {
        // The angle grows from a to c, so the order is swapped between the caps to keep each one
        // facing along its normal.
        const uint16_t a = uint16_t(first + s), c = uint16_t(first + s + 1);
        if (up)
            b.indices.insert(b.indices.end(), {centre, c, a});
        else
            b.indices.insert(b.indices.end(), {centre, a, c});
    }
}
} // namespace

bool BuildPrimitiveMesh(PrimitiveMeshType type, Mesh& mesh)
{
    Builder b;
    switch (type)
    {
    case kPrimitiveCube:
        Cube(b);
        break;
    case kPrimitiveSphere:
        Revolve(
            b, 24, 16, [](float v) { return 0.5f * std::sin(v * kPi); },
            [](float v) { return -0.5f * std::cos(v * kPi); });
        break;
    case kPrimitivePlane:
        b.Grid(10, 10,
               [](float u, float v, Vector3f& p, Vector3f& n)
               {
                   // x and z both run from 5 down to -5. Reversing just one of them would turn the
                   // triangles to face down.
                   p = Vector3f(5 - 10 * u, 0, 5 - 10 * v);
                   n = Vector3f(0, 1, 0);
               });
        break;
    case kPrimitiveQuad:
        b.Grid(1, 1,
               [](float u, float v, Vector3f& p, Vector3f& n)
               {
                   p = Vector3f(u - 0.5f, v - 0.5f, 0);
                   n = Vector3f(0, 0, -1);
               });
        break;
    case kPrimitiveCylinder:
        // A constant radius makes dr zero, so the side normals are exactly horizontal, and a
        // single ring is enough.
        Revolve(
            b, 24, 1, [](float) { return 0.5f; }, [](float v) { return 2 * v - 1; });
        Cap(b, 24, 1, true);
        Cap(b, 24, -1, false);
        break;
    case kPrimitiveCapsule:
        // Two hemispheres joined by a cylinder of height 1: v in [0, 1/3] bottom, [2/3, 1] top.
        Revolve(
            b, 24, 24,
            [](float v)
            {
                // The factor 1.5 stretches a third of v over a quarter turn: at v = 1/3 the angle
                // is pi / 2 and the radius 0.5, meeting the cylinder. The 24 rings put 8 in each
                // part, so rings fall on both joints.
                if (v < 1.0f / 3)
                    return 0.5f * std::sin(v * 1.5f * kPi);
                if (v > 2.0f / 3)
                    return 0.5f * std::sin((1 - v) * 1.5f * kPi);
                return 0.5f;
            },
            [](float v)
            {
                if (v < 1.0f / 3)
                    return -0.5f - 0.5f * std::cos(v * 1.5f * kPi);
                if (v > 2.0f / 3)
                    return 0.5f + 0.5f * std::cos((1 - v) * 1.5f * kPi);
                // Runs from -0.5 at v = 1/3 to 0.5 at v = 2/3, matching the hemispheres' rims.
                return (v - 0.5f) * 3;
            });
        break;
    }
    mesh.Clear();
    // Stops at the first refusal, so later arrays are not tried. Indices follow once the vertices
    // they refer to are in place.
    if (!mesh.SetVertices(b.positions.data(), b.positions.size()) ||
        !mesh.SetNormals(b.normals.data(), b.normals.size()) || !mesh.SetUv(0, b.uvs.data(), b.uvs.size()))
        return false;
    mesh.SetSubMeshCount(1);
    if (!mesh.SetIndices(b.indices.data(), b.indices.size(), 0, kPrimitiveTriangles))
        return false;
    mesh.RecalculateBounds();
    return true;
}
