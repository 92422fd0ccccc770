/*
 * Computes where each vertex channel lies in a mesh's byte block and keeps the block in step with
 * that layout. ComputeStreams is the one place that assigns offsets and strides; Resize uses it to
 * move to a new layout while carrying old values over, and AssignFromFile uses it to check a
 * layout that came with its own bytes. Both fill the channels, streams, mask, counts and bytes
 * together, since the pointer and stride lookups combine them without further checks.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <cstring>

namespace
{
constexpr size_t kSpareBytes = 16;
constexpr uint32_t kStreamAlignment = 16;
} // namespace

uint32_t GetChannelFormatSize(uint8_t format)
{
    static const uint32_t kSizes[kChannelFormatCount] = {4, 2, 1, 1};
    return format < kChannelFormatCount ? kSizes[format] : 0;
}

MeshChannelInfo GetDefaultChannelInfo(int channel)
{
    MeshChannelInfo info;
    switch (channel)
    {
    case kShaderChannelVertex:
    case kShaderChannelNormal:
        info.dimension = 3;
        break;
    case kShaderChannelColor:
        info.format = kChannelFormatColor;
        info.dimension = 4;
        break;
    case kShaderChannelTangent:
        info.dimension = 4;
        break;
    default:
        info.dimension = 2;
        break;
    }
    return info;
}

uint32_t VertexData::GetChannelElementSize(int channel) const
{
    const MeshChannelInfo& info = m_Channels[channel];
    return GetChannelFormatSize(info.format) * info.dimension;
}

uint8_t* VertexData::GetChannelPointer(int channel)
{
    // A block resized to no vertices still holds spare bytes, so the vertex count is tested too;
    // callers get null rather than a pointer to padding.
    if (!m_Channels[channel].IsValid() || m_VertexCount == 0)
        return nullptr;
    const MeshChannelInfo& info = m_Channels[channel];
    return m_Data.data() + m_Streams[info.stream].offset + info.offset;
}

const uint8_t* VertexData::GetChannelPointer(int channel) const
{
    return const_cast<VertexData*>(this)->GetChannelPointer(channel);
}

// Has to run before ComputeStreams on file data: a stream index of 4 or more would match no stream
// there and leave the channel unplaced, and a larger dimension could overflow the one-byte offset.
const char* VertexData::ValidateChannels(const MeshChannelInfo* channels)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const MeshChannelInfo& info = channels[c];
        if (!info.IsValid())
            continue;
        if (info.stream >= kMaxVertexStreams)
            return "Mesh channel stream index out of range";
        if (info.format >= kChannelFormatCount)
            return "Mesh channel format out of range";
        if (info.dimension > kMaxChannelDimension)
            return "Mesh channel dimension out of range";
    }
    return nullptr;
}

bool VertexData::ComputeStreams(const MeshChannelInfo* channels, uint32_t vertexCount,
                                MeshStreamInfo* streams, MeshChannelInfo* placed, size_t* dataSize)
{
    size_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        MeshStreamInfo stream;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!channels[c].IsValid() || channels[c].stream != s)
                continue;
            placed[c] = channels[c];
            placed[c].offset = uint8_t(stride);
            stride += GetChannelFormatSize(channels[c].format) * channels[c].dimension;
            stream.channelMask |= 1u << c;
        }
        // Eight channels of at most 16 bytes: a stride always fits the byte offset.
        if (stream.channelMask != 0)
        {
            // Rounds up to the next multiple of 16; the mask works because the alignment is a
            // power of two. Five vertices of 12 bytes end at 60, so the next stream starts at 64.
            offset = (offset + kStreamAlignment - 1) & ~size_t(kStreamAlignment - 1);
            stream.offset = uint32_t(offset);
            stream.stride = stride;
            offset += size_t(stride) * vertexCount;
            // Stream offsets are kept in 32 bits, so a block ending beyond that is refused.
            if (offset > UINT32_MAX)
                return false;
        }
        streams[s] = stream;
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!channels[c].IsValid())
            placed[c] = MeshChannelInfo();
    *dataSize = offset;
    return true;
}

void VertexData::Clear()
{
    *this = VertexData();
}

void VertexData::Resize(uint32_t vertexCount, uint32_t channels, const MeshChannelInfo* formats,
                        const uint32_t* streamMasks)
{
    MeshChannelInfo wanted[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!((channels >> c) & 1u))
            continue;
        // Explicit formats win, then the channel's present format, then the default; an explicit
        // entry with no dimension also falls back to the default.
        wanted[c] =
            formats ? formats[c] : (m_Channels[c].IsValid() ? m_Channels[c] : GetDefaultChannelInfo(c));
        if (!wanted[c].IsValid())
            wanted[c] = GetDefaultChannelInfo(c);
        // The stream comes from the masks alone, whatever the source format said; the first mask
        // holding the channel wins.
        wanted[c].stream = 0;
        if (streamMasks)
            for (int s = 0; s < kMaxVertexStreams; ++s)
                if ((streamMasks[s] >> c) & 1u)
                {
                    wanted[c].stream = uint8_t(s);
                    break;
                }
    }
    // The new layout is built aside because the copy below still needs the old offsets and
    // strides, and a failed placement then leaves this block unchanged.
    VertexData result;
    size_t size = 0;
    if (!ComputeStreams(wanted, vertexCount, result.m_Streams, result.m_Channels, &size))
        return;
    result.m_VertexCount = vertexCount;
    result.m_DataSize = size;
    result.m_Data.resize_initialized(size + kSpareBytes, 0);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!result.m_Channels[c].IsValid())
            continue;
        result.m_CurrentChannels |= 1u << c;
        const MeshChannelInfo& from = m_Channels[c];
        const MeshChannelInfo& to = result.m_Channels[c];
        // Values are copied, not converted, so a channel whose format or dimension changes starts
        // out as zeros.
        if (!from.IsValid() || from.format != to.format || from.dimension != to.dimension)
            continue;
        const uint32_t element = GetChannelElementSize(c);
        const uint32_t copyCount = vertexCount < m_VertexCount ? vertexCount : m_VertexCount;
        const uint8_t* src = GetChannelPointer(c);
        uint8_t* dst = result.GetChannelPointer(c);
        // Goes vertex by vertex because the strides may differ, such as 24 bytes when interleaved
        // and 12 alone. With no vertices on one side a pointer may be null, but then the loop does
        // not run.
        for (uint32_t v = 0; v < copyCount; ++v)
            std::memcpy(dst + size_t(v) * result.GetChannelStride(c), src + size_t(v) * GetChannelStride(c),
                        element);
    }
    *this = result;
}

bool VertexData::AssignFromFile(const MeshChannelInfo* channels, uint32_t vertexCount, const uint8_t* bytes,
                                size_t byteCount, const char** error)
{
    // Emptied before any check, so each failure below leaves an empty block.
    Clear();
    *error = ValidateChannels(channels);
    if (*error)
        return false;
    MeshStreamInfo streams[kMaxVertexStreams];
    MeshChannelInfo placed[kShaderChannelCount];
    size_t size = 0;
    if (!ComputeStreams(channels, vertexCount, streams, placed, &size) || size != byteCount)
    {
        *error = "Mesh vertex data size does not match its channels and vertex count";
        return false;
    }
    // The file's offsets are recomputed, not trusted: they must agree with the placement.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channels[c].IsValid() && channels[c].offset != placed[c].offset)
        {
            *error = "Mesh channel offset does not match its stream layout";
            return false;
        }
    // Installs the computed placement; for present channels it equals the file's, and absent ones
    // are reset, dropping any stray stream or format values.
    std::memcpy(m_Channels, placed, sizeof(m_Channels));
    std::memcpy(m_Streams, streams, sizeof(m_Streams));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (placed[c].IsValid())
            m_CurrentChannels |= 1u << c;
    m_VertexCount = vertexCount;
    m_DataSize = size;
    m_Data.resize_initialized(size + kSpareBytes, 0);
    if (size)
        std::memcpy(m_Data.data(), bytes, size);
    return true;
}

bool VertexData::BuildDeviceDeclaration(VertexDeclaration& decl) const
{
    // When this returns false the declaration is left partly filled, up to the unreadable channel.
    decl = VertexDeclaration();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const MeshChannelInfo& info = m_Channels[c];
        if (!info.IsValid())
            continue;
        ChannelInfo& out = decl.channels[c];
        out.stream = info.stream;
        out.offset = info.offset;
        out.dimension = info.dimension;
        if (info.format == kChannelFormatFloat)
            out.format = kVertexFormatFloat;
        else if (info.format == kChannelFormatColor)
            out.format = kVertexFormatUNorm8;
        else
            return false; // the device reads floats and normalised bytes only
    }
    return true;
}
