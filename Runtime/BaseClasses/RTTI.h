#pragma once
// The run-time type record of a registered class (seen by the engine as Zelta::Type). One static
// record per class; TypeManager fills it at registration and assigns the run-time type index that
// makes derivation tests one subtraction and one comparison.
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"

enum CaseSensitivityOptions
{
    kCaseSensitive = 0,
    kCaseInsensitive = 1,
};

enum TypeFilterOptions
{
    kAllTypes = 0,
    kOnlyNonAbstract = 1,
};

struct RTTI
{
    using FactoryFunction = Object* (*)(MemLabelId label, ObjectCreationMode mode);

    static constexpr uint32_t DefaultTypeIndex = 0x80000000u;
    // Run-time type indices are stored in 11 header bits of every object; 1024 slots leave the
    // all-ones value free to mean "not assigned".
    static constexpr uint32_t kMaxRuntimeTypeCount = 1024;

    struct DerivedFromInfo
    {
        uint32_t typeIndex = DefaultTypeIndex;
        uint32_t descendantCount = 0;
    };

    struct RuntimeTypeArray
    {
        uint32_t count = 0;
        RTTI* types[kMaxRuntimeTypeCount] = {};
    };

    RTTI* base = nullptr;
    FactoryFunction factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* classNamespace = "";
    int32_t persistentTypeID = -1;
    int32_t size = -1;
    DerivedFromInfo derivedFromInfo;
    bool isAbstract = false;
    bool isSealed = false;
    bool isDeprecated = false;
    bool isEditorOnly = false;
    bool isStripped = false;

    static RuntimeTypeArray ms_runtimeTypes;

    // This type is `other` or derives from it. A stripped type (unassigned index) derives from
    // nothing, not even itself.
    bool IsDerivedFrom(const RTTI* other) const
    {
        return other != nullptr && derivedFromInfo.typeIndex - other->derivedFromInfo.typeIndex <
                                       other->derivedFromInfo.descendantCount;
    }
    template <class T>
    bool IsDerivedFrom() const
    {
        return IsDerivedFrom(T::GetTypeStatic());
    }

    const RTTI* GetBaseClass() const { return base; }
    FactoryFunction GetFactory() const { return factory; }
    const char* GetName() const { return className; }
    const char* GetNamespace() const { return classNamespace; }
    int32_t GetPersistentTypeID() const { return persistentTypeID; }
    int32_t GetSize() const { return size; }
    uint32_t GetRuntimeTypeIndex() const { return derivedFromInfo.typeIndex; }
    uint32_t GetDescendantCount() const { return derivedFromInfo.descendantCount; }
    bool IsAbstract() const { return isAbstract; }
    bool IsSealed() const { return isSealed; }
    bool IsDeprecated() const { return isDeprecated; }
    bool IsEditorOnly() const { return isEditorOnly; }
    bool IsStripped() const { return isStripped; }

    // Lookups in the global registry.
    static const RTTI* FindTypeByName(const char* name, CaseSensitivityOptions option = kCaseSensitive);
    static const RTTI* FindTypeByPersistentTypeID(int32_t id);
    static const RTTI* GetDeserializationStubForPersistentTypeID(int32_t id);
    // Appends this type and its descendants in run-time index order.
    template <class List>
    void FindAllDerivedClasses(List& list, TypeFilterOptions option = kAllTypes) const;
};

template <class List>
void RTTI::FindAllDerivedClasses(List& list, TypeFilterOptions option) const
{
    if (derivedFromInfo.typeIndex == DefaultTypeIndex)
        return;
    const uint32_t end = derivedFromInfo.typeIndex + derivedFromInfo.descendantCount;
    for (uint32_t i = derivedFromInfo.typeIndex; i < end && i < ms_runtimeTypes.count; ++i)
    {
        const RTTI* type = ms_runtimeTypes.types[i];
        if (option == kOnlyNonAbstract && type->isAbstract)
            continue;
        list.push_back(type);
    }
}

// Typed access to the record of a class: TypeOf<GameObject>().
template <class T>
inline const RTTI* TypeOf()
{
    return T::GetTypeStatic();
}
