// Compute programs and buffers on an ES 3.1 device: a kernel writes a buffer that is read back. The
// ES 2.0 run must find compute reported as unsupported.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBufferGLES.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

namespace
{
// Asks for ES 3.1 in the ES 3 run. The level is set in the constructor because gtest constructs
// the fixture before it calls SetUp.
class GLESCompute : public GLESDeviceTest
{
protected:
    GLESCompute() { m_ES3Level = kGfxLevelES31; }
};

// One group covers 32 elements, so the number of groups dispatched decides how much of the buffer
// is written. The uniform added to each square shows that SetComputeUniform reached the program.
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

// Follows one buffer through create, bind, dispatch and read-back, then reuses it for an indirect
// dispatch and for calls that must be refused. The ES 2.0 run ends early, after checking that
// creation fails cleanly.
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
    // Two groups of 32 cover all 64 words; the last, values[63], becomes 63 * 63 + 7 = 3976.
    ASSERT_TRUE(Dev().DispatchComputeProgram(kernel, 2, 1, 1));
    std::vector<uint32_t> values(64, 0);
    // Sizes and offsets are in bytes here: 64 words of 4 bytes are 256.
    ASSERT_TRUE(Dev().GetComputeBufferData(out, values.data(), 256, 0));
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(values[i], i * i + uint32_t(offset)) << i;

    // Indirect: one group from an argument buffer, over a buffer reset by SetComputeBufferData.
    const std::vector<uint32_t> zeros(64, 0);
    // Clears the first dispatch's results. Without this values[32] would still hold 1024 + 7 =
    // 1031 and the check that only one group ran would fail.
    ASSERT_TRUE(Dev().SetComputeBufferData(out, zeros.data(), 256, 0));
    const ComputeBufferID args = Dev().CreateComputeBufferID();
    ASSERT_TRUE(Dev().CreateComputeBuffer(args, 4, 4, kComputeBufferIndirectArgs));
    // The three group counts start at the second word, so the valid call below passes byte offset
    // 4. The leading 0 shows that the offset is honoured: read from offset 0, the x count would be
    // 0.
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
    // Offset 256 is the end of the buffer, so even one word is too much; the write of 8 bytes at
    // 252 would end at 260.
    EXPECT_FALSE(Dev().GetComputeBufferData(out, &word, 4, 256));
    EXPECT_FALSE(Dev().SetComputeBufferData(out, &word, 8, 252));
    EXPECT_FALSE(Dev().DispatchComputeProgram(kernel, 0, 1, 1));
    // Bindings run from 0 to the limit minus 1, so the limit itself is the first one out of range.
    const ComputeBufferBinding past{Dev().GetCaps().maxComputeBufferBindings, out};
    EXPECT_FALSE(Dev().UpdateComputeResources(kernel, 1, &past));
    EXPECT_FALSE(Dev().CreateComputeBuffer(Dev().CreateComputeBufferID(), 1, 3, 0)) << "stride not of words";
    EXPECT_FALSE(Dev().CreateComputeProgram("void main() { syntax error }").IsValid());

    // A new buffer larger than the zero block it is filled from starts all zeros, to its last word.
    const ComputeBufferID big = Dev().CreateComputeBufferID();
    ASSERT_TRUE(Dev().CreateComputeBuffer(big, 20000, 4, 0));
    uint32_t tail[2] = {1, 1};
    // Reads the last two of 20000 words. They are preset to 1 so that a read that writes nothing
    // cannot pass for zeros.
    ASSERT_TRUE(Dev().GetComputeBufferData(big, tail, 8, 80000 - 8));
    EXPECT_EQ(tail[0] | tail[1], 0u);
    Dev().DestroyComputeBuffer(big);

    Dev().DestroyComputeProgram(kernel);
    // Destroying the program also resets the caller's handle. A buffer id is a plain key by
    // contrast: it keeps its value, and using it after the destroy is refused, as the last check
    // shows.
    EXPECT_FALSE(kernel.IsValid());
    Dev().DestroyComputeBuffer(out);
    Dev().DestroyComputeBuffer(args);
    EXPECT_FALSE(Dev().GetComputeBufferData(out, &word, 4, 0));
}

