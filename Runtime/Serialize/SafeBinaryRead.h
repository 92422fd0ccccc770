#pragma once
// Reads data written by another version of a class through the type tree stored with it: each field
// the class asks for is found by name (or by a registered old name), fields that no longer exist are
// walked over, new ones keep their defaults, and basic values whose type changed go through a
// registered converter. Every count and position derived from the data is checked against the range
// being read.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

struct RTTI;
class AllowNameConversions;

// What BeginTransfer found for a field.
enum SafeBinaryReadMatch
{
    kSafeReadNeedsConversion = -1, // stored under another type: convert or leave the value
    kSafeReadNotFound = 0,         // not stored: the value keeps what it had
    kSafeReadMatchesType = 1,      // same type: transfer its parts through the stored tree
    kSafeReadFastPath = 2,         // same type, fixed size, no alignment: the bytes are the value
};

class SafeBinaryRead : public TransferBase
{
public:
    // Reads the value the reader stands on (its stored type is GetActiveTypeTree().Type()) into `data`,
    // which is of the type the class expects. False when it could not.
    using ConversionFunction = bool (*)(void* data, SafeBinaryRead& transfer);

    SafeBinaryRead() = default;
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    // Reads the value described by `root` stored at [bytePosition, bytePosition + byteSize). Call
    // InitRead on the returned reader with the same range.
    CachedReader& Init(const TypeTreeIterator& root, size_t bytePosition, size_t byteSize,
                       TransferInstructionFlags flags);
    // The same, also starting the reader on `source`.
    void Init(const TypeTreeIterator& root, CacheReaderBase& source, size_t bytePosition, size_t byteSize,
              TransferInstructionFlags flags);
    // A reader over the node `parent` stands on and the rest of its range, on the same source.
    void Init(SafeBinaryRead& parent);
    CachedReader& GetCachedReader() { return m_Cache; }
    // A table of renames of this reader's own, consulted with the global one; not owned.
    void SetAllowNameConversions(const AllowNameConversions* renames) { m_Renames = renames; }
    const AllowNameConversions* GetAllowNameConversions() const { return m_Renames; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool IsSafeBinaryRead() { return true; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data));
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags = kNoTransferFlags);
    template <class T>
    void TransferRoot(T& object, const char* className);

    // The value the reader stands on, at its own position and byte order.
    template <class T>
    void TransferBasicData(T& data);

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags);
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags);

    // Positions come from the stored tree, so alignment needs no work here.
    void Align() {}
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags = kNoTransferFlags);
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags = kNoTransferFlags);
    void TransferResourceImage(ActiveResourceImage kind, const char* name, StreamingInfo& info, void* buffer,
                               uint32_t size, int32_t instanceID, const RTTI* type);

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    // The root matches whatever class name the stored tree holds; this renames what is expected.
    void OverrideRootTypeName(const char* typeName) { m_RootTypeOverride = typeName; }

    // The matching protocol underneath Transfer. BeginTransfer returns a SafeBinaryReadMatch; on
    // anything but kSafeReadNotFound the caller must call EndTransfer.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool forceMatch);
    void EndTransfer();
    // Opens the container's "Array" node and reads its element count into `size` (validated against
    // what remains); returns kSafeReadNotFound, or kSafeReadMatchesType and then EndArrayTransfer
    // must follow.
    int BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    // Advances `position` over the value stored for `node` without reading it (array counts aside).
    // False, with the reader marked corrupted, when the data cannot hold it.
    bool Walk(const TypeTreeIterator& node, size_t& position);

    // For converters: the stored node and where its value lies.
    TypeTreeIterator GetActiveTypeTree() const
    {
        return m_Stack.empty() ? TypeTreeIterator() : m_Stack.back().type;
    }
    size_t GetActivePosition() const { return m_Stack.empty() ? 0 : m_Stack.back().bytePosition; }
    // `size` stored bytes at the active position, unswapped.
    void ReadActiveBytes(void* dst, size_t size);

    static void RegisterConverter(const char* storedType, const char* expectedType,
                                  ConversionFunction function);
    static ConversionFunction FindConverter(const char* storedType, const char* expectedType);
    static void CleanupConverterTable();

private:
    struct StackedInfo
    {
        TypeTreeIterator type;
        const char* expectedTypeName;
        size_t bytePosition;
        int version;
        // Where the search for the next child starts: fields asked for in stored order are found
        // without rescanning.
        TypeTreeIterator cachedIterator;
        size_t cachedBytePosition;
    };
    struct ArrayPositionInfo
    {
        int64_t count;         // elements stored
        int64_t arrayPosition; // elements consumed so far
        size_t dataPosition;   // where element 0 starts
        int64_t cachedIndex;   // the last element whose position was walked to
        size_t cachedBytePosition;
        size_t stackIndex; // the entry of the "Array" node this belongs to
    };

    bool Corrupted();
    bool Fits(size_t position, size_t size) const
    {
        return position <= m_RangeEnd && size <= m_RangeEnd - position;
    }
    bool FindChild(StackedInfo& parent, const char* name, TypeTreeIterator& found, size_t& position);
    bool FindElement(TypeTreeIterator& found, size_t& position);
    bool IsRenamed(const char* expectedTypeName, const char* name, const TypeTreeString& storedName) const;
    bool ReadArraySize(const TypeTreeIterator& sizeNode, size_t position, int32_t& size);
    // The fewest bytes a value of `node` can occupy: bounds element counts before anything is sized.
    static size_t MinimumStoredSize(const TypeTreeIterator& node);
    void PushEntry(const TypeTreeIterator& node, const char* expectedTypeName, size_t position);
    template <class T>
    void ReadValueAt(T& data, size_t position);

    CachedReader m_Cache;
    TypeTreeIterator m_OldBaseType;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    dynamic_array<StackedInfo> m_Stack{kMemSerialization};
    dynamic_array<ArrayPositionInfo> m_Arrays{kMemSerialization};
    const AllowNameConversions* m_Renames = nullptr;
    const char* m_RootTypeOverride = nullptr;
    bool m_DidReadLastProperty = false;
    // The byte range of the last TransferTypeless, for the TransferTypelessData that follows it.
    bool m_HasTypeless = false;
    size_t m_TypelessPosition = 0;
    size_t m_TypelessSize = 0;
};

