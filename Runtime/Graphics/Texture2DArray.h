#pragma once
// A texture array: depth elements of one size, each a whole mip chain, uploaded through the device's
// array entry point; block formats the device cannot sample are decoded element by element.
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureLayers.h"

class Texture2DArray : public Texture
{
    ZELTA_DECLARE_OBJECT(Texture2DArray)
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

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

private:
    TextureLayers m_Layers;
    bool m_Uploaded = false;
};
