#pragma once
// Shorthands for Transfer bodies: the field's member name is its on-disk key.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

#define TRANSFER(x) transfer.Transfer(x, #x)
#define TRANSFER_WITH_FLAGS(x, metaFlags) transfer.Transfer(x, #x, metaFlags)
#define TRANSFER_DEBUG(x) transfer.Transfer(x, #x, kDebugPropertyMask)
// For a field under another key (older data, or a member named differently from its key).
#define TRANSFER_WITH_NAME(x, name) transfer.Transfer(x, name)

// A class's own type name, for value types that are transferred as fields.
#define DECLARE_SERIALIZE(TypeName)                                                                          \
public:                                                                                                      \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TypeName;                                                                                    \
    }                                                                                                        \
    template <class TransferFunction>                                                                        \
    void Transfer(TransferFunction& transfer);
