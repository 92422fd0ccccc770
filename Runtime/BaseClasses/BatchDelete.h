#pragma once
// Batch deletion: the main thread removes many objects from the map and cleans them up under the
// creation lock, 256 at a time; the "BatchDeleteObjects" thread then runs their destructors and
// frees their memory. Without the thread (before InitializeBatchDelete) the frees run at commit.
#include <cstddef>
#include <cstdint>

class Object;
class Thread;

struct BatchDelete
{
    static constexpr uint32_t kMaxObjectsPerBatch = 256;

    uint32_t reservedObjectCount = 0;
    uint32_t objectCount = 0;
    Object** objects = nullptr;
};

// A batch with room for min(count, 256) objects.
BatchDelete CreateBatchDelete(uint32_t count);
// Cleans up every object of the batch and hands the batch to the thread. The batch is empty after.
void CommitBatchDelete(BatchDelete& batch);
// Adds an object (null is kept as an empty slot); a full batch is committed and a new one for up to
// `remaining` further objects is started.
void AddToBatchDelete(BatchDelete& batch, Object* object, uint32_t remaining);
void BatchDeleteObjectInternal(const int32_t* instanceIDs, size_t count);
bool HasBatchDeleteObjects();
void InitializeBatchDelete();
void CleanupBatchDelete();
// The deletion thread while it runs, else null (for diagnostics).
const Thread* GetBatchDeleteThread();
