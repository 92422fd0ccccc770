/*
 * Builds, validates and uploads a six-face texture on top of the 2D texture's storage. InitCubemap
 * lets the base class size one face and then widens the buffer to six; UploadToGfxDevice checks
 * that buffer, converts it to RGBA32 if the device cannot take its format, sends it and applies
 * the sampler settings. A texture that is not readable gives up its CPU copy after a successful
 * upload, so a further upload fails until new data is supplied.
 */
#include "Runtime/Graphics/Cubemap.h"

#include <vector>

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Logging/LogAssert.h"

ZELTA_DEFINE_OBJECT(Cubemap, Cubemap)

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode)
{
    m_TextureDimension = kTexDimCUBE;
}

Cubemap::~Cubemap() = default;

bool Cubemap::InitCubemap(int size, int format, bool mipChain)
{
    if (!InitTexture(size, size, format, mipChain))
        return false;
    // m_CompleteImageSize covers one face with its mips. The product is taken in 64 bits so that
    // six faces cannot wrap before the INT32_MAX test.
    const uint64_t total = uint64_t(m_CompleteImageSize) * 6;
    if (total > uint64_t(INT32_MAX))
    {
        ErrorStringObjectID("Texture is too large", GetInstanceID());
        ClearImage();
        return false;
    }
    // Set after InitTexture, which prepared a single image; UploadToGfxDevice refuses any count
    // but 6.
    m_ImageCount = 6;
    m_TextureDimension = kTexDimCUBE;
    m_ImageData.assign(size_t(total), 0);
    return true;
}

bool Cubemap::UploadToGfxDevice()
{
    if (!IsGfxDevice())
        return false;
    if (m_ImageData.empty())
    {
        ErrorStringObjectID("No texture data available to upload", GetInstanceID());
        return false;
    }
    if (m_ImageCount != 6 || m_Width != m_Height)
    {
        ErrorStringObjectID("Cubemap needs six square faces", GetInstanceID());
        return false;
    }
    if (m_Width > GetTextureDeviceLimits().maxCubeMapSize)
    {
        ErrorStringObjectID("Cubemap is larger than the device allows", GetInstanceID());
        return false;
    }
    const size_t faceBytes = size_t(m_CompleteImageSize);
    const uint8_t* data = m_ImageData.data();
    int format = m_TextureFormat;
    size_t uploadFaceBytes = faceBytes;
    std::vector<uint8_t> converted;
    // The mask has one bit per format number, and the test against 64 comes first because a larger
    // shift would be undefined.
    const bool sampled =
        format < 64 && (GetTextureDeviceLimits().sampledBlockFormats & (uint64_t(1) << format)) != 0;
    if (!IsDeviceUploadFormat(format) && !sampled)
    {
        if (IsCompressedTextureFormat(format))
            if (const char* warning = GetDecompressWarning(format))
                printf_console("%s", warning);
        std::vector<uint8_t> face;
        for (int f = 0; f < 6; ++f)
        {
            if (!ConvertChainToRGBA32(format, data + size_t(f) * faceBytes, faceBytes, m_Width, m_Height,
                                      m_MipCount, face))
            {
                ErrorStringObjectID("Texture format cannot be uploaded to this device", GetInstanceID());
                return false;
            }
            converted.insert(converted.end(), face.begin(), face.end());
        }
        // The last face's size stands for all six, since each was converted with the same
        // dimensions and mip count.
        uploadFaceBytes = face.size();
        data = converted.data();
        format = kTexFormatRGBA32;
    }
    if (!GetGfxDevice().UploadTextureCube(m_TexID, data, uploadFaceBytes, m_Width, TextureFormat(format),
                                          m_MipCount, TextureColorSpace(m_ColorSpace)))
    {
        ErrorStringObjectID("Texture upload failed", GetInstanceID());
        return false;
    }
    m_Uploaded = true;
    ApplySettings();
    if (!m_IsReadable)
    {
        m_ImageData.clear();
        m_ImageData.shrink_to_fit();
    }
    return true;
}

void Cubemap::ApplySettings()
{
    // Before the upload there is no device texture to configure; UploadToGfxDevice sets m_Uploaded
    // and then calls this.
    if (m_Uploaded)
        m_TextureSettings.Apply(m_TexID, kTexDimCUBE, m_MipCount > 1, false);
}
