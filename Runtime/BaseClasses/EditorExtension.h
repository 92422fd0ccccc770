#pragma once
// The base of game objects, components and assets; it adds nothing in the player.
#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    ZELTA_DECLARE_OBJECT(EditorExtension)
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Object::Transfer(transfer);
    }
};
