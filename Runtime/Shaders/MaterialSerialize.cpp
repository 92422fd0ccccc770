// The material's serialized form: name, shader, keywords, lightmap flags, custom queue, tag
// overrides and saved property values.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/TransferPPtr.h"

#include "Runtime/Shaders/Material.h"

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_StringTagMap, "stringTagMap");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

IMPLEMENT_OBJECT_SERIALIZE(Material)
