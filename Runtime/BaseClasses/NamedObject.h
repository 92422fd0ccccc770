#pragma once
// The base of every asset: an object with a name.
#include "Runtime/BaseClasses/ConstantString.h"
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
        // Files carry the name as a plain string; the object keeps it interned.
        ZeltaStr name(m_Name.c_str());
        transfer.Transfer(name, "m_Name");
        if (transfer.IsReading())
            SetName(name.c_str());
    }

private:
    ConstantString m_Name;
};
