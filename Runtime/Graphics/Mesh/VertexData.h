#pragma once
// The vertex block of a mesh: eight shader channels placed in up to four streams. Channels of one
// stream are interleaved in channel order; each stream starts on a 16-byte boundary.
#include <cstddef>
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
    kChannelFormatCount = 4,
};

constexpr int kMaxVertexStreams = 4;
constexpr int kMaxChannelDimension = 4;
constexpr uint32_t kShaderChannelsAll = 0xFF;
constexpr uint32_t kStreamMaskDefault = 0xFF;
constexpr uint32_t kStreamMaskSkinnedHot = 0x83;
constexpr uint32_t kStreamMaskSkinnedCold = 0x7C;

// 4 bytes, on disk as in memory.
struct MeshChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = kChannelFormatFloat;
    uint8_t dimension = 0;

    bool IsValid() const { return dimension != 0; }
    static const char* GetTypeString() { return "ChannelInfo"; }
    static constexpr size_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

struct MeshStreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// Bytes of one component; 0 for a format outside the table.
uint32_t GetChannelFormatSize(uint8_t format);
// The default layout: position 3 floats, normal 3 floats, colour 4 bytes, UVs 2 floats, tangent 4.
MeshChannelInfo GetDefaultChannelInfo(int channel);

class VertexData
{
public:
    VertexData() : m_Data(kMemVertexData) {}

    const MeshChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const MeshStreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    size_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    bool HasChannel(int channel) const { return m_Channels[channel].IsValid(); }
    uint32_t GetChannelElementSize(int channel) const;

    // Null when the channel is absent.
    uint8_t* GetChannelPointer(int channel);
    const uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    // Lays out the channels of `channels` (others cleared) in the given formats and stream masks, for
    // `vertexCount` vertices, keeping the values of channels present before and after. Channels
    // missing from every stream mask go to stream 0.
    void Resize(uint32_t vertexCount, uint32_t channels, const MeshChannelInfo* formats = nullptr,
                const uint32_t* streamMasks = nullptr);
    void Clear();

    // Checks a layout read from a file, before anything is indexed by it. Returns null when it is
    // sound, else what is wrong with it.
    static const char* ValidateChannels(const MeshChannelInfo* channels);
    // Stream placement for the given channels and vertex count; false when the size does not fit.
    static bool ComputeStreams(const MeshChannelInfo* channels, uint32_t vertexCount, MeshStreamInfo* streams,
                               MeshChannelInfo* placed, size_t* dataSize);

    // Installs a layout and its bytes as read from a file; false (and an empty block) when the layout
    // is unsound or the byte count differs from what the layout needs. `error` receives the reason.
    bool AssignFromFile(const MeshChannelInfo* channels, uint32_t vertexCount, const uint8_t* bytes,
                        size_t byteCount, const char** error);

    // The device's view of the layout; false when a channel has a format the device cannot read.
    bool BuildDeviceDeclaration(VertexDeclaration& decl) const;

private:
    MeshChannelInfo m_Channels[kShaderChannelCount];
    MeshStreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    size_t m_DataSize = 0;
    // 16 spare zero bytes after m_DataSize let vector loads read past the last element.
    dynamic_array<uint8_t, 32> m_Data;
};
