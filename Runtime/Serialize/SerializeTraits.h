#pragma once
// What each type is to the transfer functions: its type-tree type name, whether it is a basic value,
// whether it may hold object references, the smallest number of bytes one value occupies in the
// streamed encoding (used to bound counts read from files), and how it transfers itself.
//
// Classes with a member `Transfer` template are transferred through it; their type name comes from
// a static `GetTypeString()` or a SerializeTypeName specialisation (the math types are named below).
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/MathFwd.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

template <class T>
struct SerializeTypeName;

#define ZELTA_SERIALIZE_TYPE_NAME(Type, Name)                                                                \
    template <>                                                                                              \
    struct SerializeTypeName<Type>                                                                           \
    {                                                                                                        \
        static const char* Get() { return Name; }                                                            \
    };

ZELTA_SERIALIZE_TYPE_NAME(Vector2f, "Vector2f")
ZELTA_SERIALIZE_TYPE_NAME(Vector3f, "Vector3f")
ZELTA_SERIALIZE_TYPE_NAME(Vector4f, "Vector4f")
ZELTA_SERIALIZE_TYPE_NAME(Quaternionf, "Quaternionf")
ZELTA_SERIALIZE_TYPE_NAME(Matrix3x3f, "Matrix3x3f")
ZELTA_SERIALIZE_TYPE_NAME(Matrix4x4f, "Matrix4x4f")
ZELTA_SERIALIZE_TYPE_NAME(AABB, "AABB")
ZELTA_SERIALIZE_TYPE_NAME(ColorRGBAf, "ColorRGBA")
ZELTA_SERIALIZE_TYPE_NAME(ColorRGBA32, "ColorRGBA")
ZELTA_SERIALIZE_TYPE_NAME(Rectf, "Rectf")
ZELTA_SERIALIZE_TYPE_NAME(RectInt, "RectInt")

// Classes: through their own Transfer.
template <class T>
struct SerializeTraits
{
    using value_type = T;
    static const char* GetTypeString(const void* = nullptr)
    {
        if constexpr (requires { T::GetTypeString(); })
            return T::GetTypeString();
        else
            return SerializeTypeName<T>::Get();
    }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    // True when the value may be copied as its in-memory bytes.
    static constexpr bool AllowTransferOptimization() { return false; }
    // Bounds element counts by the bytes that remain. A class that can transfer nothing at all (no
    // fields) declares `static constexpr size_t kMinimumSerializedSize = 0;`: its counts cannot be
    // bounded by bytes, so the reader bounds the memory they take instead. A class may also declare a
    // larger minimum for a tighter bound; others count as one byte.
    static constexpr size_t kMinimumSerializedSize = []
    {
        if constexpr (requires { T::kMinimumSerializedSize; })
            return size_t(T::kMinimumSerializedSize);
        else
            return size_t(1);
    }();

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct SerializeTraitsForBasicType
{
    using value_type = T;
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t kMinimumSerializedSize = sizeof(T);

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define ZELTA_BASIC_SERIALIZE_TRAITS(Type, Name)                                                             \
    template <>                                                                                              \
    struct SerializeTraits<Type> : SerializeTraitsForBasicType<Type>                                         \
    {                                                                                                        \
        static const char* GetTypeString(const void* = nullptr) { return Name; }                             \
    };

ZELTA_BASIC_SERIALIZE_TRAITS(bool, "bool")
ZELTA_BASIC_SERIALIZE_TRAITS(char, "char")
ZELTA_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
ZELTA_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
ZELTA_BASIC_SERIALIZE_TRAITS(short, "SInt16")
ZELTA_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
ZELTA_BASIC_SERIALIZE_TRAITS(int, "int")
ZELTA_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
ZELTA_BASIC_SERIALIZE_TRAITS(long, "SInt64")
ZELTA_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
ZELTA_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
ZELTA_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
ZELTA_BASIC_SERIALIZE_TRAITS(float, "float")
ZELTA_BASIC_SERIALIZE_TRAITS(double, "double")
static_assert(sizeof(long) == 8, "the 64-bit basic types are long on this platform");

// Sequences: a signed 32-bit count, the elements, and Align() after 1-byte basic elements.
template <class Container>
struct SerializeTraitsForSequence
{
    using value_type = Container;
    using element_type = typename Container::value_type;
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<element_type>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t kMinimumSerializedSize = 4;
    static constexpr bool kAlignsAfterElements =
        SerializeTraits<element_type>::IsBasicType() && sizeof(element_type) == 1;

    template <class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
        if constexpr (kAlignsAfterElements)
            transfer.Align();
    }
};

template <class T, class A>
struct SerializeTraits<std::vector<T, A>> : SerializeTraitsForSequence<std::vector<T, A>>
{
    static_assert(!std::is_same_v<T, bool>,
                  "std::vector<bool> has no addressable elements: use dynamic_array<bool>");
};
template <class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>> : SerializeTraitsForSequence<dynamic_array<T, Align>>
{
};
template <class T, class A>
struct SerializeTraits<std::list<T, A>> : SerializeTraitsForSequence<std::list<T, A>>
{
};
template <class T, class C, class A>
struct SerializeTraits<std::set<T, C, A>> : SerializeTraitsForSequence<std::set<T, C, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "set"; }
};

// A string is a count of bytes, the bytes (no terminator) and Align().
template <class Traits, class A>
struct SerializeTraits<std::basic_string<char, Traits, A>>
{
    using value_type = std::basic_string<char, Traits, A>;
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    using value_type = std::pair<First, Second>;
    static const char* GetTypeString(const void* = nullptr) { return "pair"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<First>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t kMinimumSerializedSize =
        SerializeTraits<First>::kMinimumSerializedSize + SerializeTraits<Second>::kMinimumSerializedSize;

    template <class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// A map is a count followed by (first, second) pairs.
template <class Key, class Value, class Compare, class A>
struct SerializeTraits<std::map<Key, Value, Compare, A>>
{
    using value_type = std::map<Key, Value, Compare, A>;
    using element_type = std::pair<Key, Value>;
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<element_type>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, kNoTransferFlags);
    }
};

// The element a container transfers: maps and sets hand out const keys, so readers fill this
// mutable form and insert it.
template <class Container>
struct SerializeContainerElement
{
    using type = typename Container::value_type;
};
template <class Key, class Value, class Compare, class A>
struct SerializeContainerElement<std::map<Key, Value, Compare, A>>
{
    using type = std::pair<Key, Value>;
};

// Containers whose elements are contiguous in memory and can be sized in one step.
template <class Container>
struct IsContiguousSerializeContainer : std::false_type
{
};
template <class T, class A>
struct IsContiguousSerializeContainer<std::vector<T, A>> : std::true_type
{
};
template <class T, size_t Align>
struct IsContiguousSerializeContainer<dynamic_array<T, Align>> : std::true_type
{
};
template <class Traits, class A>
struct IsContiguousSerializeContainer<std::basic_string<char, Traits, A>> : std::true_type
{
};

// Element counts of the streamed encoding are signed 32-bit values.
constexpr int32_t kMaxSerializedElementCount = INT32_MAX;

#include "Runtime/Serialize/TransferPPtr.h"
