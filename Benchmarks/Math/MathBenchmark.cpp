// Quaternion product, TRS construction and 4x4 inverses against plain scalar loops over raw floats
// doing the same arithmetic: the ratio shows what the value types and their helpers cost.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Matrix4x4Inverse.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int kCount = 1024;

// Element i of each vector belongs together: affine[i] is built from translations[i],
// rotationsA[i] and scales[i], and projective[i] is affine[i] with three elements changed.
struct Inputs
{
    std::vector<Quaternionf> rotationsA, rotationsB;
    std::vector<Vector3f> translations, scales;
    std::vector<Matrix4x4f> affine, projective;

    Inputs()
    {
        // A fixed seed gives every benchmark run the same inputs.
        std::mt19937 engine(17);
        std::uniform_real_distribution<float> range(-1.0f, 1.0f);
        for (int i = 0; i < kCount; ++i)
        {
            // With w fixed at 1 before normalizing, the length is at least 1, so Normalize never
            // sees a zero quaternion.
            rotationsA.push_back(Normalize(Quaternionf(range(engine), range(engine), range(engine), 1.0f)));
            rotationsB.push_back(Normalize(Quaternionf(range(engine), range(engine), range(engine), 1.0f)));
            translations.push_back(Vector3f(range(engine), range(engine), range(engine)) * 10.0f);
            // Each scale lies between 1 and 3, never near zero, which keeps the affine matrices
            // invertible.
            scales.push_back(Vector3f(2.0f + range(engine), 2.0f + range(engine), 2.0f + range(engine)));
            Matrix4x4f m;
            m.SetTRS(translations.back(), rotationsA.back(), scales.back());
            affine.push_back(m);
            // The affine copy is already stored, so these writes reach only the projective matrix.
            // They break the 0, 0, 0, 1 pattern that an affine inverse relies on.
            m.Get(3, 0) = 0.1f * range(engine);
            m.Get(3, 2) = -1.0f;
            m.Get(3, 3) = 0.5f;
            projective.push_back(m);
        }
    }
};

const Inputs& GetInputs()
{
    // Built on the first call and shared afterwards. Callers fetch it before their timed loop, so
    // construction is not measured.
    static const Inputs s_Inputs;
    return s_Inputs;
}