// Registers the standard conversions between basic types (floats, integers, bool, class IDs).
void InitializeStdConverters();
void CleanupStdConverters();

// --- templates ------------------------------------------------------------------------------------

namespace SafeBinaryReadDetail
{
// Containers match whatever container type name was stored ("vector" for a set, "string" for a byte
// array): only their element layouts are compared.
template <class T>
constexpr bool IsContainer()
{
    return requires
    {
        typename SerializeTraits<T>::element_type;
    }
    || requires(T & t)
    {
        t.c_str();
    };
}
} // namespace SafeBinaryReadDetail

template <class T>
void SafeBinaryRead::ReadValueAt(T& data, size_t position)
{
    m_Cache.SetAbsolutePosition(position);
    if constexpr (std::is_same_v<T, bool>)
    {
        uint8_t byte = 0;
        m_Cache.Read(byte);
        data = byte != 0;
    }
    else
    {
        m_Cache.Read(data);
        if (ConvertEndianess())
            SwapEndianBytes(data);
    }
}

template <class T>
void SafeBinaryRead::TransferBasicData(T& data)
{
    ReadValueAt(data, GetActivePosition());
}

template <class T>
void SafeBinaryRead::TransferWithTypeString(T& data, const char* name, const char* typeName,
                                            TransferMetaFlags)
{
    ConversionFunction converter = nullptr;
    const int match = BeginTransfer(name, typeName, &converter, SafeBinaryReadDetail::IsContainer<T>());
    if (match == kSafeReadNotFound)
        return;
    if (match >= kSafeReadMatchesType)
        SerializeTraits<T>::Transfer(data, *this);
    else if (converter != nullptr)
        converter(&data, *this);
    EndTransfer();
}

template <class T>
void SafeBinaryRead::TransferRoot(T& object, const char* className)
{
    ConversionFunction converter = nullptr;
    const char* expected = m_RootTypeOverride != nullptr ? m_RootTypeOverride : className;
    if (BeginTransfer("Base", expected, &converter, true) == kSafeReadNotFound)
        return;
    object.Transfer(*this);
    EndTransfer();
}

template <class Container>
void SafeBinaryRead::TransferSTLStyleArray(Container& data, TransferMetaFlags)
{
    using Element = typename SerializeContainerElement<Container>::type;
    using ElementTraits = SerializeTraits<Element>;
    int32_t size = 0;
    if (BeginArrayTransfer("Array", "Array", size) == kSafeReadNotFound)
        return;

    if constexpr (IsContiguousSerializeContainer<Container>::value)
    {
        data.resize(size_t(size));
        if (size != 0)
        {
            Element probe{};
            const int match = BeginTransfer("data", ElementTraits::GetTypeString(&probe), nullptr, false);
            if (match == kSafeReadFastPath)
            {
                // Fixed-size elements lie at start + index * size: no per-element lookups.
                const size_t elementSize = size_t(m_Stack.back().type.GetNode()->m_ByteSize);
                const size_t base = m_Arrays.back().dataPosition;
                if constexpr (ElementTraits::IsBasicType() && !std::is_same_v<Element, bool>)
                {
                    if (elementSize == sizeof(Element))
                    {
                        m_Cache.SetAbsolutePosition(base);
                        m_Cache.Read(&data[0], size_t(size) * sizeof(Element));
                        if (ConvertEndianess())
                        {
                            for (int32_t i = 0; i < size; ++i)
                                SwapEndianBytes(data[i]);
                        }
                        EndTransfer();
                        EndArrayTransfer();
                        return;
                    }
                }
                // By index: the element's fields push entries and may move the stack.
                const size_t element = m_Stack.size() - 1;
                for (int32_t i = 0; i < size; ++i)
                {
                    StackedInfo& info = m_Stack[element];
                    info.bytePosition = base + size_t(i) * elementSize;
                    info.cachedIterator = info.type.Children();
                    info.cachedBytePosition = info.bytePosition;
                    SerializeTraits<Element>::Transfer(data[i], *this);
                }
                EndTransfer();
            }
            else
            {
                if (match != kSafeReadNotFound)
                    EndTransfer();
                // Slow path: every element found (and converted) on its own.
                m_Arrays.back().arrayPosition = 0;
                for (int32_t i = 0; i < size; ++i)
                    Transfer(data[i], "data");
            }
        }
    }
    else
    {
        data.clear();
        for (int32_t i = 0; i < size; ++i)
        {
            Element element{};
            Transfer(element, "data");
            data.insert(data.end(), std::move(element));
        }
    }
    EndArrayTransfer();
}

template <class Map>
void SafeBinaryRead::TransferSTLStyleMap(Map& data, TransferMetaFlags)
{
    using Element = typename SerializeContainerElement<Map>::type;
    int32_t size = 0;
    if (BeginArrayTransfer("Array", "Array", size) == kSafeReadNotFound)
        return;
    data.clear();
    for (int32_t i = 0; i < size; ++i)
    {
        Element element{};
        Transfer(element, "data");
        data.insert(data.end(), std::move(element));
    }
    EndArrayTransfer();
}
