/*
 * Stores sampling settings, hands each change to the derived class through the pure virtual
 * ApplySettings, and keeps one mip limit shared by all textures.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"

ZELTA_DEFINE_OBJECT(Texture, Texture)

namespace
{
int s_MasterTextureLimit = 0;
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(CreateTextureIDValue())
{
}

Texture::~Texture() = default;

void Texture::SetFilterMode(int mode)
{
    m_TextureSettings.m_FilterMode = mode;
    m_TextureSettings.Clamp();
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    m_TextureSettings.m_WrapMode = mode;
    m_TextureSettings.Clamp();
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

// A negative limit is stored as 0. Nothing is uploaded here; Texture2D::UploadChain reads the
// value at its next upload.
void Texture::SetMasterTextureLimit(int limit)
{
    s_MasterTextureLimit = limit < 0 ? 0 : limit;
}
