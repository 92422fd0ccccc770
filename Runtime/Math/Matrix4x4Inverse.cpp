#include "Runtime/Math/Matrix4x4Inverse.h"

#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Gauss-Jordan on [in | I]. Rows are swapped through a table of row indices instead of being moved,
    // and only the columns right of the pivot still need eliminating in the left half. Working on copies
    // lets in and out alias.
    float a[4][4], inverse[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = in.Get(r, c);
            inverse[r][c] = r == c ? 1.0f : 0.0f;
        }
    int rows[4] = {0, 1, 2, 3};

    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        float largest = std::fabs(a[rows[column]][column]);
        for (int r = column + 1; r < 4; ++r)
        {
            const float magnitude = std::fabs(a[rows[r]][column]);
            if (magnitude > largest)
            {
                largest = magnitude;
                pivot = r;
            }
        }
        if (largest == 0.0f)
        {
            // A singular matrix has no inverse to pass on; zeros are at least a defined result, the same
            // one the affine inverse gives.
            out.SetZero();
            return false;
        }
        std::swap(rows[pivot], rows[column]);

        float* pivotRow = a[rows[column]];
        float* pivotInverse = inverse[rows[column]];
        const float scale = 1.0f / pivotRow[column];
        for (int c = column + 1; c < 4; ++c)
            pivotRow[c] *= scale;
        for (int c = 0; c < 4; ++c)
            pivotInverse[c] *= scale;

        for (int r = 0; r < 4; ++r)
        {
            if (r == column)
                continue;
            float* row = a[rows[r]];
            float* rowInverse = inverse[rows[r]];
            const float factor = row[column];
            if (factor == 0.0f)
                continue;
            for (int c = column + 1; c < 4; ++c)
                row[c] -= factor * pivotRow[c];
            for (int c = 0; c < 4; ++c)
                rowInverse[c] -= factor * pivotInverse[c];
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = inverse[rows[r]][c];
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
