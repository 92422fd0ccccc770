#pragma once
// The built-in primitive shapes, built into a mesh: positions, normals, UVs and one triangle list.
class Mesh;

enum PrimitiveMeshType
{
    kPrimitiveCube = 0,     // 1 x 1 x 1, centred
    kPrimitiveSphere = 1,   // radius 0.5
    kPrimitivePlane = 2,    // 10 x 10 in XZ, facing +Y, 10 x 10 quads
    kPrimitiveQuad = 3,     // 1 x 1 in XY, facing -Z
    kPrimitiveCylinder = 4, // radius 0.5, height 2, capped
    kPrimitiveCapsule = 5,  // radius 0.5, height 2
};

// Replaces the mesh's geometry with the shape; false (logged) if the mesh refused it.
bool BuildPrimitiveMesh(PrimitiveMeshType type, Mesh& mesh);
