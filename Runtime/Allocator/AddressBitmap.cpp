/*
 * Keeps a set of addresses as bits in leaf tables reached through a radix tree whose root is
 * embedded in the object. Insert creates missing tables on the way down, and Remove frees those it
 * empties on the way up, guided by the used count in each table. Insert, Remove and Contains share
 * one lookup that caches the last leaf parent, so even the const Contains writes to the object.
 * Whoever frees an interior table while the set is in use must first drop it from that cache.
 */
#include "Runtime/Allocator/AddressBitmap.h"

#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"

AddressBitmap::AddressBitmap() : m_BookKeepingBytes(0), m_CachedPrefix(0), m_CachedLeafParent(nullptr)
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
                // Children of the last interior level are leaves; the rest are nodes, whose own
                // children must be freed before them.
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

void* AddressBitmap::NewTable(size_t bytes)
{
    void* table = LowLevelAllocator::Malloc(bytes);
    if (table == nullptr)
        return nullptr;
    // Zeroed memory is a valid empty table: null children or clear bits, and a used count of 0.
    std::memset(table, 0, bytes);
    m_BookKeepingBytes += bytes;
    return table;
}

void AddressBitmap::FreeTable(void* table, size_t bytes)
{
    LowLevelAllocator::Free(table);
    // The size must be the one given to NewTable, or the total drifts. The embedded root is not
    // part of it.
    m_BookKeepingBytes -= bytes;
}

AddressBitmap::Node* AddressBitmap::FindLeafParent(uintptr_t address) const
{
    // The shift is 24, so one prefix covers 16 MiB: 0x7F1234567890 has the prefix 0x7F1234.
    const uintptr_t prefix = address >> kLeafParentShift;
    if (m_CachedLeafParent != nullptr && m_CachedPrefix == prefix)
        return m_CachedLeafParent;
    Node* node = const_cast<Node*>(&m_Root);
    // Three steps, through levels 0 to 2, end at the level 3 node, whose children are leaves. For
    // 0x7F1234567890 the indices are 0x7F, 0x12 and 0x34.
    for (unsigned level = 0; level + 1 < kInteriorLevels && node != nullptr; ++level)
        node = static_cast<Node*>(node->children[IndexAt(address, level)]);
    if (node != nullptr)
    {
        // A miss is not cached, because a later Insert may create the node.
        m_CachedPrefix = prefix;
        m_CachedLeafParent = node;
    }
    return node;
}

bool AddressBitmap::Insert(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0)
        return false;
    Node* parent = FindLeafParent(address);
    if (parent == nullptr)
    {
        // Build the missing interior tables.
        Node* node = &m_Root;
        for (unsigned level = 0; level + 1 < kInteriorLevels; ++level)
        {
            // A reference to the slot, so that assigning the new table also links it into its
            // parent.
            void*& child = node->children[IndexAt(address, level)];
            if (child == nullptr)
            {
                child = NewTable(sizeof(Node));
                if (child == nullptr)
                    return false;
                ++node->used;
            }
            node = static_cast<Node*>(child);
        }
        // Looks the new path up again, which also puts it in the cache.
        parent = FindLeafParent(address);
    }
    void*& child = parent->children[IndexAt(address, kInteriorLevels - 1)];
    if (child == nullptr)
    {
        child = NewTable(sizeof(Leaf));
        if (child == nullptr)
            return false;
        ++parent->used;
    }
    Leaf* leaf = static_cast<Leaf*>(child);
    // For 0x7F1234567890 the leaf is child 0x56 and the bit is 0x789, or 1929: word 30, bit 9.
    const unsigned bit = BitAt(address);
    const uint64_t mask = uint64_t(1) << (bit & 63);
    // Inserting an address twice succeeds but counts it once; otherwise the count would not reach
    // 0 when the address is removed.
    if ((leaf->words[bit >> 6] & mask) == 0)
    {
        leaf->words[bit >> 6] |= mask;
        ++leaf->used;
    }
    return true;
}

bool AddressBitmap::Remove(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0 || (address & 15) != 0)
        return false;
    Node* const parent = FindLeafParent(address);
    if (parent == nullptr)
        return false;
    Leaf* leaf = static_cast<Leaf*>(parent->children[IndexAt(address, kInteriorLevels - 1)]);
    if (leaf == nullptr)
        return false;
    const unsigned bit = BitAt(address);
    const uint64_t mask = uint64_t(1) << (bit & 63);
    // Checked before the count is touched, so removing an absent address cannot lower it.
    if ((leaf->words[bit >> 6] & mask) == 0)
        return false;
    leaf->words[bit >> 6] &= ~mask;
    if (--leaf->used != 0)
        return true;
    // Release the emptied tables bottom-up; the root is embedded and stays. Rare, so the path is
    // walked again rather than kept on every call.
    Node* path[kInteriorLevels];
    Node* node = &m_Root;
    for (unsigned level = 0; level < kInteriorLevels; ++level)
    {
        // The whole path is recorded before anything is freed, since the way up needs each parent.
        path[level] = node;
        node = static_cast<Node*>(node->children[IndexAt(address, level)]);
    }
    FreeTable(leaf, sizeof(Leaf));
    for (unsigned up = kInteriorLevels; up-- > 0;)
    {
        Node* table = path[up];
        table->children[IndexAt(address, up)] = nullptr;
        // Stops at the first table that still has children. The root is never freed, even when its
        // count reaches 0.
        if (--table->used != 0 || up == 0)
            return true;
        // The cache must not keep pointing at a table that is about to be freed.
        if (table == m_CachedLeafParent)
            m_CachedLeafParent = nullptr;
        FreeTable(table, sizeof(Node));
    }
    return true;
}

bool AddressBitmap::Contains(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address >> kAddressBits) != 0 || (address & 15) != 0)
        return false;
    const Node* parent = FindLeafParent(address);
    if (parent == nullptr)
        return false;
    const Leaf* leaf = static_cast<const Leaf*>(parent->children[IndexAt(address, kInteriorLevels - 1)]);
    if (leaf == nullptr)
        return false;
    const unsigned bit = BitAt(address);
    return (leaf->words[bit >> 6] >> (bit & 63)) & 1;
}

void AddressBitmap::WalkNode(const Node* node, unsigned level, uintptr_t prefix, WalkCallback callback,
                             void* userData) const
{
    // The shifts are 40, 32, 24 and 16 for levels 0 to 3, the reverse of how IndexAt takes an
    // address apart.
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
                // Clears the lowest set bit, so the loop runs once per stored address and visits
                // them in ascending order.
                bits &= bits - 1;
                // With the prefix 0x7F1234560000, word 30 and bit 9 give 1929, shifted to 0x7890,
                // and so the address 0x7F1234567890.
                const uintptr_t address = childPrefix | (uintptr_t(word * 64 + bit) << 4);
                callback(reinterpret_cast<const void*>(address), userData);
            }
        }
    }
}

// The callback must not change the set, since removing an address can free the tables being
// walked.
void AddressBitmap::Walk(WalkCallback callback, void* userData) const
{
    WalkNode(&m_Root, 0, 0, callback, userData);
}
