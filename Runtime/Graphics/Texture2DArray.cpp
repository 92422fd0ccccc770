#include "Runtime/Graphics/Texture2DArray.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Texture2DArray, Texture2DArray)

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2DArray::~Texture2DArray()
{
    UnloadFromGfxDevice();
}

bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipChain)
{
    std::string error;
    if (!m_Layers.Init(width, height, depth, format, mipChain, false, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
    m_Uploaded = false;
    return true;
}

bool Texture2DArray::LoadRawTextureData(const uint8_t* data, size_t size)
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

void Texture2DArray::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    if (IsGfxDevice() && !m_Layers.m_ImageData.empty())
        UploadToGfxDevice();
}

bool Texture2DArray::UploadToGfxDevice()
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
        // Elements are whole chains, decoded one at a time.
        const size_t elementBytes = size / size_t(m_Layers.m_Depth);
        std::vector<uint8_t> element;
        for (int e = 0; e < m_Layers.m_Depth; ++e)
        {
            if (!ConvertChainToRGBA32(format, data + size_t(e) * elementBytes, elementBytes, m_Layers.m_Width,
                                      m_Layers.m_Height, m_Layers.m_MipCount, element))
            {
                ErrorStringObjectID("Texture format cannot be uploaded to this device", GetInstanceID());
                return false;
            }
            converted.insert(converted.end(), element.begin(), element.end());
        }
        data = converted.data();
        size = converted.size();
        format = kTexFormatRGBA32;
    }
    if (!GetGfxDevice().UploadTexture2DArray(m_TexID, data, size, m_Layers.m_Width, m_Layers.m_Height,
                                             m_Layers.m_Depth, TextureFormat(format), m_Layers.m_MipCount,
                                             TextureColorSpace(m_Layers.m_ColorSpace)))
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

void Texture2DArray::UnloadFromGfxDevice()
{
    if (m_Uploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture2DArray::ApplySettings()
{
    if (m_Uploaded)
        m_TextureSettings.Apply(m_TexID, kTexDim2DArray, m_Layers.m_MipCount > 1, false);
}
