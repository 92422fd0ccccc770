/*
 * Runs a class's serialization commands over a managed object, for whichever transfer function the
 * caller brings. The class is settled first, then a command queue is taken from the script cache
 * or built for this call, then an instance is found or created, and last the commands are executed
 * on it. The safe binary reader gets one extra step around the run, a swap of its rename table.
 */
#include "Runtime/Mono/Serialization/TransferScriptInstance.h"

#include <optional>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/BuildSerializationCommandQueue.h"
#include "Runtime/Mono/Serialization/SerializationCache.h"
#include "Runtime/Mono/Serialization/SerializationCommandFunctions.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache)
{
    // A caller may pass the instance alone, and its runtime class is used then. With neither
    // instance nor class the transfer is left untouched.
    if (klass == nullptr && instance != nullptr)
        klass = mono_object_get_class(instance);
    if (klass == nullptr)
        return;
    constexpr TransferRequestSignature kSignature = GetTransferRequestSignature<TransferFunction>();
    bool depthWarningIssued = false;
    // The cache is consulted only when it belongs to exactly this class: the queue of a base or
    // derived class would list other fields.
    const SerializationCommandQueue* queue = cache != nullptr && cache->klass == klass
                                                 ? FindCommandsInCache(cache, kSignature, depthWarningIssued)
                                                 : nullptr;
    // Made only when the cache has no queue for this transfer: constructing one allocates.
    std::optional<SerializationCommandQueue> temporary;
    if (queue == nullptr)
    {
        SerializationBuildArgs args;
        args.table = &GetSerializationCommandTable<TransferFunction>();
        args.signature = kSignature;
        // The queue object lives in the outer scope because `queue` points into it until the
        // commands have run.
        temporary.emplace();
        BuildSerializationCommandQueueFor(args, klass, *temporary, depthWarningIssued);
        queue = &*temporary;
    }
    if (instance == nullptr)
        instance = CreateDefaultManagedInstance(klass);
    if (instance == nullptr)
        return;
    SerializationCommandProvider provider(*queue);
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // The fields' own renames apply while their class is read; the reader's table comes back after.
        const AllowNameConversions* outer = transfer.GetAllowNameConversions();
        // A queue without renames leaves the reader's current table in force during the run.
        if (queue->renames != nullptr)
            transfer.SetAllowNameConversions(queue->renames);
        ExecuteSerializationCommands(provider, transfer, GeneralMonoObject::FromObject(instance));
        transfer.SetAllowNameConversions(outer);
    }
    else
    {
        ExecuteSerializationCommands(provider, transfer, GeneralMonoObject::FromObject(instance));
    }
}

#define INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(TransferFunction)                                              \
    template void TransferScriptingObject<TransferFunction>(TransferFunction&, MonoObject*, MonoClass*,      \
                                                            const MonoScriptCache*);

// The template's body is in this source file, so a transfer function used from elsewhere needs its
// line here, or the program fails to link.
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(StreamedBinaryWrite<false>)
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(StreamedBinaryWrite<true>)
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(StreamedBinaryRead<false>)
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(StreamedBinaryRead<true>)
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(SafeBinaryRead)
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(RemapPPtrTransfer)
INSTANTIATE_TRANSFER_SCRIPTING_OBJECT(GenerateTypeTreeTransfer)
