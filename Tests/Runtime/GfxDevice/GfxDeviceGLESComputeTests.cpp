// Compute programs and buffers on an ES 3.1 device: a kernel writes a buffer that is read back. The
// ES 2.0 run must find compute reported as unsupported.
#include <cstdint>
#include <vector>

#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

namespace
{
class GLESCompute : public GLESDeviceTest
{
protected:
    GLESCompute() { m_ES3Level = kGfxLevelES31; }
};

const char* kSquares = R"(
layout(local_size_x = 32) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
uniform int _Offset;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * i + uint(_Offset);
}
)";
} // namespace

TEST_F(GLESCompute, KernelWritesABufferThatIsReadBack)
{
    const ComputeBufferID out = Dev().CreateComputeBufferID();
    if (IsExactGLES2Run())
    {
        EXPECT_FALSE(Dev().GetCaps().hasComputeShaders);
        EXPECT_FALSE(Dev().CreateComputeBuffer(out, 64, 4, 0));
        EXPECT_FALSE(Dev().CreateComputeProgram(kSquares).IsValid());
        return;
    }
    ASSERT_TRUE(Dev().GetCaps().hasComputeShaders);
    EXPECT_GT(Dev().GetCaps().maxComputeBufferBindings, 0);
    ASSERT_TRUE(Dev().CreateComputeBuffer(out, 64, 4, 0));
    ComputeProgramHandle kernel = Dev().CreateComputeProgram(kSquares);
    ASSERT_TRUE(kernel.IsValid());
    const int32_t offset = 7;
    ASSERT_TRUE(Dev().SetComputeUniform(kernel, "_Offset", &offset, 1, true));
    const ComputeBufferBinding binding{0, out};
    ASSERT_TRUE(Dev().UpdateComputeResources(kernel, 1, &binding));
    ASSERT_TRUE(Dev().DispatchComputeProgram(kernel, 2, 1, 1));
    std::vector<uint32_t> values(64, 0);
    ASSERT_TRUE(Dev().GetComputeBufferData(out, values.data(), 256, 0));
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(values[i], i * i + uint32_t(offset)) << i;

    // Indirect: one group from an argument buffer, over a buffer reset by SetComputeBufferData.
    const std::vector<uint32_t> zeros(64, 0);
    ASSERT_TRUE(Dev().SetComputeBufferData(out, zeros.data(), 256, 0));
    const ComputeBufferID args = Dev().CreateComputeBufferID();
    ASSERT_TRUE(Dev().CreateComputeBuffer(args, 4, 4, kComputeBufferIndirectArgs));
    const uint32_t groups[4] = {0, 1, 1, 1};
    ASSERT_TRUE(Dev().SetComputeBufferData(args, groups, sizeof(groups), 0));
    EXPECT_FALSE(Dev().DispatchComputeProgramIndirect(kernel, args, 8)) << "12 bytes past offset 8 of 16";
    EXPECT_FALSE(Dev().DispatchComputeProgramIndirect(kernel, out, 0)) << "not an argument buffer";
    ASSERT_TRUE(Dev().DispatchComputeProgramIndirect(kernel, args, 4));
    ASSERT_TRUE(Dev().GetComputeBufferData(out, values.data(), 256, 0));
    EXPECT_EQ(values[31], 31u * 31u + uint32_t(offset));
    EXPECT_EQ(values[32], 0u) << "one group of 32 ran";

    // Ranges, group counts and bindings are checked.
    uint32_t word = 0;
    EXPECT_FALSE(Dev().GetComputeBufferData(out, &word, 4, 256));
    EXPECT_FALSE(Dev().SetComputeBufferData(out, &word, 8, 252));
    EXPECT_FALSE(Dev().DispatchComputeProgram(kernel, 0, 1, 1));
    const ComputeBufferBinding past{Dev().GetCaps().maxComputeBufferBindings, out};
    EXPECT_FALSE(Dev().UpdateComputeResources(kernel, 1, &past));
    EXPECT_FALSE(Dev().CreateComputeBuffer(Dev().CreateComputeBufferID(), 1, 3, 0)) << "stride not of words";
    EXPECT_FALSE(Dev().CreateComputeProgram("void main() { syntax error }").IsValid());

    Dev().DestroyComputeProgram(kernel);
    EXPECT_FALSE(kernel.IsValid());
    Dev().DestroyComputeBuffer(out);
    Dev().DestroyComputeBuffer(args);
    EXPECT_FALSE(Dev().GetComputeBufferData(out, &word, 4, 0));
}
