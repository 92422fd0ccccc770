#pragma once
// The base of every asset: an object with a name.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/ZeltaStr.h"

class NamedObject : public EditorExtension
{
    ZELTA_DECLARE_OBJECT(NamedObject)
public:
    NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name");
    }

private:
    ZeltaStr m_Name;
};
