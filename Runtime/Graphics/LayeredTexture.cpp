/*
 * Keeps a layered image in memory and, once uploaded, a device texture made from it. InitTexture
 * and LoadRawTextureData only fill m_Layers; nothing reaches the device until AwakeFromLoad or a
 * direct call runs UploadToGfxDevice. That method prepares the bytes, hands them to the derived
 * class through UploadImage, then applies the settings and may drop the image. m_Uploaded ties the
 * steps together: settings and deletion touch the device only while it is true.
 */
#include "Runtime/Graphics/LayeredTexture.h"

#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

LayeredTexture::LayeredTexture(MemLabelId label, ObjectCreationMode mode, bool volume,
                               TextureDimension dimension)
    : Texture(label, mode), m_Volume(volume), m_Dimension(dimension)
{
}

LayeredTexture::~LayeredTexture()
{
    // UnloadFromGfxDevice is not virtual, so it needs nothing of the derived part, which is
    // already gone here.
    UnloadFromGfxDevice();
}

bool LayeredTexture::InitTexture(int width, int height, int depth, int format, bool mipChain)
{
    std::string error;
    if (!m_Layers.Init(width, height, depth, format, mipChain, m_Volume, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
    m_Uploaded = false;
    return true;
}

bool LayeredTexture::LoadRawTextureData(const uint8_t* data, size_t size)
{
    std::string error;
    if (!m_Layers.LoadRawData(data, size, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
    return true;
}

void LayeredTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // An empty image is skipped here, where UploadToGfxDevice would log an error.
    if (IsGfxDevice() && !m_Layers.m_ImageData.empty())
        UploadToGfxDevice();
}

bool LayeredTexture::UploadToGfxDevice()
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
    // Declared out here so that bytes PrepareUpload may put in it live until UploadImage returns.
    std::vector<uint8_t> converted;
    std::string error;
    if (!m_Layers.PrepareUpload(m_Volume, data, size, format, converted, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
    if (!UploadImage(data, size, format))
    {
        ErrorStringObjectID("Texture upload failed", GetInstanceID());
        return false;
    }
    // Set before ApplySettings, which does nothing while the flag is false.
    m_Uploaded = true;
    ApplySettings();
    m_Layers.ReleaseUnlessReadable();
    return true;
}

void LayeredTexture::UnloadFromGfxDevice()
{
    if (m_Uploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void LayeredTexture::ApplySettings()
{
    if (m_Uploaded)
        m_TextureSettings.Apply(m_TexID, m_Dimension, m_Layers.m_MipCount > 1, false);
}

void LayeredTexture::ValidateAfterRead()
{
    m_TextureSettings.Clamp();
    std::string error;
    if (!m_Layers.Validate(m_Volume, error))
        ErrorStringObjectID(error.c_str(), GetInstanceID());
}
