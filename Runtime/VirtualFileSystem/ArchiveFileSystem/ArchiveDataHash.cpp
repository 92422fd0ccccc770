/*
 * Computes a running 128-bit XXH3 hash inside a plain byte array, which keeps the xxHash types out
 * of the header. The constructor creates the state in that array and resets it; Feed then adds
 * data, and Digest reads the result without changing the state.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataHash.h"

#include <new>

#define XXH_INLINE_ALL
#include <xxhash.h>

// Guards against an xxHash whose state outgrows the array.
static_assert(sizeof(XXH3_state_t) <= ArchiveDataHash::kStateSize, "the hash state does not fit");
static_assert(alignof(XXH3_state_t) <= 64, "the hash state needs a larger alignment");

namespace
{
XXH3_state_t* State(unsigned char* storage)
{
    return std::launder(reinterpret_cast<XXH3_state_t*>(storage));
}
const XXH3_state_t* State(const unsigned char* storage)
{
    return std::launder(reinterpret_cast<const XXH3_state_t*>(storage));
}
} // namespace

ArchiveDataHash::ArchiveDataHash()
{
    ::new (m_State) XXH3_state_t();
    Reset();
}

void ArchiveDataHash::Reset()
{
    XXH3_128bits_reset(State(m_State));
}

void ArchiveDataHash::Feed(const void* data, size_t size)
{
    if (size > 0)
        XXH3_128bits_update(State(m_State), data, size);
}

void ArchiveDataHash::Digest(uint8_t out[16]) const
{
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so digests match across machines.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(State(m_State)));
    for (int i = 0; i < 16; ++i)
        out[i] = canonical.digest[i];
}
