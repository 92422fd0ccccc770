#pragma once
// The serialization queues of a class, cached on its script cache: built once on first need (five
// queues: streamed reading and writing, type trees, the reference walk over fields that can hold
// references, safe reading) and installed with one compare-and-exchange, so the loading thread and
// the main thread may race to build them.
#include "Runtime/Mono/Serialization/SerializationCommand.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct MonoScriptCache;

using SerializationCacheBuilder = void (*)(MonoClass* klass, CachedSerializationData& data,
                                           bool& depthWarningIssued);

// A new cache for `klass` with the five queues and whatever the registered builders add.
CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthWarningIssued,
                                                    int32_t contextInstanceID = 0);
// The queue of the script cache's class for `signature`, building and installing the class's cache
// when it has none yet; null when the cache holds no queue for it.
const SerializationCommandQueue* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthWarningIssued);
void DeleteCachedSerializationData(CachedSerializationData* data);

void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder);
void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder);