// Skins four copies of one vertex with different weights and compares the positions and normals
// that land in the destination buffer.
TEST_F(GLESCompute, SkinningOnTheGPUBlendsPosesIntoTheDestination)
{
    if (IsExactGLES2Run())
    {
        EXPECT_FALSE(Dev().GetCaps().hasGPUSkinning);
        EXPECT_EQ(Dev().CreateGPUSkinPoseBuffer(), nullptr);
        return;
    }
    ASSERT_TRUE(Dev().GetCaps().hasGPUSkinning);
    // Bone 0 the identity; bone 1 a quarter turn about Z, then 2 along X.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Stored by columns, with the translation last. The vertex (1, 0, 0) turns to (0, 1, 0) and
    // moves to (2, 1, 0); its normal only turns, giving (0, 1, 0).
    const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1};
    const Matrix4x4f poses[2] = {Matrix4x4f(identity), Matrix4x4f(turned)};
    GPUSkinPoseBuffer* pose = Dev().CreateGPUSkinPoseBuffer();
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(Dev().UpdateSkinPoseBuffer(pose, poses, 2));

    // Position and normal of each vertex; two weights then two indices (as int bits) per vertex.
    const float source[4][6] = {
        {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}};
    // Must stay tightly packed: 2 floats and 2 ints make the 16 bytes per vertex that go with
    // bonesPerVertex = 2.
    struct Influence
    {
        float w[2];
        int32_t i[2];
    };
    // In order: all on bone 0, all on bone 1, half on each, and all on index 7, which lies past
    // the two poses.
    const Influence influences[4] = {
        {{1, 0}, {0, 1}}, {{0, 1}, {0, 1}}, {{0.5f, 0.5f}, {0, 1}}, {{0, 1}, {0, 7}}};
    GfxBuffer* src = Dev().CreateVertexBuffer();
    GfxBuffer* inf = Dev().CreateVertexBuffer();
    GfxBuffer* dst = Dev().CreateVertexBuffer();
    // Gives the destination its full 4 * 24 = 96 bytes before skinning writes into it.
    const std::vector<uint8_t> zeros(4 * 24, 0);
    ASSERT_TRUE(
        Dev().UpdateBuffer(src, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(source), source));
    ASSERT_TRUE(Dev().UpdateBuffer(inf, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(influences),
                                   influences));
    ASSERT_TRUE(
        Dev().UpdateBuffer(dst, kGfxBufferModeDynamic, kGfxBufferLabelDefault, zeros.size(), zeros.data()));
    GPUSkinningInfo info;
    info.sourceVertices = src;
    info.influences = inf;
    info.destination = dst;
    info.poses = pose;
    info.vertexCount = 4;
    info.sourceStride = 24;
    info.destinationStride = 24;
    info.bonesPerVertex = 2;
    // The normal follows the 12 bytes of position. The tangent offset keeps its default, since
    // this 24-byte vertex has no room for a tangent.
    info.normalOffset = 12;
    ASSERT_TRUE(Dev().SkinOnGPU(info));

    float out[4][6] = {};
    ApiGLES& api = Dev().GetApi();
    // Mapping and unmapping act on whatever is bound to GL_COPY_WRITE_BUFFER, so the destination
    // has to be bound first.
    api.BindCopyBuffer(static_cast<DrawBufferGLES*>(dst)->m_Data->GetBuffer());
    const void* mapped = api.glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, sizeof(out), GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(out, mapped, sizeof(out));
    api.glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    // The third row averages (1, 0, 0) and (2, 1, 0) to (1.5, 0.5, 0). Its normal averages to
    // (0.5, 0.5, 0) and is scaled back to length 1, hence 0.7071.
    const float expected[4][6] = {{1, 0, 0, 1, 0, 0},
                                  {2, 1, 0, 0, 1, 0},
                                  {1.5f, 0.5f, 0, 0.70710678f, 0.70710678f, 0},
                                  {2, 1, 0, 0, 1, 0}}; // index 7 is past the poses: the last one is used
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(out[v][c], expected[v][c], 1e-5f) << v << "," << c;

    // Layouts the kernel would read or write past: refused.
    GPUSkinningInfo tooMany = info;
    // Five vertices need 5 * 24 = 120 bytes, but source and destination hold 96.
    tooMany.vertexCount = 5;
    EXPECT_FALSE(Dev().SkinOnGPU(tooMany));
    GPUSkinningInfo threeBones = info;
    threeBones.bonesPerVertex = 3;
    EXPECT_FALSE(Dev().SkinOnGPU(threeBones));
    GPUSkinningInfo tangentPast = info;
    tangentPast.tangentOffset = 12;
    EXPECT_FALSE(Dev().SkinOnGPU(tangentPast)) << "a tangent of 16 bytes at 12 ends past the 24-byte vertex";

    Dev().DeleteGPUSkinPoseBuffer(pose);
    Dev().DeleteBuffer(src);
    Dev().DeleteBuffer(inf);
    Dev().DeleteBuffer(dst);
}

