#include "Runtime/BaseClasses/BatchDelete.h"

#include <atomic>
#include <deque>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Posix/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr uint32_t kBatchDeleteStackSize = 512 * 1024;

// The batch queue between the main thread and the deletion thread. A batch with no reservation is
// the stop request.
class BatchDeleteQueue
{
public:
    BatchDeleteQueue() { m_Available.Create(); }
    ~BatchDeleteQueue() { m_Available.Destroy(); }

    void Push(const BatchDelete& batch)
    {
        {
            Mutex::AutoLock lock(m_Lock);
            m_Batches.push_back(batch);
        }
        m_Available.Signal();
    }

    BatchDelete Pop()
    {
        m_Available.WaitForSignal();
        Mutex::AutoLock lock(m_Lock);
        BatchDelete batch = m_Batches.front();
        m_Batches.pop_front();
        return batch;
    }

private:
    Mutex m_Lock;
    PlatformSemaphore m_Available;
    std::deque<BatchDelete, stl_allocator<BatchDelete, kMemBatchDeleteId>> m_Batches;
};

BatchDeleteQueue* gQueue = nullptr;
Thread* gThread = nullptr;
std::atomic<int> gPendingBatches{0};

void FreeBatchObjects(BatchDelete& batch)
{
    for (uint32_t i = 0; i < batch.objectCount; ++i)
    {
        if (batch.objects[i] != nullptr)
            DeleteObjectInternalFree(batch.objects[i]);
    }
    ZELTA_FREE(kMemBatchDelete, batch.objects);
    batch = BatchDelete();
}

// The Thread sets up and tears down this thread's memory around the loop.
void* BatchDeleteThreadMain(void*)
{
    for (;;)
    {
        BatchDelete batch = gQueue->Pop();
        if (batch.reservedObjectCount == 0)
            break;
        FreeBatchObjects(batch);
        gPendingBatches.fetch_sub(1, std::memory_order_release);
    }
    return nullptr;
}
} // namespace

BatchDelete CreateBatchDelete(uint32_t count)
{
    BatchDelete batch;
    batch.reservedObjectCount =
        count < BatchDelete::kMaxObjectsPerBatch ? count : BatchDelete::kMaxObjectsPerBatch;
    if (batch.reservedObjectCount == 0)
        return batch;
    batch.objects =
        static_cast<Object**>(ZELTA_MALLOC(kMemBatchDelete, batch.reservedObjectCount * sizeof(Object*)));
    return batch;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.reservedObjectCount == 0)
        return;
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.objectCount; ++i)
    {
        Object* object = batch.objects[i];
        if (object == nullptr)
            continue;
        // An object listed twice was cleaned up at its first entry (its identifier is now 0):
        // destroying it again would free it twice.
        if (object->GetInstanceID() == Object::kNullInstanceID)
        {
            batch.objects[i] = nullptr;
            continue;
        }
        DeleteObjectInternalBeforeFree(object);
    }
    for (uint32_t i = batch.objectCount; i < batch.reservedObjectCount; ++i)
        batch.objects[i] = nullptr;
    batch.objectCount = batch.reservedObjectCount;
    UnlockObjectCreation();

    if (gThread != nullptr)
    {
        gPendingBatches.fetch_add(1, std::memory_order_relaxed);
        gQueue->Push(batch);
        batch = BatchDelete();
    }
    else
        FreeBatchObjects(batch);
}

void AddToBatchDelete(BatchDelete& batch, Object* object, uint32_t remaining)
{
    if (batch.objectCount == batch.reservedObjectCount)
    {
        CommitBatchDelete(batch);
        batch = CreateBatchDelete(remaining);
        if (batch.reservedObjectCount == 0)
            return;
    }
    batch.objects[batch.objectCount++] = object;
}

void BatchDeleteObjectInternal(const int32_t* instanceIDs, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        BatchDelete batch = CreateBatchDelete(static_cast<uint32_t>(
            count - done < BatchDelete::kMaxObjectsPerBatch ? count - done
                                                            : BatchDelete::kMaxObjectsPerBatch));
        // Looked up batch by batch: identifiers of a later batch that an earlier one destroyed are
        // gone from the map by then.
        for (uint32_t i = 0; i < batch.reservedObjectCount; ++i)
            batch.objects[batch.objectCount++] = Object::IDToPointer(instanceIDs[done + i]);
        done += batch.reservedObjectCount;
        CommitBatchDelete(batch);
    }
}

bool HasBatchDeleteObjects()
{
    return gPendingBatches.load(std::memory_order_acquire) != 0;
}

void InitializeBatchDelete()
{
    if (gThread != nullptr)
        return;
    gQueue = ZELTA_NEW(BatchDeleteQueue, kMemBatchDelete)();
    gThread = ZELTA_NEW(Thread, kMemBatchDelete)();
    gThread->SetName("BatchDeleteObjects");
    // Destructors and frees are background work: the main thread must win the processor.
    gThread->SetPriority(kBelowNormalPriority);
    if (!gThread->Run(BatchDeleteThreadMain, nullptr, kBatchDeleteStackSize))
    {
        ErrorString("Could not start the BatchDeleteObjects thread; objects are freed on the main thread.");
        ZELTA_DELETE(gThread, kMemBatchDelete);
        ZELTA_DELETE(gQueue, kMemBatchDelete);
    }
}

void CleanupBatchDelete()
{
    if (gThread == nullptr)
        return;
    gQueue->Push(BatchDelete());
    // The stop request ends the loop; the quit flag is not polled by it.
    gThread->WaitForExit(false);
    ZELTA_DELETE(gThread, kMemBatchDelete);
    ZELTA_DELETE(gQueue, kMemBatchDelete);
}

const Thread* GetBatchDeleteThread()
{
    return gThread;
}
