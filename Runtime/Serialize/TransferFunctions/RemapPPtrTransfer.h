#pragma once
// Visits every object reference of an object: each PPtr field's instance identifier goes through a
// functor together with the field's meta flags (its own, or'ed over the enclosing ones), and with
// write-back on the result replaces it. All other fields are skipped without being touched.
#include <cstdint>
#include <utility>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

struct RTTI;

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    // The instance identifier to use for a reference to `oldInstanceID`.
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) = 0;
};

class RemapPPtrTransfer : public TransferBase
{
public:
    // With `writeBack` the functor's results replace the visited identifiers.
    RemapPPtrTransfer(TransferInstructionFlags flags, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    bool IsReadingPPtr() const { return m_WriteBack; }
    static constexpr bool IsWritingPPtr() { return true; }

    template <class T>
    void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }
    template <class T>
    void TransferBasicData(T&)
    {
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags);
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags = kNoTransferFlags);
    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferResourceImage(ActiveResourceImage, const char*, StreamingInfo&, void*, uint32_t, int32_t,
                               const RTTI*)
    {
    }

    // The reference itself: true when the caller must store the (possibly new) identifier.
    bool RemapInstanceID(int32_t& instanceID);
    int32_t GetNewInstanceIDforOldInstanceID(int32_t oldInstanceID);

    void AddMetaFlag(TransferMetaFlags flags);
    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_CachedMetaFlags; }

private:
    GenerateIDFunctor* m_Functor = nullptr;
    bool m_WriteBack;
    // Bottom entry 0; the top is cached.
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_CachedMetaFlags = kNoTransferFlags;
};

template <class Container>
void RemapPPtrTransfer::TransferSTLStyleArray(Container& data, TransferMetaFlags)
{
    using Element = typename SerializeContainerElement<Container>::type;
    if constexpr (SerializeTraits<Element>::MightContainPPtr())
    {
        if constexpr (requires { data.resize(0); })
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
        else
        {
            // Set elements are keys: remapping may reorder them, so the set is rebuilt.
            dynamic_array<Element> elements(kMemTempAlloc);
            elements.reserve(data.size());
            for (const auto& element : data)
                elements.push_back(element);
            for (Element& element : elements)
                Transfer(element, "data");
            if (m_WriteBack)
            {
                data.clear();
                for (Element& element : elements)
                    data.insert(std::move(element));
            }
        }
    }
}

template <class Map>
void RemapPPtrTransfer::TransferSTLStyleMap(Map& data, TransferMetaFlags)
{
    using Key = typename Map::key_type;
    using Element = typename SerializeContainerElement<Map>::type;
    if constexpr (SerializeTraits<Key>::MightContainPPtr())
    {
        // Remapped keys may reorder the map, so it is rebuilt from the visited pairs.
        dynamic_array<Element> elements(kMemTempAlloc);
        elements.reserve(data.size());
        for (const auto& element : data)
            elements.push_back(Element(element.first, element.second));
        for (Element& element : elements)
            Transfer(element, "data");
        if (m_WriteBack)
        {
            data.clear();
            for (Element& element : elements)
                data.insert(std::move(element));
        }
    }
    else if constexpr (SerializeTraits<typename Map::mapped_type>::MightContainPPtr())
    {
        for (auto& element : data)
            Transfer(element.second, "second");
    }
}