// Checks a buffer with an attached counter: setting it, letting a kernel advance it, and copying
// it into another buffer.
TEST_F(GLESCompute, AppendCounterGivesSlotsFromItsSetValueAndIsCopiedOut)
{
    // Odd invocations append their index; the counter starts where SetComputeBufferCounterValue put it.
    const char* kAppendOdd = R"(
layout(local_size_x = 32) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
layout(binding = 0) uniform atomic_uint count;
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if ((i & 1u) == 1u)
        values[atomicCounterIncrement(count)] = i;
}
)";
    const ComputeBufferID out = Dev().CreateComputeBufferID(), args = Dev().CreateComputeBufferID();
    if (IsExactGLES2Run())
    {
        EXPECT_FALSE(Dev().CreateComputeBuffer(out, 64, 4, kComputeBufferCounter));
        EXPECT_FALSE(Dev().SetComputeBufferCounterValue(out, 0));
        EXPECT_FALSE(Dev().CopyComputeBufferCount(out, args, 0));
        return;
    }
    ASSERT_TRUE(Dev().CreateComputeBuffer(out, 64, 4, kComputeBufferCounter));
    ASSERT_TRUE(Dev().CreateComputeBuffer(args, 4, 4, kComputeBufferIndirectArgs));
    ComputeProgramHandle kernel = Dev().CreateComputeProgram(kAppendOdd);
    ASSERT_TRUE(kernel.IsValid());
    // One group of 32 has 16 odd invocations, so starting at 5 they take slots 5 to 20 and leave
    // the counter at 21.
    ASSERT_TRUE(Dev().SetComputeBufferCounterValue(out, 5));
    const ComputeBufferBinding binding{0, out};
    ASSERT_TRUE(Dev().UpdateComputeResources(kernel, 1, &binding));
    ASSERT_TRUE(Dev().DispatchComputeProgram(kernel, 1, 1, 1));

    std::vector<uint32_t> values(64, 0);
    ASSERT_TRUE(Dev().GetComputeBufferData(out, values.data(), 256, 0));
    // Which invocation gets which slot is not fixed, so the slots are sorted before being compared
    // with 1, 3, 5 up to 31.
    std::vector<uint32_t> appended(values.begin() + 5, values.begin() + 21);
    std::sort(appended.begin(), appended.end());
    for (uint32_t k = 0; k < 16; ++k)
        ASSERT_EQ(appended[k], 2 * k + 1) << k;
    // Slots 4 and 21 border the appended range. The test does not clear the buffer, so this relies
    // on a new one starting as zeros.
    EXPECT_EQ(values[4], 0u) << "slots below the set value untouched";
    EXPECT_EQ(values[21], 0u);

    // The count (5 + 16) lands as one word where asked, as dispatch arguments would read it.
    ASSERT_TRUE(Dev().CopyComputeBufferCount(out, args, 8));
    uint32_t words[4] = {};
    ASSERT_TRUE(Dev().GetComputeBufferData(args, words, sizeof(words), 0));
    // Byte offset 8 is word 2; the zeros on both sides show that exactly one word was written.
    EXPECT_EQ(words[2], 21u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[3], 0u);

    // Resetting the counter starts the slots over.
    ASSERT_TRUE(Dev().SetComputeBufferCounterValue(out, 0));
    ASSERT_TRUE(Dev().CopyComputeBufferCount(out, args, 0));
    ASSERT_TRUE(Dev().GetComputeBufferData(args, words, 4, 0));
    EXPECT_EQ(words[0], 0u);

    // Buffers without a counter and copies past the destination are refused.
    EXPECT_FALSE(Dev().SetComputeBufferCounterValue(args, 1));
    EXPECT_FALSE(Dev().CopyComputeBufferCount(args, out, 0));
    EXPECT_FALSE(Dev().CopyComputeBufferCount(out, args, 14)) << "unaligned";
    EXPECT_FALSE(Dev().CopyComputeBufferCount(out, args, 16)) << "past the end";
    const ComputeBufferBinding past{Dev().GetApi().GetCaps().maxComputeAtomicCounterBuffers, out};
    // Runs only where atomic counter bindings are fewer than buffer bindings. Otherwise the index
    // would be out of range for a plain buffer too, and the check would say nothing about
    // counters.
    if (past.binding < Dev().GetCaps().maxComputeBufferBindings)
    {
        EXPECT_FALSE(Dev().UpdateComputeResources(kernel, 1, &past)) << "counter past the atomic bindings";
    }
    Dev().DestroyComputeProgram(kernel);
    Dev().DestroyComputeBuffer(out);
    Dev().DestroyComputeBuffer(args);
}
