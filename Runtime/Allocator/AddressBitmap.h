#pragma once
// An exact set of 16-byte-aligned addresses: one bit per 16-byte granule of the 48-bit user address
// space, in a radix tree of four 256-way levels (address bits 40-47, 32-39, 24-31, 16-23) above leaf
// bitmaps of 4096 bits (bits 4-15). Every table counts its used entries and is released when it
// empties, so the cost follows the live heap rather than the address range. Not thread-safe: the
// owner serialises access.
#include <cstddef>
#include <cstdint>

class AddressBitmap
{
public:
    typedef void (*WalkCallback)(const void* p, void* userData);

    AddressBitmap();
    ~AddressBitmap();
    AddressBitmap(const AddressBitmap&) = delete;
    AddressBitmap& operator=(const AddressBitmap&) = delete;

    // False when p lies outside the covered range or a table could not be allocated.
    bool Insert(const void* p);
    // False (and nothing changed) when p was not in the set.
    bool Remove(const void* p);
    bool Contains(const void* p) const;
    void Walk(WalkCallback callback, void* userData) const;
    size_t GetBookKeepingBytes() const { return m_BookKeepingBytes; }

    static constexpr unsigned kAddressBits = 48;

private:
    static constexpr unsigned kFanOutBits = 8;
    static constexpr unsigned kFanOut = 1u << kFanOutBits;
    static constexpr unsigned kInteriorLevels = 4;
    static constexpr unsigned kLeafBits = 12; // address bits 4-15
    static constexpr unsigned kLeafWords = (1u << kLeafBits) / 64;

    struct Node
    {
        void* children[kFanOut];
        unsigned used;
    };
    struct Leaf
    {
        uint64_t words[kLeafWords];
        unsigned used;
    };

    static unsigned IndexAt(uintptr_t address, unsigned level)
    {
        const unsigned shift = kAddressBits - kFanOutBits * (level + 1);
        return unsigned(address >> shift) & (kFanOut - 1);
    }
    static unsigned BitAt(uintptr_t address) { return unsigned(address >> 4) & ((1u << kLeafBits) - 1); }
    // The node whose children are the leaves covering address, or null; found through the cache
    // when address lies in the same span as the last one.
    Node* FindLeafParent(uintptr_t address) const;
    void* NewTable(size_t bytes);
    void FreeTable(void* table, size_t bytes);
    void WalkNode(const Node* node, unsigned level, uintptr_t prefix, WalkCallback callback,
                  void* userData) const;

    Node m_Root;
    size_t m_BookKeepingBytes;
    // The last leaf parent found and the address bits above the leaves' span it stands for: heaps
    // live in a few spans, and the cache turns a five-load walk into two loads.
    static constexpr unsigned kLeafParentShift = kAddressBits - kFanOutBits * (kInteriorLevels - 1);
    mutable uintptr_t m_CachedPrefix;
    mutable Node* m_CachedLeafParent;
};
