#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Logging/LogAssert.h"

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        UnloadFromGfxDevice();
    m_Layers.Transfer(transfer, m_TextureSettings);
    if constexpr (TransferFunction::IsReading())
    {
        m_TextureSettings.Clamp();
        std::string error;
        if (!m_Layers.Validate(true, error))
            ErrorStringObjectID(error.c_str(), GetInstanceID());
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
