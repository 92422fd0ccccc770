#pragma once
// Builds a class's command queue for one transfer kind. The builder walks base classes first (up to,
// not including, the engine's script bases), then each field in declaration order, and emits the
// commands the transfer kind's function table gives for the field's form.
#include <cstdint>

#include "Runtime/Mono/Serialization/SerializationCommand.h"
#include "Runtime/Mono/Serialization/TransferFieldInfo.h"

// The command functions of one transfer function.
struct SerializationCommandTable
{
    SerializationCommandFunction field[kDirectFieldKindCount] = {};
    SerializationCommandFunction collection[kDirectFieldKindCount] = {};
    SerializationCommandFunction nestedObject = nullptr;
    SerializationCommandFunction nestedCollection = nullptr;
    SerializationCommandFunction beforeSerialize = nullptr;
    SerializationCommandFunction afterDeserialize = nullptr;
};

struct SerializationBuildArgs
{
    const SerializationCommandTable* table = nullptr;
    TransferRequestSignature signature;
    // Messages about the class (depth, unsupported enums) name this object.
    int32_t contextInstanceID = 0;
    // The depth warning and errors about unsupported fields are logged once per class: only the
    // first queue built for it reports them.
    bool reportUnsupportedFields = true;
};

// Fills `queue` for `klass`. `depthWarningIssued` is set when the depth warning was logged.
void BuildSerializationCommandQueueFor(const SerializationBuildArgs& args, MonoClass* klass,
                                       SerializationCommandQueue& queue, bool& depthWarningIssued);
