/*
 * Builds, stores and looks up the command queues of a script class, one for each transfer
 * signature. FindCommandsInCache builds the whole set on the first request and publishes it
 * through an atomic slot in the script cache, so later lookups only scan the stored entries.
 * Registered builders can extend a set before it is published. The set owns its queues, and the
 * queues own their rename tables.
 */
#include "Runtime/Mono/Serialization/SerializationCache.h"

#include <set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/BuildSerializationCommandQueue.h"
#include "Runtime/Mono/Serialization/SerializationCommandFunctions.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
// A set, so registering the same builder twice still runs it once per class. The mutex covers both
// changes and iteration.
struct BuilderRegistry
{
    Mutex mutex;
    std::set<SerializationCacheBuilder> builders;
};
BuilderRegistry& GetBuilderRegistry()
{
    // Created on first use, so builders may register from static initialisers in any order.
    static NeverDestroyed<BuilderRegistry> s_Registry;
    return s_Registry.Get();
}

// The table and the signature both come from the same TransferFunction, which keeps a queue's
// commands matched to the transfer it is later found by.
template <class TransferFunction>
void AddQueue(CachedSerializationData& data, MonoClass* klass, int32_t contextInstanceID, bool reportErrors,
              bool& depthWarningIssued)
{
    SerializationBuildArgs args;
    args.table = &GetSerializationCommandTable<TransferFunction>();
    args.signature = GetTransferRequestSignature<TransferFunction>();
    args.contextInstanceID = contextInstanceID;
    args.reportUnsupportedFields = reportErrors;
    SerializationCommandQueue* queue = ZELTA_NEW(SerializationCommandQueue, kMemManagedSerialization);
    BuildSerializationCommandQueueFor(args, klass, *queue, depthWarningIssued);
    // Add takes ownership only when it returns true. A refused queue still belongs to this
    // function and is freed here.
    if (!data.Add(args.signature, queue))
        ZELTA_DELETE(queue, kMemManagedSerialization);
}
} // namespace

SerializationCommandQueue::~SerializationCommandQueue()
{
    DestroyAllowNameConversions(renames);
}

bool CachedSerializationData::Add(const TransferRequestSignature& signature, SerializationCommandQueue* queue)
{
    // The first queue for a signature stays; a later one with the same signature is refused, as is
    // any beyond the fixed capacity.
    if (count >= kMaxCachedQueues || Find(signature) != nullptr)
        return false;
    entries[count].signature = signature;
    entries[count].queue = queue;
    ++count;
    return true;
}

const SerializationCommandQueue*
CachedSerializationData::Find(const TransferRequestSignature& signature) const
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].signature == signature)
            return entries[i].queue;
    }
    return nullptr;
}

CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthWarningIssued,
                                                    int32_t contextInstanceID)
{
    CachedSerializationData* data = ZELTA_NEW(CachedSerializationData, kMemManagedSerialization);
    bool warned = false;
    // The five queues see the same fields: only the first one built reports the depth warning and
    // unsupported fields, so a class's problems are logged once.
    AddQueue<StreamedBinaryRead<false>>(*data, klass, contextInstanceID, true, warned);
    // A separate flag for the silent builds, so that only the first build and the registered
    // builders can affect `warned`.
    bool quiet = false;
    AddQueue<StreamedBinaryWrite<false>>(*data, klass, contextInstanceID, false, quiet);
    AddQueue<GenerateTypeTreeTransfer>(*data, klass, contextInstanceID, false, quiet);
    AddQueue<RemapPPtrTransfer>(*data, klass, contextInstanceID, false, quiet);
    AddQueue<SafeBinaryRead>(*data, klass, contextInstanceID, false, quiet);
    data->depthWarningIssued = warned;
    BuilderRegistry& registry = GetBuilderRegistry();
    // Held while the builders run, so a builder must not register or unregister one: that would
    // change the set during iteration.
    Mutex::AutoLock lock(registry.mutex);
    for (SerializationCacheBuilder builder : registry.builders)
        builder(klass, *data, warned);
    // Written again because a builder may have raised the flag since the first assignment.
    data->depthWarningIssued = warned;
    if (warned)
        depthWarningIssued = true;
    return data;
}

const SerializationCommandQueue* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthWarningIssued)
{
    if (cache == nullptr || cache->klass == nullptr)
        return nullptr;
    // The cache is const to callers, but this slot is filled lazily. The acquire load pairs with
    // the releasing exchange below, so a thread that sees the pointer also sees the finished
    // queues.
    std::atomic<void*>& slot = const_cast<MonoScriptCache*>(cache)->serializationData;
    auto* data = static_cast<CachedSerializationData*>(slot.load(std::memory_order_acquire));
    if (data == nullptr)
    {
        CachedSerializationData* built = BuildSerializationCacheFor(cache->klass, depthWarningIssued);
        void* expected = nullptr;
        // Several threads may build the same class at once without a lock, but only one result is
        // installed. On failure `expected` receives the winner's pointer, which is why it can be
        // used below.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
        {
            data = built;
        }
        else
        {
            // Another thread installed its cache first: use that one.
            DeleteCachedSerializationData(built);
            data = static_cast<CachedSerializationData*>(expected);
        }
    }
    // Repeated on each lookup from the stored flag, so callers that find a ready cache learn of
    // the warning too.
    if (data->depthWarningIssued)
        depthWarningIssued = true;
    // The queue still belongs to the cache data and is valid only until that is deleted. Null
    // means no queue was built for this signature.
    return data->Find(signature);
}

void DeleteCachedSerializationData(CachedSerializationData* data)
{
    if (data == nullptr)
        return;
    // The queues go first, since their pointers are held in the entries of the data freed last.
    for (int i = 0; i < data->count; ++i)
        ZELTA_DELETE(data->entries[i].queue, kMemManagedSerialization);
    ZELTA_DELETE(data, kMemManagedSerialization);
}

void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    BuilderRegistry& registry = GetBuilderRegistry();
    Mutex::AutoLock lock(registry.mutex);
    registry.builders.insert(builder);
}

void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    BuilderRegistry& registry = GetBuilderRegistry();
    Mutex::AutoLock lock(registry.mutex);
    registry.builders.erase(builder);
}
