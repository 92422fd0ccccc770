// The two-dimensional texture's serialized form (version 2; version 1 stored "m_MipMap" instead of
// the mip count). Sizes from the file are checked before the image bytes are kept.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Graphics/Texture2D.h"

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
    transfer.Transfer(m_TextureFormat, "m_TextureFormat");
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        // The full chain; FinishLoad bounds it by the stored size.
        m_MipCount = mipMap ? 32 : 1;
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount");
    transfer.Transfer(m_TextureDimension, "m_TextureDimension");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    unsigned imageBytes = unsigned(m_ImageData.size());
    transfer.TransferTypeless(&imageBytes, "image data");
    if constexpr (TransferFunction::IsReading())
    {
        UnloadFromGfxDevice();
        // The count was bounded by the bytes that remain, so this allocation is backed by the file.
        m_ImageData.assign(imageBytes, 0);
    }
    transfer.TransferTypelessData(imageBytes, m_ImageData.data());
    transfer.Transfer(m_StreamData, "m_StreamData");
    if constexpr (TransferFunction::IsReading())
        FinishLoad(imageBytes);
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
