#pragma once
// The open-addressing hash map of the engine (sparsehash's dense_hash_map) with labelled memory.
// The map needs a few allocator typedefs that stl_allocator leaves out; this adapter adds them.
#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <functional>

#include "Runtime/Allocator/STLAllocator.h"

template <class T, MemLabelIdentifier LabelId>
class DenseHashAllocator : public stl_allocator<T, LabelId>
{
public:
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;

    template <class U>
    struct rebind
    {
        using other = DenseHashAllocator<U, LabelId>;
    };

    DenseHashAllocator() noexcept = default;
    template <class U>
    DenseHashAllocator(const DenseHashAllocator<U, LabelId>&) noexcept
    {
    }

    size_t max_size() const noexcept { return size_t(-1) / sizeof(T); }

    template <class U>
    bool operator==(const DenseHashAllocator<U, LabelId>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const DenseHashAllocator<U, LabelId>&) const noexcept
    {
        return false;
    }
};

template <class Key, class Value, MemLabelIdentifier LabelId, class Hash = std::hash<Key>,
          class Equal = std::equal_to<Key>>
using dense_hash_map_labelled =
    google::dense_hash_map<Key, Value, Hash, Equal, DenseHashAllocator<std::pair<const Key, Value>, LabelId>>;
