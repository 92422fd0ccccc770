/*
 * Sizes, fills and checks the byte image of a layered texture and hands it to the device, either
 * as stored or decoded to RGBA32. The memory layout depends on `volume`, which is not stored here,
 * so one object needs the same value in every call. Init builds a zeroed image and Validate
 * accepts one that was read; both refuse a byte count that does not fit m_DataSize. PrepareUpload
 * then points at the bytes to send, and ReleaseUnlessReadable may drop the stored ones afterwards.
 */
#include "Runtime/Graphics/TextureLayers.h"

#include <algorithm>
#include <climits>

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Logging/LogAssert.h"

// At 8 x 8 x 4 in RGBA32 with 4 levels, a volume sums 256 + 32 + 4 + 1 pixels, or 1172 bytes; an
// array needs 85 pixels for each of 4 elements, or 1360 bytes. The 64-bit result lets callers test
// the int32 limit before narrowing.
uint64_t TextureLayers::ComputeSize(bool volume) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Depth <= 0 || m_MipCount <= 0)
        return 0;
    if (!volume)
        return ComputeTextureImageSize(m_Format, m_Width, m_Height, m_MipCount) * uint64_t(m_Depth);
    uint64_t total = 0;
    for (int m = 0; m < m_MipCount; ++m)
        total += ComputeTextureLevelSize(m_Format, std::max(m_Width >> m, 1), std::max(m_Height >> m, 1)) *
                 uint64_t(std::max(m_Depth >> m, 1));
    return total;
}

namespace
{
// Depth lengthens the chain only for a volume: 8 x 8 x 64 gives 7 levels there but 4 as an array,
// whose element count stays the same at each level.
int FullChain(int width, int height, int depth, bool volume)
{
    int side = std::max(width, height);
    if (volume)
        side = std::max(side, depth);
    return ComputeFullMipCount(side, 1);
}

const char* CheckShape(int width, int height, int depth, int format, bool volume)
{
    if (width <= 0 || height <= 0 || depth <= 0 || width > 16384 || height > 16384 || depth > 16384)
        return "Texture has out of range width / height / depth";
    // The upper bound also keeps the format usable as a bit number in the 64-bit mask that
    // PrepareUpload tests.
    if (format <= 0 || format > 63 || !IsKnownTextureFormat(format))
        return "TextureFormat is invalid!";
    if (volume && IsCompressedTextureFormat(format))
        return "3D textures cannot use a compressed format";
    return nullptr;
}
} // namespace

bool TextureLayers::Init(int width, int height, int depth, int format, bool mipChain, bool volume,
                         std::string& error)
{
    // A refused shape returns before any field is written, so the previous image survives; a size
    // refused further down clears it.
    if (const char* e = CheckShape(width, height, depth, format, volume))
    {
        error = e;
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipChain ? FullChain(width, height, depth, volume) : 1;
    const uint64_t size = ComputeSize(volume);
    // One 16384 x 16384 RGBA32 level is 2^30 bytes and passes; two such layers make 2^31, one more
    // than INT32_MAX, and are refused.
    if (size == 0 || size > uint64_t(INT32_MAX))
    {
        error = "Texture is too large";
        Clear();
        return false;
    }
    m_DataSize = int32_t(size);
    m_ImageData.assign(size_t(size), 0);
    return true;
}

bool TextureLayers::Validate(bool volume, std::string& error)
{
    const char* e = CheckShape(m_Width, m_Height, m_Depth, m_Format, volume);
    if (!e)
    {
        // Clamping comes before the size is computed, so the byte count that the image must match
        // exactly is that of a chain which can exist.
        m_MipCount = std::clamp(m_MipCount, 1, FullChain(m_Width, m_Height, m_Depth, volume));
        const uint64_t size = ComputeSize(volume);
        if (size == 0 || size > uint64_t(INT32_MAX))
            e = "Texture is too large";
        else if (m_ImageData.size() != size)
            e = "Texture image data size does not match its width, height, depth, format and mip count";
        else
            m_DataSize = int32_t(size);
    }
    if (e)
    {
        error = e;
        Clear();
        return false;
    }
    return true;
}

void TextureLayers::Clear()
{
    m_Width = m_Height = m_Depth = m_DataSize = 0;
    m_MipCount = 1;
    m_ImageData.clear();
}

// `data` ends up pointing into m_ImageData or into `converted`, so it is valid only until that
// vector changes. On failure the outputs still describe the stored image, and `converted` may hold
// a partial result.
bool TextureLayers::PrepareUpload(bool volume, const uint8_t*& data, size_t& size, int& format,
                                  std::vector<uint8_t>& converted, std::string& error) const
{
    data = m_ImageData.data();
    size = m_ImageData.size();
    format = m_Format;
    const bool sampled =
        format < 64 && (GetTextureDeviceLimits().sampledBlockFormats & (uint64_t(1) << format)) != 0;
    if (IsDeviceUploadFormat(format) || sampled)
        return true;
    if (IsCompressedTextureFormat(format))
        if (const char* warning = GetDecompressWarning(format))
            printf_console("%s", warning);
    converted.clear();
    std::vector<uint8_t> part;
    if (volume)
    {
        // Level by level: the slices of a level lie one after another like the rows of one taller image.
        size_t offset = 0;
        for (int m = 0; m < m_MipCount; ++m)
        {
            const int w = std::max(m_Width >> m, 1), h = std::max(m_Height >> m, 1);
            const int d = std::max(m_Depth >> m, 1);
            const size_t bytes = size_t(ComputeTextureLevelSize(format, w, h * d));
            // `offset` never passes `size`, so the subtraction cannot wrap. An image that was
            // already released fails here at the first level.
            if (bytes > size - offset ||
                !ConvertChainToRGBA32(format, data + offset, bytes, w, h * d, 1, part))
            {
                error = "Texture format cannot be uploaded to this device";
                return false;
            }
            converted.insert(converted.end(), part.begin(), part.end());
            offset += bytes;
        }
    }
    else
    {
        // Elements are whole chains, decoded one at a time.
        const size_t elementBytes = size / size_t(m_Depth);
        for (int e = 0; e < m_Depth; ++e)
        {
            if (!ConvertChainToRGBA32(format, data + size_t(e) * elementBytes, elementBytes, m_Width,
                                      m_Height, m_MipCount, part))
            {
                error = "Texture format cannot be uploaded to this device";
                return false;
            }
            converted.insert(converted.end(), part.begin(), part.end());
        }
    }
    // The outputs switch only after the loops, which read their source through `data` and
    // `format`.
    data = converted.data();
    size = converted.size();
    format = kTexFormatRGBA32;
    return true;
}

bool TextureLayers::LoadRawData(const uint8_t* data, size_t size, std::string& error)
{
    if (size != m_ImageData.size() || (size && !data))
    {
        error = "LoadRawTextureData: not enough data provided (will result in overread).";
        return false;
    }
    // A zero-byte copy is skipped because memcpy may not be given null pointers, even for no
    // bytes.
    if (size)
        std::memcpy(m_ImageData.data(), data, size);
    return true;
}

// Clearing alone would keep the vector's capacity, hence the shrink request. The shape fields
// stay, so the texture still knows its size, but LoadRawData then accepts only zero bytes.
void TextureLayers::ReleaseUnlessReadable()
{
    if (!m_IsReadable)
    {
        m_ImageData.clear();
        m_ImageData.shrink_to_fit();
    }
}
