#include "Runtime/Graphics/Texture3D.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Texture3D, Texture3D)

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    UnloadFromGfxDevice();
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipChain)
{
    std::string error;
    if (!m_Layers.Init(width, height, depth, format, mipChain, true, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
    m_Uploaded = false;
    return true;
}

bool Texture3D::LoadRawTextureData(const uint8_t* data, size_t size)
{
    if (size != m_Layers.m_ImageData.size() || (size && !data))
    {
        ErrorStringObjectID("LoadRawTextureData: not enough data provided (will result in overread).",
                            GetInstanceID());
        return false;
    }
    if (size)
        std::memcpy(m_Layers.m_ImageData.data(), data, size);
    return true;
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    if (IsGfxDevice() && !m_Layers.m_ImageData.empty())
        UploadToGfxDevice();
}

bool Texture3D::UploadToGfxDevice()
{
    if (!IsGfxDevice())
        return false;
    if (m_Layers.m_ImageData.empty())
    {
        ErrorStringObjectID("No texture data available to upload", GetInstanceID());
        return false;
    }
    const uint8_t* data = m_Layers.m_ImageData.data();
    size_t size = m_Layers.m_ImageData.size();
    int format = m_Layers.m_Format;
    std::vector<uint8_t> converted;
    const bool sampled =
        format < 64 && (GetTextureDeviceLimits().sampledBlockFormats & (uint64_t(1) << format)) != 0;
    if (!IsDeviceUploadFormat(format) && !sampled)
    {
        if (IsCompressedTextureFormat(format))
            if (const char* warning = GetDecompressWarning(format))
                printf_console("%s", warning);
        // Level by level: the slices of a level lie one after another like the rows of one taller image.
        size_t offset = 0;
        std::vector<uint8_t> level;
        for (int m = 0; m < m_Layers.m_MipCount; ++m)
        {
            const int w = std::max(m_Layers.m_Width >> m, 1), h = std::max(m_Layers.m_Height >> m, 1);
            const int d = std::max(m_Layers.m_Depth >> m, 1);
            const size_t bytes = size_t(ComputeTextureLevelSize(format, w, h * d));
            if (bytes > size - offset ||
                !ConvertChainToRGBA32(format, data + offset, bytes, w, h * d, 1, level))
            {
                ErrorStringObjectID("Texture format cannot be uploaded to this device", GetInstanceID());
                return false;
            }
            converted.insert(converted.end(), level.begin(), level.end());
            offset += bytes;
        }
        data = converted.data();
        size = converted.size();
        format = kTexFormatRGBA32;
    }
    if (!GetGfxDevice().UploadTexture3D(m_TexID, data, size, m_Layers.m_Width, m_Layers.m_Height,
                                        m_Layers.m_Depth, TextureFormat(format), m_Layers.m_MipCount))
    {
        ErrorStringObjectID("Texture upload failed", GetInstanceID());
        return false;
    }
    m_Uploaded = true;
    ApplySettings();
    if (!m_Layers.m_IsReadable)
    {
        m_Layers.m_ImageData.clear();
        m_Layers.m_ImageData.shrink_to_fit();
    }
    return true;
}

void Texture3D::UnloadFromGfxDevice()
{
    if (m_Uploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture3D::ApplySettings()
{
    if (m_Uploaded)
        m_TextureSettings.Apply(m_TexID, kTexDim3D, m_Layers.m_MipCount > 1, false);
}
