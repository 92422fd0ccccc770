#pragma once
// Owns the registry of type records: registration, run-time type indices, lookups by persistent
// class identifier and by name, and the stub records for classes this player lacks.
#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Threads/ReadWriteLock.h"

struct TypeRegistrationDesc
{
    using ClassCallback = void (*)();

    RTTI init;
    RTTI* type = nullptr; // the class's static record to fill
    ClassCallback initCallback = nullptr;
    ClassCallback postInitCallback = nullptr;
    ClassCallback cleanupCallback = nullptr;
};

class TypeManager
{
public:
    // Persistent identifiers of classes index the first table; non-class types start here.
    static constexpr int32_t kClassTableSize = 365;
    static constexpr int32_t kFirstNonClassTypeID = 100000;
    static constexpr int32_t kNonClassTableSize = 12;

    // A registry whose run-time type array is `runtimeTypes` (the global one uses
    // RTTI::ms_runtimeTypes; tests build private registries over their own arrays).
    explicit TypeManager(RTTI::RuntimeTypeArray& runtimeTypes);
    ~TypeManager();
    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    static void InitializeGlobalInstance();
    static void CleanupGlobalInstance();
    static TypeManager& Get();

    // False (and nothing changes) when the identifier or the name is already taken.
    bool RegisterType(const TypeRegistrationDesc& desc);
    bool RegisterStrippedTypeInfo(int32_t id, RTTI* type, const char* name, const char* classNamespace);
    bool RegisterNonClassType(int32_t id, RTTI* type, const char* name, const char* classNamespace);
    bool RegisterReservedPersistentTypeID(int32_t id, const char* name);
    void MarkDeprecated(int32_t id);

    // Builds the run-time type indices; false (nothing assigned) when the types do not fit the
    // run-time slots.
    bool InitializeAllTypes();
    void CallInitializeTypes();
    void CallPostInitializeTypes();
    void CleanupAllTypes();

    RTTI* ClassIDToTypeInfo(int32_t id) const;
    RTTI* ClassNameToTypeInfo(const char* name, bool caseInsensitive = false) const;
    template <class List>
    void FindAllDerivedClasses(const RTTI* type, List& list, bool onlyNonAbstract) const;
    void FindAllDerivedClasses(int32_t id,
                               std::vector<int32_t, stl_allocator<int32_t, kMemBaseObjectId>>& ids,
                               bool onlyNonAbstract) const;
    RTTI* GetDeserializationStubForPersistentTypeID(int32_t id);
    // True for the identifier of a registered type.
    bool IsValidClassID(int32_t id) const;
    int32_t GetHighestRegisteredID() const { return m_HighestID; }
    // (type index, descendant count) by identifier without hashing; the default pair when unknown.
    RTTI::DerivedFromInfo GetDerivedFromInfo(int32_t id) const;
    const RTTI::RuntimeTypeArray& GetRuntimeTypes() const { return m_RuntimeTypes; }

private:
    struct ClassCallbacks
    {
        TypeRegistrationDesc::ClassCallback init = nullptr;
        TypeRegistrationDesc::ClassCallback postInit = nullptr;
        TypeRegistrationDesc::ClassCallback cleanup = nullptr;
    };
    struct IntHash
    {
        size_t operator()(int32_t value) const { return std::hash<int32_t>()(value); }
    };
    using IdMap = dense_hash_map_labelled<int32_t, RTTI*, kMemBaseObjectId, IntHash>;
    using NameMap = dense_hash_map_labelled<std::string_view, RTTI*, kMemBaseObjectId>;
    using ReservedMap = dense_hash_map_labelled<int32_t, const char*, kMemBaseObjectId, IntHash>;

    bool CheckClassIDConflict(int32_t id, const char* name) const;
    bool Insert(int32_t id, RTTI* type, const RTTI& init);
    void CallCallbacks(TypeRegistrationDesc::ClassCallback ClassCallbacks::*which);

    RTTI::RuntimeTypeArray& m_RuntimeTypes;
    int32_t m_HighestID = -1;
    std::vector<RTTI::DerivedFromInfo, stl_allocator<RTTI::DerivedFromInfo, kMemBaseObjectId>> m_ClassInfo;
    std::vector<RTTI::DerivedFromInfo, stl_allocator<RTTI::DerivedFromInfo, kMemBaseObjectId>> m_NonClassInfo;
    std::vector<ClassCallbacks, stl_allocator<ClassCallbacks, kMemBaseObjectId>> m_Callbacks;
    // Registration order, for the case-insensitive name scan and the index build.
    std::vector<RTTI*, stl_allocator<RTTI*, kMemBaseObjectId>> m_Registered;
    IdMap m_IdMap;
    NameMap m_NameMap;
    ReservedMap m_Reserved;
    ReadWriteLock m_StubLock;
    IdMap m_Stubs;

    static TypeManager* ms_Instance;
};

template <class List>
void TypeManager::FindAllDerivedClasses(const RTTI* type, List& list, bool onlyNonAbstract) const
{
    if (type == nullptr || type->derivedFromInfo.typeIndex == RTTI::DefaultTypeIndex)
        return;
    const uint32_t end = type->derivedFromInfo.typeIndex + type->derivedFromInfo.descendantCount;
    for (uint32_t i = type->derivedFromInfo.typeIndex; i < end && i < m_RuntimeTypes.count; ++i)
    {
        RTTI* derived = m_RuntimeTypes.types[i];
        if (!(onlyNonAbstract && derived->isAbstract))
            list.push_back(derived);
    }
}
