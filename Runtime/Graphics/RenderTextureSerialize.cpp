// The render texture's serialized form: its size, samples, formats and mip options, then sampling.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Graphics/RenderTexture.h"

// The order of these calls is the stored layout for a transfer that works by position, so
// reordering them would misread existing data. m_Dimension, m_VolumeDepth and m_VRUsage are not
// transferred.
template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the three bools so that m_TextureSettings starts aligned.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
