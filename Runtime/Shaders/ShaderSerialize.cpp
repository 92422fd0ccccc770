// The shader's serialized form: its name, the parsed form, the per-platform program tables with the
// compressed blob, its dependencies and whether it was baked.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/TransferPPtr.h"

#include "Runtime/Shaders/Shader.h"

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ParsedForm, "m_ParsedForm");
    transfer.Transfer(m_Blobs.platforms, "platforms");
    transfer.Transfer(m_Blobs.offsets, "offsets");
    transfer.Transfer(m_Blobs.compressedLengths, "compressedLengths");
    transfer.Transfer(m_Blobs.decompressedLengths, "decompressedLengths");
    transfer.Transfer(m_Blobs.compressedBlob, "compressedBlob");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Shader)
