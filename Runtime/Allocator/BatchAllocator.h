#pragma once
// Gathers several allocations that live and die together and makes them one block. Each request
// names where its pointer goes: a plain variable, or a field inside an earlier request's memory
// (owner index and byte offset of the field), which is only known once the block exists.
#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

class BatchAllocator
{
public:
    static constexpr int kMaxRequests = 64;

    BatchAllocator();

    // Returns the request's index (for later fields inside it), or -1 when the batch is full.
    template <class T>
    int Allocate(T*& destination, size_t count = 1)
    {
        return AddRequest(reinterpret_cast<void**>(&destination), -1, 0, sizeof(T) * count, alignof(T));
    }
    // The pointer at fieldOffset inside request owner's memory receives count T's.
    template <class T>
    int AllocateField(int owner, size_t fieldOffset, size_t count = 1)
    {
        return AddRequest(nullptr, owner, fieldOffset, sizeof(T) * count, alignof(T));
    }
    int AddRequest(void** destination, int owner, size_t fieldOffset, size_t size, size_t align);

    // One allocation for everything; writes every destination. False (nothing written) on failure.
    bool Commit(MemLabelRef label);
    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetMaxAlignment() const { return m_MaxAlignment; }

private:
    struct Request
    {
        void** destination;
        size_t size;
        size_t align;
        size_t offset;      // from the block start, set as requests are added
        size_t fieldOffset; // inside the owner's memory
        int owner;
    };
    Request m_Requests[kMaxRequests];
    int m_Count;
    size_t m_TotalSize;
    size_t m_MaxAlignment;
};
