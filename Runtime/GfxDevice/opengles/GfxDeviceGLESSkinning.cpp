// Skinning on the GPU for ES 3.1 devices: one compute kernel reads the source vertices, the per-vertex
// influences and the pose matrices as storage buffers and writes position, normal and tangent packed
// into the destination vertex buffer (12, 24 or 40 bytes a vertex).
#include <algorithm>

#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

// Runs vertex skinning as a compute dispatch. A pose buffer pairs a GL buffer with its bone count,
// which stays 0 until UpdateSkinPoseBuffer uploads matrices; SkinOnGPU refuses a pose before that.
// SkinOnGPU then checks the layout against the real buffer sizes, builds the kernel on first use,
// sets its uniforms, binds the four storage buffers and dispatches. A false result means nothing
// was skinned.
class GPUSkinPoseBuffer
{
public:
    GLuint name = 0;
    int boneCount = 0;
};

namespace
{
// With 2 or 4 bones the weights of a vertex come first, then its bone indices as integer bits in
// the float array. For 2 bones, vertex 3 starts at 3 * 2 * 2 = 12: weights at 12 and 13, indices
// at 14 and 15. With 1 bone there is just an index. Indices are clamped, so bad mesh data cannot
// read past the poses.
const char* const kSkinKernel = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Source { float src[]; };
layout(std430, binding = 1) readonly buffer Influences { float inf[]; };
layout(std430, binding = 2) readonly buffer Poses { mat4 poses[]; };
layout(std430, binding = 3) writeonly buffer Destination { float dst[]; };
uniform int _VertexCount;
uniform int _SourceStride;      // in floats
uniform int _DestinationStride; // in floats
uniform int _Bones;             // 1, 2 or 4
uniform int _NormalOffset;      // in floats, -1 when absent
uniform int _TangentOffset;
uniform int _BoneCount;

mat4 Pose(int i) { return poses[clamp(i, 0, _BoneCount - 1)]; }

mat4 Skin(int v)
{
    if (_Bones == 1)
        return Pose(floatBitsToInt(inf[v]));
    int base = v * _Bones * 2;
    mat4 m = mat4(0.0);
    for (int b = 0; b < _Bones; ++b)
        m += Pose(floatBitsToInt(inf[base + _Bones + b])) * inf[base + b];
    return m;
}

void main()
{
    int v = int(gl_GlobalInvocationID.x);
    if (v >= _VertexCount)
        return;
    mat4 m = Skin(v);
    int s = v * _SourceStride;
    int d = v * _DestinationStride;
    vec3 p = (m * vec4(src[s], src[s + 1], src[s + 2], 1.0)).xyz;
    dst[d] = p.x; dst[d + 1] = p.y; dst[d + 2] = p.z;
    int o = 3;
    if (_NormalOffset >= 0)
    {
        int n = s + _NormalOffset;
        vec3 nn = normalize(mat3(m) * vec3(src[n], src[n + 1], src[n + 2]));
        dst[d + 3] = nn.x; dst[d + 4] = nn.y; dst[d + 5] = nn.z;
        o = 6;
    }
    if (_TangentOffset >= 0)
    {
        int t = s + _TangentOffset;
        vec3 tt = normalize(mat3(m) * vec3(src[t], src[t + 1], src[t + 2]));
        dst[d + o] = tt.x; dst[d + o + 1] = tt.y; dst[d + o + 2] = tt.z; dst[d + o + 3] = src[t + 3];
    }
}
)";

GLuint BufferName(GfxBuffer* b)
{
    DrawBufferGLES* d = static_cast<DrawBufferGLES*>(b);
    return d && d->m_Data ? d->m_Data->GetBuffer() : 0;
}

// The smaller of the pooled GL buffer and the engine buffer counts. A missing buffer gives 0,
// which fails the size checks in SkinOnGPU.
size_t BufferBytes(GfxBuffer* b)
{
    DrawBufferGLES* d = static_cast<DrawBufferGLES*>(b);
    return d && d->m_Data ? std::min(d->m_Data->GetSize(), d->GetSize()) : 0;
}
} // namespace

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (!m_Caps.hasGPUSkinning)
        return nullptr;
    GPUSkinPoseBuffer* pose = new GPUSkinPoseBuffer();
    // Just the name is made here; the storage comes with the first UpdateSkinPoseBuffer.
    m_Api.glGenBuffers(1, &pose->name);
    return pose;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose)
{
    if (!pose)
        return;
    // Forget the name before deleting it, as GL may give the same number to a later buffer.
    m_Api.ForgetBuffer(pose->name);
    m_Api.glDeleteBuffers(1, &pose->name);
    delete pose;
}

