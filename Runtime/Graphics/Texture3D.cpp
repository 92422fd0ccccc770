/*
 * Makes a layered texture three-dimensional: the constructor names the 3D dimension, and
 * UploadImage passes the bytes on with the size, depth and mip count held in m_Layers.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/GfxDevice/GfxDevice.h"

ZELTA_DEFINE_OBJECT(Texture3D, Texture3D)

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : LayeredTexture(label, mode, true, kTexDim3D)
{
}

bool Texture3D::UploadImage(const uint8_t* data, size_t size, int format)
{
    return GetGfxDevice().UploadTexture3D(m_TexID, data, size, m_Layers.m_Width, m_Layers.m_Height,
                                          m_Layers.m_Depth, TextureFormat(format), m_Layers.m_MipCount);
}
