/*
 * Sends all elements of a texture array to the device in one call, as LayeredTexture's upload
 * hook.
 */
#include "Runtime/Graphics/Texture2DArray.h"

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"

ZELTA_DEFINE_OBJECT(Texture2DArray, Texture2DArray)

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode)
    : LayeredTexture(label, mode, false, kTexDim2DArray)
{
}

// The format is a parameter because decoded elements no longer have the stored one.
bool Texture2DArray::UploadImage(const uint8_t* data, size_t size, int format)
{
    return GetGfxDevice().UploadTexture2DArray(m_TexID, data, size, m_Layers.m_Width, m_Layers.m_Height,
                                               m_Layers.m_Depth, TextureFormat(format), m_Layers.m_MipCount,
                                               TextureColorSpace(m_Layers.m_ColorSpace));
}
