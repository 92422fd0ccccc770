// The registry of live script caches and their reference counts.
#include "Runtime/Mono/MonoScriptCache.h"

#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/Serialization/SerializationCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
// Keyed by the full class pointer: a 32-bit key made from a 64-bit pointer would let two classes
// share one cache. Locked because the loading thread finds and retains caches too.
struct Registry
{
    Mutex mutex;
    std::map<MonoClass*, MonoScriptCache*> caches;
};
Registry& GetRegistry()
{
    static NeverDestroyed<Registry> s_Registry;
    return s_Registry.Get();
}

// Takes a reference unless the count already reached zero (the cache is being destroyed).
bool TryRetain(MonoScriptCache& cache)
{
    int32_t count = cache.referenceCount.load();
    while (count > 0)
    {
        if (cache.referenceCount.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}
} // namespace

void MonoScriptCache::Retain()
{
    referenceCount.fetch_add(1);
}

void MonoScriptCache::Release()
{
    if (referenceCount.fetch_sub(1) != 1)
        return;
    {
        Registry& registry = GetRegistry();
        Mutex::AutoLock lock(registry.mutex);
        auto found = registry.caches.find(klass);
        // A newer cache of the class may have replaced this one while it was dying.
        if (found != registry.caches.end() && found->second == this)
            registry.caches.erase(found);
    }
    DeleteCachedSerializationData(static_cast<CachedSerializationData*>(serializationData.exchange(nullptr)));
    MonoScriptCache* self = this;
    ZELTA_DELETE(self, kMemScriptManager);
}

MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, int cacheType, int32_t errorContextInstanceID,
                                             int32_t executionOrder)
{
    Registry& registry = GetRegistry();
    if (klass != nullptr)
    {
        Mutex::AutoLock lock(registry.mutex);
        auto found = registry.caches.find(klass);
        if (found != registry.caches.end() && TryRetain(*found->second))
        {
            if (executionOrder != 0)
                found->second->executionOrder = executionOrder;
            return found->second;
        }
    }
    // Built outside the lock: building calls into the runtime and logs.
    MonoScriptCache* cache = CreateMonoScriptCache(klass, cacheType, errorContextInstanceID, executionOrder);
    if (klass == nullptr)
        return cache;
    Mutex::AutoLock lock(registry.mutex);
    auto found = registry.caches.find(klass);
    if (found != registry.caches.end() && TryRetain(*found->second))
    {
        // Another thread built one meanwhile: use it, drop ours (the lock is recursive).
        cache->Release();
        return found->second;
    }
    registry.caches[klass] = cache;
    return cache;
}

size_t GetLiveMonoScriptCacheCount()
{
    Registry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    return registry.caches.size();
}
