/*
 * Holds constructed elements in one contiguous block and sends changes of storage through two
 * private helpers. Operations that add elements check for room first and call grow, which bounds
 * the request and hands it to move_to, where the elements change memory. Clearing, erasing and
 * initialised resizing end in shrink_size_to, which destroys the elements past the new size when
 * the memory is owned. In owned memory the slots below the size are live objects and the rest are
 * raw, so additions construct in place while shifts assign. Growth can move the block, so earlier
 * pointers, references and iterators must be fetched again.
 */
#pragma once
// The engine's growable array: elements in labelled memory, capacity doubling on push_back. The top
// bit of the capacity marks memory the array does not own (assign_external); such an array never
// frees or reallocates that memory, and growing it copies into memory of its own.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"

template <class T,
          size_t Align = (alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment)>
class dynamic_array
{
public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    // On a 64-bit target this is bit 63: an external array of 5 elements stores 5 | 2^63, and
    // capacity() masks the bit off to give 5.
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    dynamic_array() : m_Data(nullptr), m_Label(kMemDynamicArray), m_Size(0), m_Capacity(0) {}
    explicit dynamic_array(MemLabelRef label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    dynamic_array(size_t count, MemLabelRef label) : dynamic_array(label) { resize_initialized(count, T()); }
    dynamic_array(size_t count, const T& value, MemLabelRef label) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemLabelRef label = kMemDynamicArray)
        : dynamic_array(label)
    {
        reserve(values.size());
        for (const T& value : values)
            push_back(value);
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label)
    {
        assign(other.begin(), other.end());
    }
    // The label travels with the pointer because freeing needs both. Zeroing the source's capacity
    // also clears its external bit, so the source is left as an empty array that can be filled
    // again.
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { clear_dealloc(); }

    // Copies the elements only: the target keeps its own label, unlike move assignment, which
    // takes over the block and its label together. The self check matters because assign destroys
    // the old elements before it reads the range.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear_dealloc();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // The array now shows [begin, end) without owning it; elements there are the owner's to destroy.
    void assign_external(T* begin, T* end)
    {
        // Must come first, while the old capacity still tells whether the old block is owned and
        // has to be freed.
        clear_dealloc();
        m_Data = begin;
        m_Size = size_t(end - begin);
        // The capacity equals the size, so the array counts as full and the next push_back moves
        // the elements into owned memory.
        m_Capacity = m_Size | kExternalBit;
    }
    void assign(const T* begin, const T* end)
    {
        // The old elements are gone from here on, so the range must not lie inside this array.
        clear();
        reserve(size_t(end - begin));
        for (const T* it = begin; it != end; ++it)
            new (m_Data + m_Size++) T(*it);
    }

