/*
 * Streams a 3D texture's layers; a read drops the device copy before replacing them and validates
 * the result only after everything is in.
 */
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Graphics/Texture3D.h"

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        UnloadFromGfxDevice();
    m_Layers.Transfer(transfer, m_TextureSettings);
    if constexpr (TransferFunction::IsReading())
        ValidateAfterRead();
}

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
