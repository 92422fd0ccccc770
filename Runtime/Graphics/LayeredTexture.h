#pragma once
// What 3D textures and texture arrays share: an image with a third side (TextureLayers), its
// creation, raw loads, upload and settings. The two classes differ only in what a level holds and
// in the device entry point that takes the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureLayers.h"

class LayeredTexture : public Texture
{
public:
    LayeredTexture(MemLabelId label, ObjectCreationMode mode, bool volume, TextureDimension dimension);
    ~LayeredTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // An empty image; false (logged) for a bad size or format.
    bool InitTexture(int width, int height, int depth, int format, bool mipChain);
    // Replaces the image bytes; false (logged, nothing changed) when the size is not the image's.
    bool LoadRawTextureData(const uint8_t* data, size_t size);
    bool UploadToGfxDevice();
    void UnloadFromGfxDevice();
    void ApplySettings() override;

    int GetDataWidth() const override { return m_Layers.m_Width; }
    int GetDataHeight() const override { return m_Layers.m_Height; }
    int GetDepth() const { return m_Layers.m_Depth; }
    int GetTextureFormat() const { return m_Layers.m_Format; }
    int GetMipCount() const { return m_Layers.m_MipCount; }
    bool IsUploaded() const { return m_Uploaded; }
    const std::vector<uint8_t>& GetImageData() const { return m_Layers.m_ImageData; }

protected:
    // The device entry point for the prepared image; false when the device refused it.
    virtual bool UploadImage(const uint8_t* data, size_t size, int format) = 0;
    // After reading: the settings clamped and the image checked (a bad one is logged and cleared).
    void ValidateAfterRead();

    TextureLayers m_Layers;

private:
    const bool m_Volume;
    const TextureDimension m_Dimension;
    bool m_Uploaded = false;
};
