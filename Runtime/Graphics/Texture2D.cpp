/*
 * Takes image bytes through checking, format conversion and size fitting to the device.
 * InitTexture or FinishLoad settles the description, UpdateGLSize derives the device size from it,
 * and UploadToGfxDevice sends the first image's mip chain through UploadChain. When the device
 * size differs from the source size, a scaled image goes to m_TexID and, unless m_LightmapFormat
 * is 6, a padded one to m_UnscaledTexID. ApplySettings and UnloadFromGfxDevice touch a device
 * texture only when its flag, m_Uploaded or m_UnscaledUploaded, is set.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Texture2D, Texture2D)

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_UnscaledTexID(CreateTextureIDValue())
{
}

// The base destructor is defaulted, so the device textures have to be deleted here.
Texture2D::~Texture2D()
{
    UnloadFromGfxDevice();
}

// m_MipCount goes back to 1, not 0, because even an empty texture counts one level. The format,
// the streaming info and any device texture are left alone.
void Texture2D::ClearImage()
{
    m_Width = m_Height = m_CompleteImageSize = m_ImageCount = m_GLWidth = m_GLHeight = 0;
    m_MipCount = 1;
    m_ImageData.clear();
}

// Every check runs before the first member is assigned, so a refused call leaves the old texture
// as it was. On success there is one image, its bytes are all zero, and m_CompleteImageSize equals
// the size of m_ImageData.
bool Texture2D::InitTexture(int width, int height, int format, bool mipChain)
{
    if (width <= 0 || height <= 0)
    {
        ErrorStringObjectID("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (format <= 0 || format > 63)
    {
        ErrorStringObjectID("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    if (!IsKnownTextureFormat(format))
    {
        ErrorStringObjectID(
            ("TextureFormat " + std::to_string(format) + " is not supported on this platform").c_str(),
            GetInstanceID());
        return false;
    }
    const int mips = mipChain ? ComputeFullMipCount(width, height) : 1;
    const uint64_t size = ComputeTextureImageSize(format, width, height, mips);
    // The size is computed in 64 bits and compared before the cast, since m_CompleteImageSize is a
    // signed 32-bit field.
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
    UpdateGLSize();
    return true;
}

// Reads m_MipCount as well as the size and format, so callers set all of these first. Texel sizes
// follow the device size, not the source: a 100 wide image stored 128 wide gets 1/128. A device
// size of 0 counts as 1 to avoid dividing by zero.
void Texture2D::UpdateGLSize()
{
    const bool mips = m_MipCount > 1;
    m_GLWidth = GetNextAllowedTextureSize(m_Width, mips, m_TextureFormat);
    m_GLHeight = GetNextAllowedTextureSize(m_Height, mips, m_TextureFormat);
    const float w = float(m_GLWidth > 0 ? m_GLWidth : 1), h = float(m_GLHeight > 0 ? m_GLHeight : 1);
    m_TexelSizeX = 1.0f / w;
    m_TexelSizeY = 1.0f / h;
}

// The size must cover every image and mip, as m_ImageData does. The new bytes stay on the CPU
// until UploadToGfxDevice runs.
bool Texture2D::LoadRawTextureData(const uint8_t* data, size_t size)
{
    if (size != m_ImageData.size() || (size && !data))
    {
        ErrorStringObjectID("LoadRawTextureData: not enough data provided (will result in overread).",
                            GetInstanceID());
        return false;
    }
    // An empty texture accepts zero bytes with a null pointer, and memcpy must not be given null
    // even for a zero length.
    if (size)
        std::memcpy(m_ImageData.data(), data, size);
    m_Uploaded = false;
    return true;
}

// A texture with a zero width, height or image count is valid as long as it carries no bytes.
// Otherwise the bytes come either from the caller, where imageBytes must equal all images
// together, or from the streamed file when imageBytes is 0.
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
        // If imageSize passes the first test, its product with a 32-bit count stays below 2^62, so
        // total cannot have wrapped. These limits come before ReadStreamedData, so no oversized
        // read is requested.
        if (imageSize > uint64_t(INT32_MAX) || total > uint64_t(INT32_MAX))
            error = "Texture is too large";
        else if (imageBytes == 0 && m_StreamData.size == 0)
            error = "No texture data available. Please mark the texture readable or don't instantiate it.";
        else if (imageBytes != 0 && imageBytes != total)
            error = "Texture image data size does not match its width, height, format and mip count";
        else if (imageBytes == 0 && !ReadStreamedData(size_t(total)))
        {
            // ReadStreamedData has already logged the failure, so this path clears the texture
            // without a second message.
            ClearImage();
            return;
        }
        else
            m_CompleteImageSize = int32_t(imageSize);
    }
    if (error)
    {
        ErrorStringObjectID(error, GetInstanceID());
        ClearImage();
        return;
    }
    UpdateGLSize();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    if (IsGfxDevice() && !m_ImageData.empty())
        UploadToGfxDevice();
}

// Drops the top choice.skip levels and uploads the rest. For a 256x64 RGBA32 chain of 9 levels and
// a skip of 2, offset is 65536 + 16384 = 81920 bytes, the new base is 64x16 and 7 levels remain.
bool Texture2D::UploadChain(TextureID id, const uint8_t* data, size_t size, int format, int width, int height,
                            int mips)
{
    const TextureDeviceLimits limits = GetTextureDeviceLimits();
    const UploadLevelChoice choice =
        ChooseUploadLevel(width, height, mips, GetMasterTextureLimit(), limits.maxTextureSize);
    GfxDevice& device = GetGfxDevice();
    if (choice.placeholder)
    {
        // Too large for the device at any level: a single opaque white texel keeps drawing going.
        static const uint8_t kWhite[4] = {255, 255, 255, 255};
        return device.UploadTexture2D(id, kTexDim2D, kWhite, 4, 1, 1, kTexFormatRGBA32, 1,
                                      TextureColorSpace(m_ColorSpace));
    }
    size_t offset = 0;
    for (int m = 0; m < choice.skip; ++m)
        offset += size_t(ComputeTextureLevelSize(format, std::max(width >> m, 1), std::max(height >> m, 1)));
    const int w = std::max(width >> choice.skip, 1), h = std::max(height >> choice.skip, 1);
    const int remaining = mips - choice.skip;
    const size_t bytes = size_t(ComputeTextureImageSize(format, w, h, remaining));
    // Testing offset first keeps the unsigned subtraction size - offset from wrapping around.
    if (offset > size || bytes > size - offset)
        return false;
    return device.UploadTexture2D(id, kTexDim2D, data + offset, bytes, w, h, TextureFormat(format), remaining,
                                  TextureColorSpace(m_ColorSpace));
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
    // Formats the device does not take become RGBA32: block formats through the CPU decoders.
    const uint8_t* data = m_ImageData.data();
    // m_ImageData may hold several images; m_CompleteImageSize limits the upload to the first
    // one's chain.
    size_t size = size_t(m_CompleteImageSize);
    int format = m_TextureFormat;
    std::vector<uint8_t> converted;
    // The mask has one bit per format number, and shifting a 64-bit value by 64 or more is
    // undefined, so the range test must come first.
    const bool sampled =
        format < 64 && (GetTextureDeviceLimits().sampledBlockFormats & (uint64_t(1) << format)) != 0;
    if (!IsDeviceUploadFormat(format) && !sampled)
    {
        if (IsCompressedTextureFormat(format))
            if (const char* warning = GetDecompressWarning(format))
                printf_console("%s", warning);
        if (!ConvertChainToRGBA32(format, data, size, m_Width, m_Height, m_MipCount, converted))
        {
            ErrorStringObjectID("Texture format cannot be uploaded to this device", GetInstanceID());
            return false;
        }
        // From here data points into converted, which must therefore stay alive and unchanged
        // until the uploads below are done.
        data = converted.data();
        size = converted.size();
        format = kTexFormatRGBA32;
    }

    bool ok = true;
    if (m_GLWidth == m_Width && m_GLHeight == m_Height)
        ok = UploadChain(m_TexID, data, size, format, m_Width, m_Height, m_MipCount);
    else
    {
        // The device needs another size: a scaled image for sampling and the padded source pixels for
        // pixel-exact drawing, each level by level.
        const int pixelBytes = int(GetTextureFormatPixelBytes(format));
        const bool bytewise =
            format == kTexFormatRGBA32 || format == kTexFormatRGB24 || format == kTexFormatAlpha8;
        // The device size can need more levels than the source has: 100x60 has 7, while 128x64 has
        // 8. The scaled image gets the full device chain, the padded one only m_MipCount levels.
        const int glMips = m_MipCount > 1 ? ComputeFullMipCount(m_GLWidth, m_GLHeight) : 1;
        std::vector<uint8_t> scaled(size_t(ComputeTextureImageSize(format, m_GLWidth, m_GLHeight, glMips)));
        std::vector<uint8_t> padded(
            size_t(ComputeTextureImageSize(format, m_GLWidth, m_GLHeight, m_MipCount)));
        size_t src = 0, dstScaled = 0, dstPadded = 0;
        // With 7 source levels, pass 7 resamples from level 6 and skips the padding step, so src
        // never moves past the source chain.
        for (int m = 0; m < glMips; ++m)
        {
            const int sw = std::max(m_Width >> m, 1), sh = std::max(m_Height >> m, 1);
            const int gw = std::max(m_GLWidth >> m, 1), gh = std::max(m_GLHeight >> m, 1);
            // Levels past the source chain are made from the source's last level.
            const int from = std::min(m, m_MipCount - 1);
            size_t fromOffset = 0;
            for (int k = 0; k < from; ++k)
                fromOffset += size_t(
                    ComputeTextureLevelSize(format, std::max(m_Width >> k, 1), std::max(m_Height >> k, 1)));
            ResampleLevel(data + fromOffset, std::max(m_Width >> from, 1), std::max(m_Height >> from, 1),
                          scaled.data() + dstScaled, gw, gh, pixelBytes, bytewise);
            dstScaled += size_t(gw) * size_t(gh) * size_t(pixelBytes);
            if (m < m_MipCount)
            {
                PadLevel(data + src, sw, sh, padded.data() + dstPadded, gw, gh, pixelBytes);
                src += size_t(sw) * size_t(sh) * size_t(pixelBytes);
                dstPadded += size_t(gw) * size_t(gh) * size_t(pixelBytes);
            }
        }
        ok = UploadChain(m_TexID, scaled.data(), scaled.size(), format, m_GLWidth, m_GLHeight, glMips);
        if (ok && m_LightmapFormat != 6)
        {
            m_UnscaledUploaded = UploadChain(m_UnscaledTexID, padded.data(), padded.size(), format, m_GLWidth,
                                             m_GLHeight, m_MipCount);
            ok = m_UnscaledUploaded;
        }
    }
    if (!ok)
    {
        ErrorStringObjectID("Texture upload failed", GetInstanceID());
        return false;
    }
    // Must be set before ApplySettings, which returns at once while it is false.
    m_Uploaded = true;
    ApplySettings();
    if (!m_IsReadable)
    {
        // The device has the pixels; an unreadable texture keeps no CPU copy.
        m_ImageData.clear();
        // clear() keeps the capacity, so this asks for the memory back. Another upload is refused
        // until m_ImageData is filled again.
        m_ImageData.shrink_to_fit();
    }
    return true;
}

// The identifiers themselves are kept, so a later upload uses the same ones.
void Texture2D::UnloadFromGfxDevice()
{
    if (IsGfxDevice())
    {
        if (m_Uploaded)
            GetGfxDevice().DeleteTexture(m_TexID);
        if (m_UnscaledUploaded)
            GetGfxDevice().DeleteTexture(m_UnscaledTexID);
    }
    m_Uploaded = m_UnscaledUploaded = false;
}

void Texture2D::ApplySettings()
{
    if (!m_Uploaded)
        return;
    // A power of two has a single bit set: 128 & 127 is 0, but 100 & 99 is 96. One side failing
    // this is enough to make the size restricted on a kNPOTRestricted device.
    const bool pot = (m_GLWidth & (m_GLWidth - 1)) == 0 && (m_GLHeight & (m_GLHeight - 1)) == 0;
    const bool restricted = !pot && GetTextureDeviceLimits().npot == kNPOTRestricted;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, m_MipCount > 1, restricted);
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, kTexDim2D, m_MipCount > 1, restricted);
}
