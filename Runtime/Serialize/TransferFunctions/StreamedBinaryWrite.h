#pragma once
// Writes the streamed binary encoding (the mirror of StreamedBinaryRead): native byte order, or every
// basic value reversed with kSwapEndian.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/ResourceImageWriter.h"
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

struct RTTI;
// Carried for classes whose layout depends on what is being built; opaque to the player.
struct BuildUsageTag;
struct GlobalBuildData;

template <bool kSwapEndian>
class StreamedBinaryWrite : public TransferBase
{
public:
    StreamedBinaryWrite() = default;

    // Set the flags and target, then InitWrite the returned writer.
    CachedWriter& Init(TransferInstructionFlags flags, BuildTargetSelection target,
                       const BuildUsageTag* usage = nullptr, const GlobalBuildData* globalData = nullptr)
    {
        m_Flags = flags;
        m_Target = target;
        m_BuildUsage = usage;
        m_GlobalBuildData = globalData;
        return m_Cache;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }
    // Where TransferResourceImage puts the bulk data; without one only the StreamingInfo is written.
    void SetResourceImageWriter(ResourceImageWriter* images) { m_ResourceImages = images; }
    BuildTargetSelection GetBuildingTarget() const { return m_Target; }
    const BuildUsageTag* GetBuildUsage() const { return m_BuildUsage; }
    const GlobalBuildData* GetGlobalBuildData() const { return m_GlobalBuildData; }

    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsWritingPPtr() { return true; }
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
            const uint8_t byte = data ? 1 : 0;
            m_Cache.Write(byte);
        }
        else if constexpr (kSwapEndian)
        {
            T swapped = data;
            SwapEndianBytes(swapped);
            m_Cache.Write(swapped);
        }
        else
        {
            m_Cache.Write(data);
        }
    }

    void Align() { m_Cache.Align4Write(); }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags);
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags);

    void TransferTypeless(unsigned* byteSize, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = static_cast<int32_t>(*byteSize);
        TransferBasicData(count);
    }
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags = kNoTransferFlags)
    {
        if (byteSize == 0)
            return;
        m_Cache.Write(data, byteSize);
        m_Cache.Align4Write();
    }
    // With a resource image writer, the data goes into its image and the StreamingInfo written says
    // where (the object's own StreamingInfo is left as it is); otherwise the StreamingInfo is written
    // as it stands.
    void TransferResourceImage(ActiveResourceImage kind, const char* name, StreamingInfo& info, void* data,
                               uint32_t size, int32_t, const RTTI*)
    {
        StreamingInfo written;
        if (m_ResourceImages != nullptr && data != nullptr && size != 0 &&
            m_ResourceImages->Append(kind, data, size, written))
            Transfer(written, name);
        else
            Transfer(info, name);
    }

private:
    // False (logged) for containers too large for the encoding's signed 32-bit count.
    bool WriteCount(size_t size);

    CachedWriter m_Cache;
    ResourceImageWriter* m_ResourceImages = nullptr;
    BuildTargetSelection m_Target;
    const BuildUsageTag* m_BuildUsage = nullptr;
    const GlobalBuildData* m_GlobalBuildData = nullptr;
};

template <bool kSwapEndian>
template <class Container>
void StreamedBinaryWrite<kSwapEndian>::TransferSTLStyleArray(Container& data, TransferMetaFlags)
{
    using Element = typename SerializeContainerElement<Container>::type;
    if (!WriteCount(data.size()))
        return;
    constexpr bool kBulk = IsContiguousSerializeContainer<Container>::value &&
                           SerializeTraits<Element>::IsBasicType() && !std::is_same_v<Element, bool> &&
                           (!kSwapEndian || sizeof(Element) == 1);
    if constexpr (kBulk)
    {
        if (!data.empty())
            m_Cache.Write(&data[0], data.size() * sizeof(Element));
    }
    else
    {
        for (auto& element : data)
            Transfer(const_cast<Element&>(element), "data");
    }
}

template <bool kSwapEndian>
template <class Map>
void StreamedBinaryWrite<kSwapEndian>::TransferSTLStyleMap(Map& data, TransferMetaFlags)
{
    using Key = typename Map::key_type;
    if (!WriteCount(data.size()))
        return;
    // The pair's own transfer is "first" then "second"; the writer has no nodes, so the fields are
    // written directly (the key is only read).
    for (auto& element : data)
    {
        Transfer(const_cast<Key&>(element.first), "first");
        Transfer(element.second, "second");
    }
}

extern template class StreamedBinaryWrite<false>;
extern template class StreamedBinaryWrite<true>;
