#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Texture2D, Texture2D)

namespace
{
constexpr int kMinUploadedLevelSize = 8;
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2D::~Texture2D()
{
    UnloadFromGfxDevice();
}

void Texture2D::ClearImage()
{
    m_Width = m_Height = m_CompleteImageSize = m_ImageCount = 0;
    m_MipCount = 1;
    m_ImageData.clear();
}

bool Texture2D::InitTexture(int width, int height, int format, bool mipChain)
{
    if (width <= 0 || height <= 0 || !IsKnownTextureFormat(format))
    {
        ErrorStringObjectID("Texture has an invalid size or format", GetInstanceID());
        return false;
    }
    const int mips = mipChain ? ComputeFullMipCount(width, height) : 1;
    const uint64_t size = ComputeTextureImageSize(format, width, height, mips);
    if (size > uint64_t(INT32_MAX))
    {
        ErrorStringObjectID("Texture is too large", GetInstanceID());
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipCount = mips;
    m_ImageCount = 1;
    m_CompleteImageSize = int32_t(size);
    m_ImageData.assign(size_t(size), 0);
    m_Uploaded = false;
    return true;
}

bool Texture2D::LoadRawTextureData(const uint8_t* data, size_t size)
{
    if (size != m_ImageData.size() || (size && !data))
    {
        ErrorStringObjectID("LoadRawTextureData: not enough data provided (will result in overread).",
                            GetInstanceID());
        return false;
    }
    if (size)
        std::memcpy(m_ImageData.data(), data, size);
    m_Uploaded = false;
    return true;
}

void Texture2D::FinishLoad(size_t imageBytes)
{
    const char* error = nullptr;
    if (m_Width < 0 || m_Height < 0 || m_ImageCount < 0)
        error = "Texture has a negative size or image count";
    else if (m_Width == 0 || m_Height == 0 || m_ImageCount == 0)
    {
        if (imageBytes != 0)
            error = "Texture has image data but no size";
    }
    else if (!IsKnownTextureFormat(m_TextureFormat))
        error = "Texture has an unknown or unsupported format";
    if (!error && m_Width > 0 && m_Height > 0 && m_ImageCount > 0)
    {
        // The stored mip count and image size are recomputed, not trusted.
        m_MipCount = std::clamp(m_MipCount, 1, ComputeFullMipCount(m_Width, m_Height));
        const uint64_t imageSize = ComputeTextureImageSize(m_TextureFormat, m_Width, m_Height, m_MipCount);
        const uint64_t total = imageSize * uint64_t(m_ImageCount);
        if (imageSize > uint64_t(INT32_MAX) || total > uint64_t(INT32_MAX))
            error = "Texture is too large";
        else if (imageBytes == 0 && m_StreamData.size == 0)
            error = "No texture data available. Please mark the texture readable or don't instantiate it.";
        else if (imageBytes != 0 && imageBytes != total)
            error = "Texture image data size does not match its width, height, format and mip count";
        else
            m_CompleteImageSize = int32_t(imageSize);
    }
    if (error)
    {
        ErrorStringObjectID(error, GetInstanceID());
        ClearImage();
    }
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    if (IsGfxDevice() && !m_ImageData.empty())
        UploadToGfxDevice();
}

bool Texture2D::UploadToGfxDevice()
{
    if (!IsGfxDevice())
        return false;
    if (m_ImageData.empty())
    {
        ErrorStringObjectID("No texture data available to upload", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(m_TextureFormat) ||
        GetTextureFormatBytesPerPixel(TextureFormat(m_TextureFormat)) == 0)
    {
        // The device takes only the formats it lists; block decoders are not part of this player yet.
        if (const char* warning = GetDecompressWarning(m_TextureFormat))
            printf_console("%s", warning);
        ErrorStringObjectID("Texture format cannot be uploaded to this device", GetInstanceID());
        return false;
    }
    // Quality-level mip skipping: drop levels from the top, keeping the first level at least 8 x 8.
    int skip = std::min(m_MipCount - 1, GetMasterTextureLimit());
    while (skip > 0 && (std::max(m_Width >> skip, 1) < kMinUploadedLevelSize ||
                        std::max(m_Height >> skip, 1) < kMinUploadedLevelSize))
        --skip;
    size_t offset = 0;
    for (int m = 0; m < skip; ++m)
        offset += size_t(
            ComputeTextureLevelSize(m_TextureFormat, std::max(m_Width >> m, 1), std::max(m_Height >> m, 1)));
    const int width = std::max(m_Width >> skip, 1), height = std::max(m_Height >> skip, 1);
    const int mips = m_MipCount - skip;
    const size_t size = size_t(ComputeTextureImageSize(m_TextureFormat, width, height, mips));
    if (offset + size > m_ImageData.size())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (!device.UploadTexture2D(m_TexID, kTexDim2D, m_ImageData.data() + offset, size, width, height,
                                TextureFormat(m_TextureFormat), mips, TextureColorSpace(m_ColorSpace)))
    {
        ErrorStringObjectID("Texture upload failed", GetInstanceID());
        return false;
    }
    m_Uploaded = true;
    ApplySettings();
    return true;
}

void Texture2D::UnloadFromGfxDevice()
{
    if (m_Uploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture2D::ApplySettings()
{
    if (!m_Uploaded)
        return;
    const bool pot = (m_Width & (m_Width - 1)) == 0 && (m_Height & (m_Height - 1)) == 0;
    const bool restricted = !pot && IsGfxDevice() && GetGfxDevice().GetDeviceLevel() == kGfxLevelES2;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, m_MipCount > 1, restricted);
}
