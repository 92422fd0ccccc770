#pragma once
// The base of every texture: its device identifier and sampling settings.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureSettings.h"

class Texture : public NamedObject
{
    ZELTA_DECLARE_OBJECT(Texture)
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    TextureID GetTextureID() const { return m_TexID; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    virtual void ApplySettings() = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // 1 / the device width and height.
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // Levels the quality setting drops from the top of every mip chain.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit);
    // With `reload`, every texture that keeps its pixels is uploaded again when the limit changes.
    static void SetMasterTextureLimit(int limit, bool reload);

protected:
    TextureID m_TexID;
    TextureSettings m_TextureSettings;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
};
