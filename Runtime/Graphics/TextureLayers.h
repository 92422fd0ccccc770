#pragma once
// The image of a texture with a third side: a 3D texture's depth slices or a texture array's
// elements. Both classes store the same fields; what a level holds differs (a 3D level halves its
// depth too, an array keeps every element's whole chain one after another).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureSettings.h"

struct TextureLayers
{
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 4;
    int32_t m_MipCount = 1;
    int32_t m_DataSize = 0;
    int32_t m_ColorSpace = 0;
    bool m_IsReadable = true;
    std::vector<uint8_t> m_ImageData;

    // Bytes the image needs; 0 when the sizes or the format cannot make one.
    uint64_t ComputeSize(bool volume) const;
    // Sets up an empty image; false with `error` set for a bad size or format.
    bool Init(int width, int height, int depth, int format, bool mipChain, bool volume, std::string& error);
    // Checks what was read (sizes, format, mip count clamped to the chain, data size recomputed);
    // false with `error` set, the image cleared.
    bool Validate(bool volume, std::string& error);
    void Clear();

    // The bytes the device gets: the stored image when the device takes its format, else the image
    // converted to RGBA32 into `converted` (a 3D level halves its depth too; an array's elements are
    // whole chains). False with `error` set when it cannot be converted.
    bool PrepareUpload(bool volume, const uint8_t*& data, size_t& size, int& format,
                       std::vector<uint8_t>& converted, std::string& error) const;
    // Copies raw image bytes in; false with `error` set when the size does not match the image.
    bool LoadRawData(const uint8_t* data, size_t size, std::string& error);
    // After an upload: a texture nobody reads again keeps no copy of its image.
    void ReleaseUnlessReadable();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, TextureSettings& settings);
};

template <class TransferFunction>
void TextureLayers::Transfer(TransferFunction& transfer, TextureSettings& settings)
{
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(settings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    unsigned imageBytes = unsigned(m_ImageData.size());
    transfer.TransferTypeless(&imageBytes, "image data");
    if constexpr (TransferFunction::IsReading())
        m_ImageData.assign(imageBytes, 0); // bounded by the bytes that remain in the file
    transfer.TransferTypelessData(imageBytes, m_ImageData.data());
}
