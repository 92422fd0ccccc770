#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Logging/LogAssert.h"

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        UnloadFromGfxDevice();
    m_Layers.Transfer(transfer, m_TextureSettings);
    if constexpr (TransferFunction::IsReading())
    {
        m_TextureSettings.Clamp();
        std::string error;
        if (!m_Layers.Validate(false, error))
            ErrorStringObjectID(error.c_str(), GetInstanceID());
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
