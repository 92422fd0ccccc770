#include "Runtime/Allocator/AddressBitmap.h"

#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"

AddressBitmap::AddressBitmap() : m_BookKeepingBytes(0)
{
    std::memset(&m_Root, 0, sizeof(m_Root));
}

AddressBitmap::~AddressBitmap()
{
    // Release whatever is still registered: walk down and free every table.
    struct Freer
    {
        static void FreeNode(AddressBitmap& self, Node* node, unsigned level)
        {
            for (unsigned i = 0; i < kFanOut; ++i)
            {
                if (node->children[i] == nullptr)
                    continue;
                if (level + 1 < kInteriorLevels)
                {
                    FreeNode(self, static_cast<Node*>(node->children[i]), level + 1);
                    self.FreeTable(node->children[i], sizeof(Node));
                }
                else
                    self.FreeTable(node->children[i], sizeof(Leaf));
                node->children[i] = nullptr;
            }
        }
    };
    Freer::FreeNode(*this, &m_Root, 0);
}

unsigned AddressBitmap::IndexAt(uintptr_t address, unsigned level)
{
    const unsigned shift = kAddressBits - kFanOutBits * (level + 1);
    return unsigned(address >> shift) & (kFanOut - 1);
}

void* AddressBitmap::NewTable(size_t bytes)
{
    void* table = LowLevelAllocator::Malloc(bytes);
    if (table == nullptr)
        return nullptr;
    std::memset(table, 0, bytes);
    m_BookKeepingBytes += bytes;
    return table;
}

void AddressBitmap::FreeTable(void* table, size_t bytes)
{
    LowLevelAllocator::Free(table);
    m_BookKeepingBytes -= bytes;
}

bool AddressBitmap::Insert(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0)
        return false;
    Node* node = &m_Root;
    for (unsigned level = 0; level < kInteriorLevels; ++level)
    {
        void*& child = node->children[IndexAt(address, level)];
        if (child == nullptr)
        {
            const bool leaf = level + 1 == kInteriorLevels;
            child = NewTable(leaf ? sizeof(Leaf) : sizeof(Node));
            if (child == nullptr)
                return false;
            ++node->used;
        }
        if (level + 1 == kInteriorLevels)
        {
            Leaf* leaf = static_cast<Leaf*>(child);
            const unsigned bit = unsigned(address >> 4) & ((1u << kLeafBits) - 1);
            const uint64_t mask = uint64_t(1) << (bit & 63);
            if ((leaf->words[bit >> 6] & mask) == 0)
            {
                leaf->words[bit >> 6] |= mask;
                ++leaf->used;
            }
            return true;
        }
        node = static_cast<Node*>(child);
    }
    return false;
}

void AddressBitmap::Remove(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0)
        return;
    Node* path[kInteriorLevels];
    Node* node = &m_Root;
    for (unsigned level = 0; level < kInteriorLevels; ++level)
    {
        path[level] = node;
        void* child = node->children[IndexAt(address, level)];
        if (child == nullptr)
            return;
        if (level + 1 < kInteriorLevels)
        {
            node = static_cast<Node*>(child);
            continue;
        }
        Leaf* leaf = static_cast<Leaf*>(child);
        const unsigned bit = unsigned(address >> 4) & ((1u << kLeafBits) - 1);
        const uint64_t mask = uint64_t(1) << (bit & 63);
        if ((leaf->words[bit >> 6] & mask) == 0)
            return;
        leaf->words[bit >> 6] &= ~mask;
        if (--leaf->used != 0)
            return;
        // Release the emptied tables bottom-up; the root is embedded and stays.
        FreeTable(leaf, sizeof(Leaf));
        for (unsigned up = kInteriorLevels; up-- > 0;)
        {
            Node* parent = path[up];
            parent->children[IndexAt(address, up)] = nullptr;
            if (--parent->used != 0 || up == 0)
                return;
            FreeTable(parent, sizeof(Node));
        }
    }
}

bool AddressBitmap::Contains(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0 || (address & 15) != 0)
        return false;
    const Node* node = &m_Root;
    for (unsigned level = 0; level + 1 < kInteriorLevels; ++level)
    {
        node = static_cast<const Node*>(node->children[IndexAt(address, level)]);
        if (node == nullptr)
            return false;
    }
    const Leaf* leaf = static_cast<const Leaf*>(node->children[IndexAt(address, kInteriorLevels - 1)]);
    if (leaf == nullptr)
        return false;
    const unsigned bit = unsigned(address >> 4) & ((1u << kLeafBits) - 1);
    return (leaf->words[bit >> 6] >> (bit & 63)) & 1;
}

void AddressBitmap::WalkNode(const Node* node, unsigned level, uintptr_t prefix, WalkCallback callback,
                             void* userData) const
{
    const unsigned shift = kAddressBits - kFanOutBits * (level + 1);
    for (unsigned i = 0; i < kFanOut; ++i)
    {
        const void* child = node->children[i];
        if (child == nullptr)
            continue;
        const uintptr_t childPrefix = prefix | (uintptr_t(i) << shift);
        if (level + 1 < kInteriorLevels)
        {
            WalkNode(static_cast<const Node*>(child), level + 1, childPrefix, callback, userData);
            continue;
        }
        const Leaf* leaf = static_cast<const Leaf*>(child);
        for (unsigned word = 0; word < kLeafWords; ++word)
        {
            uint64_t bits = leaf->words[word];
            while (bits != 0)
            {
                const unsigned bit = unsigned(__builtin_ctzll(bits));
                bits &= bits - 1;
                const uintptr_t address = childPrefix | (uintptr_t(word * 64 + bit) << 4);
                callback(reinterpret_cast<const void*>(address), userData);
            }
        }
    }
}

void AddressBitmap::Walk(WalkCallback callback, void* userData) const
{
    WalkNode(&m_Root, 0, 0, callback, userData);
}