bool GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* poses, int boneCount)
{
    // The kernel's mat4 takes 64 bytes, so the limit of 65536 bones is 4 MiB.
    if (!pose || !poses || boneCount <= 0 || boneCount > 65536)
        return false;
    m_Api.BindCopyBuffer(pose->name);
    // Respecifying the whole store lets earlier dispatches keep the poses they were issued with.
    m_Api.glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(sizeof(Matrix4x4f)) * boneCount, poses,
                       GL_DYNAMIC_DRAW);
    pose->boneCount = boneCount;
    return true;
}

bool GfxDeviceGLES::SkinOnGPU(const GPUSkinningInfo& info)
{
    // Refusing zero vertices also keeps n - 1 below from wrapping.
    if (!m_Caps.hasGPUSkinning || !info.poses || info.poses->boneCount <= 0 || info.vertexCount == 0)
        return false;
    const bool bonesOk = info.bonesPerVertex == 1 || info.bonesPerVertex == 2 || info.bonesPerVertex == 4;
    // Position, normal and tangent make 3 + 3 + 4 = 10 floats, 40 bytes.
    const uint32_t destFloats = 3 + (info.normalOffset >= 0 ? 3 : 0) + (info.tangentOffset >= 0 ? 4 : 0);
    // 64 bits, so that count times stride cannot wrap and pass the size checks.
    const uint64_t n = info.vertexCount;
    // A weight and an index of 4 bytes each per bone: 16 bytes for 2 bones, 32 for 4.
    const uint64_t influenceBytes = info.bonesPerVertex == 1 ? 4 : uint64_t(info.bonesPerVertex) * 8;
    // Every read and write of the kernel must stay inside its buffer: the sizes come from mesh data.
    const bool layoutOk =
        bonesOk && info.sourceStride % 4 == 0 && info.destinationStride % 4 == 0 && info.sourceStride >= 12 &&
        info.destinationStride >= destFloats * 4 &&
        (info.normalOffset < 0 ||
         (info.normalOffset % 4 == 0 && uint32_t(info.normalOffset) + 12 <= info.sourceStride)) &&
        (info.tangentOffset < 0 ||
         (info.tangentOffset % 4 == 0 && uint32_t(info.tangentOffset) + 16 <= info.sourceStride)) &&
        n * info.sourceStride <= BufferBytes(info.sourceVertices) &&
        n * influenceBytes <= BufferBytes(info.influences) &&
        (n - 1) * info.destinationStride + destFloats * 4 <= BufferBytes(info.destination);
    if (!layoutOk || !BufferName(info.sourceVertices) || !BufferName(info.influences) ||
        !BufferName(info.destination))
    {
        ErrorString(
            "GPU skinning: buffers too small for the vertex count, or a layout the kernel cannot read");
        return false;
    }
    if (!m_SkinProgram.IsValid())
    {
        m_SkinProgram = CreateComputeProgram(kSkinKernel);
        if (!m_SkinProgram.IsValid())
        {
            // Clearing the flag also stops a failed compile from being retried on each call.
            m_Caps.hasGPUSkinning = false; // the caller skins on the CPU from now on
            return false;
        }
    }
    // Byte offsets become float indices, 12 becoming 3. Absent ones need the explicit test, since
    // -1 / 4 is 0 in C++ and would name a real offset.
    const int values[7] = {int(info.vertexCount),
                           int(info.sourceStride / 4),
                           int(info.destinationStride / 4),
                           info.bonesPerVertex,
                           info.normalOffset < 0 ? -1 : info.normalOffset / 4,
                           info.tangentOffset < 0 ? -1 : info.tangentOffset / 4,
                           info.poses->boneCount};
    // Same order as values, as the loop pairs them by index.
    const char* const names[7] = {"_VertexCount",  "_SourceStride",  "_DestinationStride", "_Bones",
                                  "_NormalOffset", "_TangentOffset", "_BoneCount"};
    for (int i = 0; i < 7; ++i)
        SetComputeUniform(m_SkinProgram, names[i], &values[i], 1, true);
    // Binding points 0 to 3 must match the binding numbers in the kernel text.
    m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, BufferName(info.sourceVertices));
    m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, BufferName(info.influences));
    m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, info.poses->name);
    m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, BufferName(info.destination));
    // Rounds up to whole groups of 64: 65 vertices need 2 groups, and the kernel returns early for
    // the 63 spare invocations.
    const int groups = int((info.vertexCount + 63) / 64);
    if (!DispatchComputeProgram(m_SkinProgram, std::min(groups, 65535), 1, 1))
        return false;
    // Recorded only once the dispatch has gone out; m_Data is set, as BufferName returned a name
    // for it.
    static_cast<DrawBufferGLES*>(info.destination)->m_Data->RecordRender();
    return true;
}
