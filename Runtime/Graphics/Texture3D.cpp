#include "Runtime/Graphics/Texture3D.h"

#include <vector>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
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
    std::string error;
    if (!m_Layers.LoadRawData(data, size, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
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
    const uint8_t* data = nullptr;
    size_t size = 0;
    int format = 0;
    std::vector<uint8_t> converted;
    std::string error;
    if (!m_Layers.PrepareUpload(true, data, size, format, converted, error))
    {
        ErrorStringObjectID(error.c_str(), GetInstanceID());
        return false;
    }
    if (!GetGfxDevice().UploadTexture3D(m_TexID, data, size, m_Layers.m_Width, m_Layers.m_Height,
                                        m_Layers.m_Depth, TextureFormat(format), m_Layers.m_MipCount))
    {
        ErrorStringObjectID("Texture upload failed", GetInstanceID());
        return false;
    }
    m_Uploaded = true;
    ApplySettings();
    m_Layers.ReleaseUnlessReadable();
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
