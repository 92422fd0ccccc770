/*
 * Lays out several requests in one block and hands out the pointers once that block exists.
 * AddRequest only works out offsets and the strictest alignment; Commit makes the single
 * allocation and fills in each destination. A successful Commit empties the batch, so indices from
 * AddRequest hold only until then.
 */
#include "Runtime/Allocator/BatchAllocator.h"

#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

BatchAllocator::BatchAllocator() : m_Requests(), m_Count(0), m_TotalSize(0), m_MaxAlignment(4) {}

int BatchAllocator::AddRequest(void** destination, int owner, size_t fieldOffset, size_t size, size_t align)
{
    if (m_Count == kMaxRequests)
    {
        ErrorString("BatchAllocator: too many requests in one batch");
        return -1;
    }
    // The owner must come earlier and the field must lie inside its memory.
    if (owner >= m_Count || (owner >= 0 && fieldOffset + sizeof(void*) > m_Requests[owner].size) ||
        (owner < 0 && destination == nullptr) || !IsPowerOfTwo(align))
    {
        ErrorString("BatchAllocator: invalid request");
        return -1;
    }
    // With 10 bytes used, an 8-aligned request of 8 bytes starts at 16 and brings the total to 24.
    // An offset below the old total means the rounding wrapped.
    const size_t offset = AlignSize(m_TotalSize, align);
    if (offset < m_TotalSize || size > SIZE_MAX - offset)
    {
        ErrorString("BatchAllocator: batch too large");
        return -1;
    }
    m_Requests[m_Count] = {destination, size, align, offset, fieldOffset, owner < 0 ? -1 : owner};
    m_TotalSize = offset + size;
    if (align > m_MaxAlignment)
        m_MaxAlignment = align;
    return m_Count++;
}

bool BatchAllocator::Commit(MemLabelRef label)
{
    if (m_Count == 0)
        return true;
    char* block = static_cast<char*>(malloc_internal(
        m_TotalSize, m_MaxAlignment, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // The requests are kept on failure, so the same batch can be committed again.
    if (block == nullptr)
        return false;
    for (int i = 0; i < m_Count; ++i)
    {
        const Request& request = m_Requests[i];
        // A field's address comes from its owner's offset, not from a pointer written earlier in
        // the loop.
        void** destination =
            request.owner < 0
                ? request.destination
                : reinterpret_cast<void**>(block + m_Requests[request.owner].offset + request.fieldOffset);
        *destination = block + request.offset;
    }
    m_Count = 0;
    m_TotalSize = 0;
    m_MaxAlignment = 4;
    return true;
}
