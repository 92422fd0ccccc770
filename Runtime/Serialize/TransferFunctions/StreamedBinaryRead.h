#pragma once
// Reads the streamed binary encoding: fields in the order the class's Transfer names them, basic
// values at their natural width with no implicit padding, in native byte order or (kSwapEndian)
// every value reversed. Counts from the stream are checked against the bytes that remain before
// anything is sized by them.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

struct RTTI;

template <bool kSwapEndian>
class StreamedBinaryRead : public TransferBase
{
public:
    StreamedBinaryRead() = default;

    // Set the flags, then InitRead the returned reader.
    CachedReader& Init(TransferInstructionFlags flags)
    {
        m_Flags = flags;
        return m_Cache;
    }
    CachedReader& GetCachedReader() { return m_Cache; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool kSwapsEndian = kSwapEndian;

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any non-zero byte is true: storing the byte itself would make an invalid bool.
            uint8_t byte;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwapEndian)
                SwapEndianBytes(data);
        }
    }

    void Align() { m_Cache.Align4Read(); }
    void ReadDirect(void* dst, size_t size) { m_Cache.Read(dst, size); }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags);
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags);

    // The byte count of a raw blob; a count that does not fit in what remains reads as 0.
    void TransferTypeless(unsigned* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        *byteSize = static_cast<unsigned>(ReadCount(1));
    }
    // The blob itself (a null `data` skips it), then Align; nothing at all for size 0.
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags = kNoTransferFlags)
    {
        if (byteSize == 0)
            return;
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        m_Cache.Align4Read();
    }
    // Reads the StreamingInfo; for the images loaded with the file, also copies `size` bytes of the
    // image at its offset into `buffer` (zeros when they are missing).
    void TransferResourceImage(ActiveResourceImage kind, const char* name, StreamingInfo& info, void* buffer,
                               uint32_t size, int32_t instanceID, const RTTI* type);

private:
    // A validated element count: negative counts, and counts whose elements cannot fit in what
    // remains, are reported as corruption and read as 0. Elements that may take no bytes at all are
    // bounded by the memory they would take (`elementMemorySize` each) instead.
    static constexpr size_t kMaxMemoryOfEmptyElements = 16 * 1024 * 1024;
    size_t ReadCount(size_t minimumElementSize, size_t elementMemorySize = 1)
    {
        int32_t count = 0;
        TransferBasicData(count);
        const bool tooMany = minimumElementSize != 0
                                 ? size_t(count) > m_Cache.GetRemainingBytes() / minimumElementSize
                                 : size_t(count) > kMaxMemoryOfEmptyElements /
                                                       (elementMemorySize != 0 ? elementMemorySize : 1);
        if (count < 0 || tooMany)
        {
            m_Cache.ReportCorruption();
            return 0;
        }
        return size_t(count);
    }

    template <class Container>
    static void ResizeForRead(Container& data, size_t count)
    {
        if constexpr (requires { data.resize_uninitialized(count); })
        {
            if constexpr (std::is_trivially_copyable_v<typename Container::value_type>)
                data.resize_uninitialized(count);
            else
                data.resize(count);
        }
        else
        {
            data.resize(count);
        }
    }

    CachedReader m_Cache;
};

template <bool kSwapEndian>
template <class Container>
void StreamedBinaryRead<kSwapEndian>::TransferSTLStyleArray(Container& data, TransferMetaFlags)
{
    using Element = typename SerializeContainerElement<Container>::type;
    using ElementTraits = SerializeTraits<Element>;
    const size_t count = ReadCount(ElementTraits::kMinimumSerializedSize, sizeof(Element));
    if constexpr (IsContiguousSerializeContainer<Container>::value)
    {
        // Bulk copy when the stored bytes are the value: basic values other than bool (whose byte
        // must be normalised), unswapped or single bytes.
        constexpr bool kBulk = ElementTraits::IsBasicType() && !std::is_same_v<Element, bool> &&
                               (!kSwapEndian || sizeof(Element) == 1);
        if constexpr (kBulk)
        {
            // Every byte is overwritten by the copy, so the elements need no initialising first.
            ResizeForRead(data, count);
            if (count != 0)
                m_Cache.Read(&data[0], count * sizeof(Element));
        }
        else
        {
            // Element transfers may read their old value (a reference checks what it points at), so
            // they start from initialised elements.
            data.resize(count);
            for (size_t i = 0; i < count; ++i)
                Transfer(data[i], "data");
        }
    }
    else if constexpr (requires { data.resize(count); })
    {
        data.resize(count);
        for (auto& element : data)
            Transfer(element, "data");
    }
    else
    {
        data.clear();
        for (size_t i = 0; i < count; ++i)
        {
            Element element{};
            Transfer(element, "data");
            data.insert(data.end(), std::move(element));
        }
    }
}

template <bool kSwapEndian>
template <class Map>
void StreamedBinaryRead<kSwapEndian>::TransferSTLStyleMap(Map& data, TransferMetaFlags)
{
    using Element = typename SerializeContainerElement<Map>::type;
    const size_t count = ReadCount(SerializeTraits<Element>::kMinimumSerializedSize, sizeof(Element));
    data.clear();
    for (size_t i = 0; i < count; ++i)
    {
        Element element{};
        Transfer(element, "data");
        data.insert(data.end(), std::move(element));
    }
}

extern template class StreamedBinaryRead<false>;
extern template class StreamedBinaryRead<true>;
