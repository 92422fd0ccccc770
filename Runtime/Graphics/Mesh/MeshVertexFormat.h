#pragma once
// One vertex format per distinct channel layout, shared by every mesh that has that layout.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Runtime/Graphics/Mesh/VertexData.h"

class MeshVertexFormat
{
public:
    explicit MeshVertexFormat(const VertexData& data);
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    // False when the device cannot read one of the channel formats.
    bool IsDeviceReadable() const { return m_DeviceReadable; }
    const VertexDeclaration& GetDeclaration() const { return m_Declaration; }

private:
    uint32_t m_ChannelMask = 0;
    bool m_DeviceReadable = false;
    VertexDeclaration m_Declaration;
};

class MeshVertexFormatManager
{
public:
    const MeshVertexFormat& GetMeshVertexFormat(const VertexData& data);
    size_t GetFormatCount();

private:
    struct Key
    {
        MeshChannelInfo channels[kShaderChannelCount];
        bool operator<(const Key& o) const;
    };
    std::mutex m_Lock;
    std::map<Key, std::unique_ptr<MeshVertexFormat>> m_Formats;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
