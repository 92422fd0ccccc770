#include "Runtime/Graphics/Texture2DArray.h"

#include <vector>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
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
    std::string error;
    if (!m_Layers.LoadRawData(data, size, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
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
    const uint8_t* data = nullptr;
    size_t size = 0;
    int format = 0;
    std::vector<uint8_t> converted;
    std::string error;
    if (!m_Layers.PrepareUpload(false, data, size, format, converted, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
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
    m_Layers.ReleaseUnlessReadable();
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
