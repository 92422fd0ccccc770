#include "Runtime/Graphics/TextureLayers.h"

#include <algorithm>
#include <climits>

#include "Runtime/Graphics/TextureFormatInfo.h"

uint64_t TextureLayers::ComputeSize(bool volume) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Depth <= 0 || m_MipCount <= 0)
        return 0;
    if (!volume)
        return ComputeTextureImageSize(m_Format, m_Width, m_Height, m_MipCount) * uint64_t(m_Depth);
    uint64_t total = 0;
    for (int m = 0; m < m_MipCount; ++m)
        total += ComputeTextureLevelSize(m_Format, std::max(m_Width >> m, 1), std::max(m_Height >> m, 1)) *
                 uint64_t(std::max(m_Depth >> m, 1));
    return total;
}

namespace
{
int FullChain(int width, int height, int depth, bool volume)
{
    int side = std::max(width, height);
    if (volume)
        side = std::max(side, depth);
    return ComputeFullMipCount(side, 1);
}

const char* CheckShape(int width, int height, int depth, int format, bool volume)
{
    if (width <= 0 || height <= 0 || depth <= 0 || width > 16384 || height > 16384 || depth > 16384)
        return "Texture has out of range width / height / depth";
    if (format <= 0 || format > 63 || !IsKnownTextureFormat(format))
        return "TextureFormat is invalid!";
    if (volume && IsCompressedTextureFormat(format))
        return "3D textures cannot use a compressed format";
    return nullptr;
}
} // namespace

bool TextureLayers::Init(int width, int height, int depth, int format, bool mipChain, bool volume,
                         std::string& error)
{
    if (const char* e = CheckShape(width, height, depth, format, volume))
    {
        error = e;
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipChain ? FullChain(width, height, depth, volume) : 1;
    const uint64_t size = ComputeSize(volume);
    if (size == 0 || size > uint64_t(INT32_MAX))
    {
        error = "Texture is too large";
        Clear();
        return false;
    }
    m_DataSize = int32_t(size);
    m_ImageData.assign(size_t(size), 0);
    return true;
}

bool TextureLayers::Validate(bool volume, std::string& error)
{
    const char* e = CheckShape(m_Width, m_Height, m_Depth, m_Format, volume);
    if (!e)
    {
        m_MipCount = std::clamp(m_MipCount, 1, FullChain(m_Width, m_Height, m_Depth, volume));
        const uint64_t size = ComputeSize(volume);
        if (size == 0 || size > uint64_t(INT32_MAX))
            e = "Texture is too large";
        else if (m_ImageData.size() != size)
            e = "Texture image data size does not match its width, height, depth, format and mip count";
        else
            m_DataSize = int32_t(size);
    }
    if (e)
    {
        error = e;
        Clear();
        return false;
    }
    return true;
}

void TextureLayers::Clear()
{
    m_Width = m_Height = m_Depth = m_DataSize = 0;
    m_MipCount = 1;
    m_ImageData.clear();
}
