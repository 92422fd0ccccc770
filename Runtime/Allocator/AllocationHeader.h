#pragma once
// The 16-byte header in front of every block of the default and heap allocators: the requested size
// shifted left by one (bit 0: alignment padding precedes the header) and the allocation's root
// reference. Two full words, so 64-bit sizes and root pointers keep all their bits. When padding is
// needed it is filled with 0xAA and its length is stored in its last word, so the raw block is found
// from the user pointer alone.
#include <cstddef>
#include <cstring>

struct AllocationRootReference;

namespace AllocationHeader
{
inline constexpr size_t kSize = 16;
inline constexpr unsigned char kPaddingFill = 0xAA;

struct Header
{
    size_t sizeAndPadded;
    AllocationRootReference* root;
};
static_assert(sizeof(Header) == kSize, "the header is two words");

// Bytes to request from a 16-byte-aligned source for a block of size bytes at this alignment.
inline size_t RawSize(size_t size, size_t align)
{
    return size + kSize + (align > kSize ? align - kSize : 0);
}

inline Header* Get(const void* user)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(user)) - kSize);
}

// Writes the header into raw (16-byte aligned, RawSize bytes) and returns the user pointer.
inline void* Write(void* raw, size_t size, size_t align, AllocationRootReference* root)
{
    char* const start = static_cast<char*>(raw);
    const size_t userAddress = (reinterpret_cast<size_t>(start) + kSize + align - 1) & ~(align - 1);
    char* const user = reinterpret_cast<char*>(userAddress);
    const size_t padding = size_t(user - start) - kSize;
    Header* header = Get(user);
    header->sizeAndPadded = (size << 1) | (padding != 0 ? 1 : 0);
    header->root = root;
    if (padding != 0)
    {
        std::memset(start, kPaddingFill, padding - sizeof(size_t));
        std::memcpy(start + padding - sizeof(size_t), &padding, sizeof(size_t));
    }
    return user;
}

inline size_t GetSize(const void* user)
{
    return Get(user)->sizeAndPadded >> 1;
}

inline size_t GetPadding(const void* user)
{
    const Header* header = Get(user);
    if ((header->sizeAndPadded & 1) == 0)
        return 0;
    size_t padding;
    std::memcpy(&padding, reinterpret_cast<const char*>(header) - sizeof(size_t), sizeof(size_t));
    return padding;
}

inline void* GetRaw(const void* user)
{
    return reinterpret_cast<char*>(Get(user)) - GetPadding(user);
}
} // namespace AllocationHeader
