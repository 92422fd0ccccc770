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
    void Remove(const void* p);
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

    static unsigned IndexAt(uintptr_t address, unsigned level);
    void* NewTable(size_t bytes);
    void FreeTable(void* table, size_t bytes);
    void WalkNode(const Node* node, unsigned level, uintptr_t prefix, WalkCallback callback,
                  void* userData) const;

    Node m_Root;
    size_t m_BookKeepingBytes;
};