    // Only the stored label changes. It is passed again when the block is reallocated or freed, so
    // set it before the first allocation.
    void set_memory_label(MemLabelRef label) { m_Label = label; }
    MemLabelId get_memory_label() const { return m_Label; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool empty() const { return m_Size == 0; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& front() const { return m_Data[0]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            // value may live in this array: copy it before the storage moves.
            T copy(value);
            grow(m_Size == 0 ? 1 : capacity() * 2);
            new (m_Data + m_Size++) T(std::move(copy));
            return;
        }
        new (m_Data + m_Size++) T(value);
    }
    void push_back(T&& value)
    {
        if (m_Size == capacity())
        {
            T moved(std::move(value));
            grow(m_Size == 0 ? 1 : capacity() * 2);
            new (m_Data + m_Size++) T(std::move(moved));
            return;
        }
        new (m_Data + m_Size++) T(std::move(value));
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
            grow(m_Size == 0 ? 1 : capacity() * 2);
        return *new (m_Data + m_Size++) T(std::forward<Args>(args)...);
    }
    // The array must not be empty: the size is unsigned and would wrap.
    void pop_back()
    {
        if (owns_data())
            m_Data[m_Size - 1].~T();
        --m_Size;
    }

    // Exactly n, never less than the size.
    void reserve(size_t n)
    {
        if (n > capacity())
            grow(n);
    }
    // With the doubling policy the capacity grows to the larger of n and twice itself.
    void resize_initialized(size_t n, const T& value = T(), bool doubleOnResize = false)
    {
        // With capacity 8 and doubling on, n = 9 gives 16 and n = 20 gives 20; with doubling off,
        // n = 9 gives exactly 9.
        if (n > capacity())
            grow(doubleOnResize && capacity() * 2 > n ? capacity() * 2 : n);
        while (m_Size < n)
            new (m_Data + m_Size++) T(value);
        shrink_size_to(n);
    }
    void resize(size_t n, bool doubleOnResize = true) { resize_initialized(n, T(), doubleOnResize); }
    // Trivial element types only: new elements hold whatever the memory held.
    void resize_uninitialized(size_t n, bool doubleOnResize = false)
    {
        static_assert(std::is_trivially_copyable_v<T>, "uninitialised elements need a trivial type");
        if (n > capacity())
            grow(doubleOnResize && capacity() * 2 > n ? capacity() * 2 : n);
        // Shrinking needs no destructor calls, since a trivially copyable type has a trivial
        // destructor.
        m_Size = n;
    }

    T* insert(T* position, const T& value)
    {
        // Kept as an index because growing may move the block and leave position pointing at the
        // old one.
        const size_t index = size_t(position - m_Data);
        T copy(value);
        if (m_Size == capacity())
            grow(m_Size == 0 ? 1 : capacity() * 2);
        if (index == m_Size)
        {
            new (m_Data + m_Size++) T(std::move(copy));
            return m_Data + index;
        }
        // The slot past the end is raw memory, so the last element is move-constructed there; the
        // others move by assignment into live slots. Inserting x at index 1 of {a, b, c}
        // constructs c in slot 3, assigns b to slot 2, then x to slot 1.
        new (m_Data + m_Size) T(std::move(m_Data[m_Size - 1]));
        for (size_t i = m_Size - 1; i > index; --i)
            m_Data[i] = std::move(m_Data[i - 1]);
        m_Data[index] = std::move(copy);
        ++m_Size;
        return m_Data + index;
    }
    T* erase(T* first, T* last)
    {
        // Erasing slots 1 and 2 of {a, b, c, d, e} moves d and e down to them, then destroys the
        // leftover slots 3 and 4. The returned pointer is the element after the erased range, or
        // end().
        const size_t count = size_t(last - first);
        T* out = first;
        for (T* in = last; in != end(); ++in, ++out)
            *out = std::move(*in);
        shrink_size_to(m_Size - count);
        return first;
    }
    T* erase(T* position) { return erase(position, position + 1); }

    void clear() { shrink_size_to(0); }
    void clear_dealloc()
    {
        clear();
        if (owns_data() && m_Data != nullptr)
            free_alloc_internal(m_Data, m_Label);
        m_Data = nullptr;
        m_Capacity = 0;
    }
    void shrink_to_fit()
    {
        if (owns_data() && capacity() > m_Size)
            move_to(m_Size);
    }
    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    // Never raises the size: for n at or above it the loop does not run and the size stays.
    // Elements in external memory are dropped without running their destructors.
    void shrink_size_to(size_t n)
    {
        if (owns_data())
        {
            for (size_t i = n; i < m_Size; ++i)
                m_Data[i].~T();
        }
        if (n < m_Size)
            m_Size = n;
    }

    void grow(size_t newCapacity)
    {
        // The bound halves SIZE_MAX so that an element count can never reach the external bit,
        // even for one-byte elements. It also keeps capacity() * 2 from wrapping in the callers.
        if (newCapacity > (SIZE_MAX >> 1) / sizeof(T))
        {
            // The byte count would wrap: let the manager report the request as an overflow.
            malloc_internal(SIZE_MAX, Align, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
            return;
        }
        move_to(newCapacity);
    }

    // newCapacity must be at least the size, because every element is carried over. Zero comes
    // only from shrink_to_fit on an empty array and leaves a null pointer.
    void move_to(size_t newCapacity)
    {
        // realloc copies raw bytes and releases the old block, so it is used only for trivially
        // copyable elements in memory the array owns.
        if (std::is_trivially_copyable_v<T> && owns_data() && m_Data != nullptr && newCapacity != 0)
        {
            m_Data = static_cast<T*>(realloc_internal(m_Data, newCapacity * sizeof(T), Align, m_Label,
                                                      kAllocateOptionNone, __FILE__, __LINE__));
            m_Capacity = newCapacity;
            return;
        }
        T* data = newCapacity == 0
                      ? nullptr
                      : static_cast<T*>(malloc_internal(newCapacity * sizeof(T), Align, m_Label,
                                                        kAllocateOptionNone, __FILE__, __LINE__));
        // Elements of an external block are moved from but not destroyed, since their owner still
        // does that.
        for (size_t i = 0; i < m_Size; ++i)
        {
            new (data + i) T(std::move(m_Data[i]));
            if (owns_data())
                m_Data[i].~T();
        }
        if (owns_data() && m_Data != nullptr)
            free_alloc_internal(m_Data, m_Label);
        m_Data = data;
        // Set last because owns_data() reads the old value above. The new value lacks the external
        // bit, so the array owns its memory from now on.
        m_Capacity = newCapacity;
    }

    T* m_Data;
    MemLabelId m_Label;
    size_t m_Size;
    size_t m_Capacity;
};
