#pragma once
// Brings up the global object model once per test program: every class of the table plus the test
// classes below, then the index build and the class initialisation, as the player's start-up does.
#include <atomic>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"

// Identifiers of the test classes: outside the class table.
enum TestClassID
{
    kClassTestObject = 1001,
};

// A plain asset-like object that counts its constructions and destructions.
class TestObject : public NamedObject
{
public:
    static inline RTTI s_Type;
    static inline std::atomic<int> s_Constructed{0};
    static inline std::atomic<int> s_Destroyed{0};

    static const RTTI* GetTypeStatic() { return &s_Type; }
    const RTTI* GetTypeInfoVirtualInternal() const override { return &s_Type; }

    TestObject(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) { ++s_Constructed; }
    ~TestObject() override { ++s_Destroyed; }
};

template <class T>
void RegisterTestClass(RTTI* record, const RTTI* base, const char* name, int32_t id, bool isAbstract = false)
{
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.base = const_cast<RTTI*>(base);
    desc.init.className = name;
    desc.init.persistentTypeID = id;
    desc.init.size = sizeof(T);
    desc.init.isAbstract = isAbstract;
    if (!isAbstract)
        desc.init.factory = &ProduceObjectInstance<T>;
    TypeManager::Get().RegisterType(desc);
}

inline void EnsureObjectModelForTests()
{
    static const bool s_Ready = []
    {
        RegisterAllClasses();
        RegisterTestClass<TestObject>(&TestObject::s_Type, TypeOf<NamedObject>(), "TestObject",
                                      kClassTestObject);
        TypeManager::Get().InitializeAllTypes();
        TypeManager::Get().CallInitializeTypes();
        return true;
    }();
    (void)s_Ready;
}
