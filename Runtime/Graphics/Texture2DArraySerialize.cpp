/*
 * Reads or writes a 2D array texture's layers; on reading, the device copy is dropped before they
 * change, and validation follows once they are loaded.
 */
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Graphics/Texture2DArray.h"

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        UnloadFromGfxDevice();
    m_Layers.Transfer(transfer, m_TextureSettings);
    if constexpr (TransferFunction::IsReading())
        ValidateAfterRead();
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
