#pragma once
// Inverses of 4x4 matrices. Both write all zeros to out and return false for a singular matrix; in and out
// may be the same matrix.
#include "Runtime/Math/MathFwd.h"

// Any matrix, by Gaussian elimination with partial pivoting.
bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out);
// Affine matrices only (bottom row 0, 0, 0, 1), which is cheaper.
bool InvertMatrix4x4_General3D(const Matrix4x4f& in, Matrix4x4f& out);
