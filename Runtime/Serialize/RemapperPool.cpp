#include "Runtime/Serialize/RemapperPool.h"

namespace
{
// The block header is padded so that elements stay 16-byte aligned.
constexpr size_t kBlockHeaderSize = 16;
constexpr size_t kElementsPerBlock =
    (RemapperPool::kBlockSize - kBlockHeaderSize) / RemapperPool::kElementSize;
} // namespace

RemapperPool::RemapperPool(const char* name, MemLabelId label) : m_Name(name), m_Label(label) {}

RemapperPool::~RemapperPool()
{
    while (m_Blocks != nullptr)
    {
        Block* next = m_Blocks->next;
        ZELTA_FREE(m_Label, m_Blocks);
        m_Blocks = next;
    }
}

void RemapperPool::AddBlock()
{
    uint8_t* memory = static_cast<uint8_t*>(ZELTA_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
    Block* block = reinterpret_cast<Block*>(memory);
    block->next = m_Blocks;
    m_Blocks = block;
    ++m_BlockCount;
    // Thread the new elements onto the free list back to front, so they are handed out in address
    // order.
    uint8_t* elements = memory + kBlockHeaderSize;
    for (size_t i = kElementsPerBlock; i-- > 0;)
    {
        FreeElement* element = reinterpret_cast<FreeElement*>(elements + i * kElementSize);
        element->next = m_Free;
        m_Free = element;
    }
}

void* RemapperPool::Allocate()
{
    if (m_Free == nullptr)
        AddBlock();
    FreeElement* element = m_Free;
    m_Free = element->next;
    ++m_Allocated;
    return element;
}

void RemapperPool::Deallocate(void* element)
{
    if (element == nullptr)
        return;
    FreeElement* freed = static_cast<FreeElement*>(element);
    freed->next = m_Free;
    m_Free = freed;
    --m_Allocated;
}