void QuaternionProduct_Baseline(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    // Walks the quaternions as one flat float array, which requires Quaternionf to be exactly four
    // packed floats in the order x, y, z, w.
    const float* a = &in.rotationsA[0].x;
    const float* b = &in.rotationsB[0].x;
    std::vector<float> out(kCount * 4);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            const float* p = a + i * 4;
            const float* q = b + i * 4;
            float* r = out.data() + i * 4;
            // The Hamilton product p * q, with w at index 3. For p = q = (1, 0, 0, 0) the first
            // three results are 0 and r[3] is -1, as i * i = -1 demands.
            r[0] = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
            r[1] = p[3] * q[1] + p[1] * q[3] + p[2] * q[0] - p[0] * q[2];
            r[2] = p[3] * q[2] + p[2] * q[3] + p[0] * q[1] - p[1] * q[0];
            r[3] = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
        }
        // The first call lets the output pointer escape and the second treats memory as read, so
        // together they keep the stores in the loop from being removed.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void QuaternionProduct_Quaternionf(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Quaternionf> out(kCount);
    // The same work and output barriers as the baseline, so the difference comes from the
    // quaternion type and its operator.
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = in.rotationsA[i] * in.rotationsB[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void SetTRS_Baseline(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<float> out(kCount * 16);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            const Quaternionf& q = in.rotationsA[i];
            const Vector3f& t = in.translations[i];
            const Vector3f& s = in.scales[i];
            float* m = out.data() + i * 16;
            // The doubled components are shared by the products below, so a term such as 2xy costs
            // one multiplication, q.x * y2.
            const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
            const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2,
                        yz = q.y * z2;
            const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
            // Each group of four floats is one column: three rotation axes, each multiplied by its
            // own scale, then the translation. For a quarter turn about z, z and w are about
            // 0.7071, so zz and wz are 1; m[0] becomes 0 and m[1] becomes s.x, turning the x axis
            // onto y.
            m[0] = (1 - (yy + zz)) * s.x;
            m[1] = (xy + wz) * s.x;
            m[2] = (xz - wy) * s.x;
            m[3] = 0;
            m[4] = (xy - wz) * s.y;
            m[5] = (1 - (xx + zz)) * s.y;
            m[6] = (yz + wx) * s.y;
            m[7] = 0;
            m[8] = (xz + wy) * s.z;
            m[9] = (yz - wx) * s.z;
            m[10] = (1 - (xx + yy)) * s.z;
            m[11] = 0;
            m[12] = t.x;
            m[13] = t.y;
            m[14] = t.z;
            m[15] = 1;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void SetTRS_Matrix4x4f(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i].SetTRS(in.translations[i], in.rotationsA[i], in.scales[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The textbook adjugate inverse of a general 4x4 matrix, written out in scalars.
bool ReferenceInverse(const float* m, float* inv)
{
    // The output must not overlap the input, since m is still read after inv is written. Elements
    // 0, 4, 8 and 12 come first here and are the cofactors that the determinant reuses.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along m[0] to m[3] using the unscaled cofactors. For a diagonal of 2, 2, 2, 1,
    // inv[0] is 4 and the determinant is 2 * 4 = 8, so scaling by 1/8 gives 0.5.
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is rejected, so a nearly singular matrix still counts as inverted. On
    // failure inv already holds the unscaled cofactors.
    if (determinant == 0.0f)
        return false;
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        inv[i] *= scale;
    return true;
}

// The affine inverse: cofactors of the upper 3x3 and the rotated, negated translation.
bool ReferenceAffineInverse(const float* m, float* r)
{
    // These three cofactors serve twice, in the determinant and, once scaled, as the first three
    // elements of the result.
    const float c0 = m[5] * m[10] - m[9] * m[6], c1 = m[9] * m[2] - m[1] * m[10],
                c2 = m[1] * m[6] - m[5] * m[2];
    const float determinant = m[0] * c0 + m[4] * c1 + m[8] * c2;
    // Returns before anything is written, so r keeps its old contents on failure.
    if (determinant == 0.0f)
        return false;
    const float s = 1.0f / determinant;
    r[0] = c0 * s;
    r[1] = c1 * s;
    r[2] = c2 * s;
    r[4] = (m[8] * m[6] - m[4] * m[10]) * s;
    r[5] = (m[0] * m[10] - m[8] * m[2]) * s;
    r[6] = (m[4] * m[2] - m[0] * m[6]) * s;
    r[8] = (m[4] * m[9] - m[8] * m[5]) * s;
    r[9] = (m[8] * m[1] - m[0] * m[9]) * s;
    r[10] = (m[0] * m[5] - m[4] * m[1]) * s;
    // Needs the finished 3x3 part of r, so it must come after the lines above. With a uniform
    // scale of 2 and a translation of (4, 0, 0), r[0] is 0.5 and r[12] is -(4 * 0.5) = -2.
    r[12] = -(m[12] * r[0] + m[13] * r[4] + m[14] * r[8]);
    r[13] = -(m[12] * r[1] + m[13] * r[5] + m[14] * r[9]);
    r[14] = -(m[12] * r[2] + m[13] * r[6] + m[14] * r[10]);
    // These are constants because the input is assumed to hold the same values there. m[3], m[7],
    // m[11] and m[15] are never read, so a projective matrix would give a wrong result without
    // returning false.
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    return true;
}

// The inverse is a template argument, so each instantiation calls a known function that the
// compiler may inline. Affine picks the input set and has to suit what Invert assumes about its
// matrices.
template <bool (*Invert)(const float*, float*), bool Affine>
void InvertBaseline(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    const std::vector<Matrix4x4f>& source = Affine ? in.affine : in.projective;
    std::vector<float> out(kCount * 16);
    // Adds 1 for each inverse that returns false. Passing the sum to DoNotOptimize after the loop
    // keeps the return values in use.
    int failures = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            failures += !Invert(source[i].m_Data, out.data() + i * 16);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(failures);
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The counterpart of InvertBaseline for functions taking Matrix4x4f; the loop, failure count and
// barriers match, so the two timings can be compared directly.
template <bool (*Invert)(const Matrix4x4f&, Matrix4x4f&), bool Affine>
void InvertMatrix(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    const std::vector<Matrix4x4f>& source = Affine ? in.affine : in.projective;
    std::vector<Matrix4x4f> out(kCount);
    int failures = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            failures += !Invert(source[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(failures);
    state.SetItemsProcessed(state.iterations() * kCount);
}
} // namespace

BENCHMARK(QuaternionProduct_Baseline)->Name("Math.QuaternionProduct.Baseline");
BENCHMARK(QuaternionProduct_Quaternionf)->Name("Math.QuaternionProduct.Quaternionf");
BENCHMARK(SetTRS_Baseline)->Name("Math.SetTRS.Baseline");
BENCHMARK(SetTRS_Matrix4x4f)->Name("Math.SetTRS.Matrix4x4f");
// The general inverses run on the projective matrices, where the last row is not 0, 0, 0, 1 and
// the full cofactor expansion is needed.
BENCHMARK(InvertBaseline<ReferenceInverse, false>)->Name("Math.InvertFull.Baseline");
BENCHMARK(InvertMatrix<InvertMatrix4x4_Full, false>)->Name("Math.InvertFull.InvertMatrix4x4_Full");
// Must stay paired with true, because ReferenceAffineInverse ignores the elements that make a
// matrix projective.
BENCHMARK(InvertBaseline<ReferenceAffineInverse, true>)->Name("Math.InvertGeneral3D.Baseline");
BENCHMARK(InvertMatrix<InvertMatrix4x4_General3D, true>)
    ->Name("Math.InvertGeneral3D.InvertMatrix4x4_General3D");
