#pragma once
// The machinery that registers the class table with a type registry. The object model knows every
// row of the table (identifier, name, base, flags) but not which classes have code in this build:
// the layer that links every area says that, one ZELTA_CLASS_WITH_CODE row per class, and hands its
// list to RegisterClassTable. So a new class is added there and never edits the object model.
//
// That layer writes, inside an unnamed namespace:
//     template <int32_t ID>
//     struct ClassCode : NoClassCode
//     {
//     };
//     ZELTA_CLASS_WITH_CODE(Transform, Transform)
//     ...
// and calls RegisterClassTable<ClassCode>(manager).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"

class TypeManager;

// Registers the twelve non-class types.
void RegisterBuiltinTypes(TypeManager& manager);

// A table row whose class has no code in this build: its record only, with no factory and no size.
struct NoClassCode
{
    static constexpr bool kHasCode = false;
};

// A table row whose code is the C++ class T.
template <class T>
struct ClassCodeOf
{
    static constexpr bool kHasCode = true;
    using Type = T;
};

// One row of the list of classes with code: the class table's name for the row and the C++ class.
#define ZELTA_CLASS_WITH_CODE(name, CppClass)                                                                \
    template <>                                                                                              \
    struct ClassCode<kClass##name> : ClassCodeOf<CppClass>                                                   \
    {                                                                                                        \
    };

namespace ClassRegistrationDetail
{
// The table names `None` as the base of roots.
inline constexpr int32_t kClassNone = -1;

inline RTTI* RecordPointer(RTTI& record)
{
    return &record;
}
inline RTTI* RecordPointer(std::nullptr_t)
{
    return nullptr;
}

// The C++ class must derive from the class its table row names as base, when that has code too.
template <template <int32_t> class Code, int32_t ID, int32_t BaseID>
constexpr bool BaseMatchesTable()
{
    if constexpr (BaseID >= 0 && Code<ID>::kHasCode && Code<BaseID>::kHasCode)
        return std::is_base_of_v<typename Code<BaseID>::Type, typename Code<ID>::Type>;
    else
        return true;
}

template <template <int32_t> class Code, int32_t ID>
void RegisterTableClass(TypeManager& manager, RTTI* record, RTTI* base, const char* name, int flags)
{
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.base = base;
    desc.init.className = name;
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = ID;
    desc.init.isAbstract = (flags & kTypeIsAbstract) != 0;
    desc.init.isSealed = (flags & kTypeIsSealed) != 0;
    // A class without code in this build has no instances, so no size.
    desc.init.size = 0;
    if constexpr (Code<ID>::kHasCode)
    {
        using T = typename Code<ID>::Type;
        desc.init.size = sizeof(T);
        if constexpr (!std::is_abstract_v<T>)
        {
            if (!desc.init.isAbstract)
                desc.init.factory = &ProduceObjectInstance<T>;
        }
        if constexpr (requires { T::InitializeClass(); })
            desc.initCallback = &T::InitializeClass;
        if constexpr (requires { T::PostInitializeClass(); })
            desc.postInitCallback = &T::PostInitializeClass;
        if constexpr (requires { T::CleanupClass(); })
            desc.cleanupCallback = &T::CleanupClass;
    }
    manager.RegisterType(desc);
}
} // namespace ClassRegistrationDetail

namespace ZeltaTypes
{
constexpr std::nullptr_t None = nullptr;
}

// Registers every row of the class table except Object (which registers itself through
// Object::StaticInitialize), with the code that `Code` names, and marks the deprecated classes.
template <template <int32_t> class Code>
void RegisterClassTable(TypeManager& manager)
{
    using namespace ClassRegistrationDetail;
#define ZELTA_CLASS(identifier, name, base, flags)                                                           \
    static_assert(BaseMatchesTable<Code, identifier, kClass##base>(), #name " must derive from " #base);     \
    if (identifier != kClassObject)                                                                          \
        RegisterTableClass<Code, identifier>(manager, &ZeltaTypes::name, RecordPointer(ZeltaTypes::base),    \
                                             #name, flags);
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
    manager.MarkDeprecated(kClassNetworkView);
}
