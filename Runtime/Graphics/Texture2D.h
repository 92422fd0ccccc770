#pragma once
// A two-dimensional texture asset: image bytes of one or more images with their mip chains, checked
// on load against their width, height, format and mip count, and uploaded to the device.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Serialize/StreamingInfo.h"

class Texture2D : public Texture
{
    ZELTA_DECLARE_OBJECT(Texture2D)
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Makes an empty texture of that size; false (logged) for a bad size or format.
    bool InitTexture(int width, int height, int format, bool mipChain);
    // Replaces the image bytes; false (logged, nothing changed) when the size is not the image's.
    bool LoadRawTextureData(const uint8_t* data, size_t size);
    virtual bool UploadToGfxDevice();
    // Copies a rectangle of the active render target (or the screen, inside a frame) into level 0
    // at (destX, destY); the part outside the target is clipped (logged). Call Apply to upload.
    bool ReadPixels(int x, int y, int width, int height, int destX, int destY);
    // Uploads the changed pixels.
    bool Apply() { return UploadToGfxDevice(); }

    // Script access to the pixels of image `image`, mip `mip` (rows from the bottom). False (logged)
    // for an unreadable, empty or degenerate texture, a bad image or mip, or a format without 8-bit
    // channels (setters) or without a conversion (getters).
    bool GetPixel(int x, int y, ColorRGBA32& out, int image = 0, int mip = 0) const;
    bool SetPixel(int x, int y, const ColorRGBA32& color, int image = 0, int mip = 0);
    bool GetPixels32(std::vector<ColorRGBA32>& out, int image = 0, int mip = 0) const;
    bool SetPixels32(const ColorRGBA32* colors, size_t count, int image = 0, int mip = 0);
    // Uploads every texture again (after the master texture limit changed); returns how many.
    static int ReloadAll();
    void UnloadFromGfxDevice();
    void ApplySettings() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    // The size the device gets (block multiple, power of two where the device needs one).
    int GetGLWidth() const { return m_GLWidth; }
    int GetGLHeight() const { return m_GLHeight; }
    // The copy of the source pixels, unscaled, padded to the device size; the main identifier when
    // the sizes agree.
    TextureID GetUnscaledTextureID() const
    {
        return m_GLWidth == m_Width && m_GLHeight == m_Height ? m_TexID : m_UnscaledTexID;
    }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetMipCount() const { return m_MipCount; }
    bool IsUploaded() const { return m_Uploaded; }
    const std::vector<uint8_t>& GetImageData() const { return m_ImageData; }

protected:
    // Checks what was read; a texture that fails is logged and left empty.
    void FinishLoad(size_t imageBytes);
    // Reads the image bytes from the streamed resource file; false (logged) when they cannot be had.
    bool ReadStreamedData(size_t expectedBytes);
    void ClearImage();
    void UpdateGLSize();
    // The level's bytes, or null (logged with `caller`) when the access is refused.
    uint8_t* AccessLevel(const char* caller, int image, int mip, int& width, int& height) const;
    bool GetLevelPixels(const char* caller, std::vector<ColorRGBA32>& out, int image, int mip) const;
    bool UploadChain(TextureID id, const uint8_t* data, size_t size, int format, int width, int height,
                     int mips);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_CompleteImageSize = 0;
    int32_t m_TextureFormat = 4;
    int32_t m_MipCount = 1;
    bool m_IsReadable = true;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = kTexDim2D;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = kTexColorSpaceLinear;
    std::vector<uint8_t> m_ImageData;
    StreamingInfo m_StreamData;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    TextureID m_UnscaledTexID;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
};
