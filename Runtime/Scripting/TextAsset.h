/*
 * Defines a named asset whose one field of its own is a string, open to reading, replacing and
 * serialization.
 */
#pragma once
// An asset holding text (or bytes) as the game's data gave it.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/ZeltaStr.h"

class TextAsset : public NamedObject
{
    ZELTA_DECLARE_OBJECT(TextAsset)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    const ZeltaStr& GetScript() const { return m_Script; }
    void SetScript(const char* text) { m_Script = text; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base's fields are transferred first, so reading and writing meet them in the same
        // order.
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script");
    }

protected:
    ZeltaStr m_Script;
};
