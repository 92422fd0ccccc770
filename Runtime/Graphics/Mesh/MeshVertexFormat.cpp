/*
 * Looks up the shared format of a vertex block by its channel layout, building it under the
 * manager's lock when the layout is new and never erasing it, so a returned reference lasts as
 * long as the manager.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include <cstring>

MeshVertexFormat::MeshVertexFormat(const VertexData& data)
    : m_ChannelMask(data.GetChannelMask()), m_DeviceReadable(data.BuildDeviceDeclaration(m_Declaration))
{
}

bool MeshVertexFormatManager::Key::operator<(const Key& o) const
{
    // Channels are plain bytes without padding, so memcmp gives a consistent order.
    return std::memcmp(channels, o.channels, sizeof(channels)) < 0;
}

const MeshVertexFormat& MeshVertexFormatManager::GetMeshVertexFormat(const VertexData& data)
{
    Key key;
    for (int c = 0; c < kShaderChannelCount; ++c)
        key.channels[c] = data.GetChannel(c);
    std::lock_guard<std::mutex> lock(m_Lock);
    std::unique_ptr<MeshVertexFormat>& format = m_Formats[key];
    if (!format)
        format = std::make_unique<MeshVertexFormat>(data);
    return *format;
}

size_t MeshVertexFormatManager::GetFormatCount()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Formats.size();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    static MeshVertexFormatManager s_Manager;
    return s_Manager;
}
