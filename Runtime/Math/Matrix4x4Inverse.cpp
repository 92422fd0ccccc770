#include "Runtime/Math/Matrix4x4Inverse.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan on [in | I], row by row; work on copies so that in and out may alias.
    float a[4][4], inverse[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = in.Get(r, c);
            inverse[r][c] = r == c ? 1.0f : 0.0f;
        }

    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        for (int r = column + 1; r < 4; ++r)
            if (std::fabs(a[r][column]) > std::fabs(a[pivot][column]))
                pivot = r;
        if (a[pivot][column] == 0.0f)
        {
            // A singular matrix has no inverse to pass on; zeros are at least a defined result, the same
            // one the affine inverse gives.
            out.SetZero();
            return false;
        }
        if (pivot != column)
            for (int c = 0; c < 4; ++c)
            {
                std::swap(a[pivot][c], a[column][c]);
                std::swap(inverse[pivot][c], inverse[column][c]);
            }

        const float scale = 1.0f / a[column][column];
        for (int c = 0; c < 4; ++c)
        {
            a[column][c] *= scale;
            inverse[column][c] *= scale;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r == column)
                continue;
            const float factor = a[r][column];
            if (factor == 0.0f)
                continue;
            for (int c = 0; c < 4; ++c)
            {
                a[r][c] -= factor * a[column][c];
                inverse[r][c] -= factor * inverse[column][c];
            }
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = inverse[r][c];
    return true;
}

bool InvertMatrix4x4_General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float* m = in.m_Data;
    // Summing the positive and negative products apart keeps the cancellation to one final subtraction.
    float positive = 0.0f, negative = 0.0f;
    const float products[6] = {m[0] * m[5] * m[10], m[4] * m[9] * m[2],   m[8] * m[1] * m[6],
                               -m[8] * m[5] * m[2], -m[4] * m[1] * m[10], -m[0] * m[9] * m[6]};
    for (float product : products)
    {
        if (product >= 0.0f)
            positive += product;
        else
            negative += product;
    }
    float determinant = positive + negative;
    if (determinant * determinant < 1e-25f)
    {
        out.SetZero();
        return false;
    }
    determinant = 1.0f / determinant;

    float result[16];
    result[0] = (m[5] * m[10] - m[9] * m[6]) * determinant;
    result[1] = -(m[1] * m[10] - m[9] * m[2]) * determinant;
    result[2] = (m[1] * m[6] - m[5] * m[2]) * determinant;
    result[4] = -(m[4] * m[10] - m[8] * m[6]) * determinant;
    result[5] = (m[0] * m[10] - m[8] * m[2]) * determinant;
    result[6] = -(m[0] * m[6] - m[4] * m[2]) * determinant;
    result[8] = (m[4] * m[9] - m[8] * m[5]) * determinant;
    result[9] = -(m[0] * m[9] - m[8] * m[1]) * determinant;
    result[10] = (m[0] * m[5] - m[4] * m[1]) * determinant;

    result[12] = -(m[12] * result[0] + m[13] * result[4] + m[14] * result[8]);
    result[13] = -(m[12] * result[1] + m[13] * result[5] + m[14] * result[9]);
    result[14] = -(m[12] * result[2] + m[13] * result[6] + m[14] * result[10]);

    result[3] = result[7] = result[11] = 0.0f;
    result[15] = 1.0f;
    std::memcpy(out.m_Data, result, sizeof(result));
    return true;
}
