/*
 * Builds the runtime type registry by expanding the class table several times with different
 * meanings of ZELTA_CLASS. A compile-time map from identifier to C++ class says which rows have
 * code, and one expansion checks each such class against its table base. RegisterAllClasses then
 * makes sure Object is registered, adds the non-class types and fills one descriptor per remaining
 * row. Rows without code are registered too, so their identifiers still resolve to a type, but
 * they get no size, factory or callbacks.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include <cstddef>
#include <type_traits>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/BaseClasses/TypeRecords.h"

// The classes whose code is in this build, as ZELTA_CLASS_CODE(class-table name, C++ class).
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
// The first column is pasted onto kClass and must therefore be a name from the class table; the
// second is the real C++ type, which can differ, as in Component and Zelta::Component. A new class
// needs its include above and a row here, otherwise it is registered as a type without code.
#define ZELTA_CLASSES_WITH_CODE(ZELTA_CLASS_CODE)                                                            \
    ZELTA_CLASS_CODE(Object, Object)                                                                         \
    ZELTA_CLASS_CODE(EditorExtension, EditorExtension)                                                       \
    ZELTA_CLASS_CODE(NamedObject, NamedObject)                                                               \
    ZELTA_CLASS_CODE(GameManager, GameManager)                                                               \
    ZELTA_CLASS_CODE(GlobalGameManager, GlobalGameManager)                                                   \
    ZELTA_CLASS_CODE(LevelGameManager, LevelGameManager)                                                     \
    ZELTA_CLASS_CODE(TagManager, TagManager)                                                                 \
    ZELTA_CLASS_CODE(DelayedCallManager, DelayedCallManager)                                                 \
    ZELTA_CLASS_CODE(GameObject, GameObject)                                                                 \
    ZELTA_CLASS_CODE(Component, Zelta::Component)                                                            \
    ZELTA_CLASS_CODE(Behaviour, Behaviour)                                                                   \
    ZELTA_CLASS_CODE(Transform, Transform)                                                                   \
    ZELTA_CLASS_CODE(Mesh, Mesh)                                                                             \
    ZELTA_CLASS_CODE(Texture, Texture)                                                                       \
    ZELTA_CLASS_CODE(Texture2D, Texture2D)                                                                   \
    ZELTA_CLASS_CODE(ResourceManager, ResourceManager)

namespace
{
template <int32_t ID>
struct ClassCode
{
    // The default for identifiers with no row in the list. There is deliberately no Type member,
    // so code must test kHasCode before naming it.
    static constexpr bool kHasCode = false;
};

#define ZELTA_DECLARE_CLASS_CODE(name, CppClass)                                                             \
    template <>                                                                                              \
    struct ClassCode<kClass##name>                                                                           \
    {                                                                                                        \
        static constexpr bool kHasCode = true;                                                               \
        using Type = CppClass;                                                                               \
    };
ZELTA_CLASSES_WITH_CODE(ZELTA_DECLARE_CLASS_CODE)
#undef ZELTA_DECLARE_CLASS_CODE

// The C++ class must derive from the class its table row names as base, when that has code too.
template <int32_t ID, int32_t BaseID>
constexpr bool BaseMatchesTable()
{
    // The branch has to be `if constexpr`: Type does not exist for a class without code, and the
    // discarded branch is never instantiated. A root passes -1 as BaseID, which lands in the
    // primary template and so counts as a match.
    if constexpr (ClassCode<ID>::kHasCode && ClassCode<BaseID>::kHasCode)
        return std::is_base_of_v<typename ClassCode<BaseID>::Type, typename ClassCode<ID>::Type>;
    else
        return true;
}

template <int32_t ID>
void RegisterTableClass(TypeManager& manager, RTTI* record, RTTI* base, const char* name, int flags)
{
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.base = base;
    desc.init.className = name;
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = ID;
    desc.init.isAbstract = (flags & kTypeIsAbstract) != 0;
    // The flags are independent bits: a value of 3 marks the type both abstract and sealed, 2 only
    // sealed.
    desc.init.isSealed = (flags & kTypeIsSealed) != 0;
    // A class without code in this build has no instances, so no size.
    desc.init.size = 0;
    if constexpr (ClassCode<ID>::kHasCode)
    {
        using T = typename ClassCode<ID>::Type;
        desc.init.size = sizeof(T);
        // Two tests guard the factory. This one keeps ProduceObjectInstance from being
        // instantiated for a class C++ cannot construct; the inner one withholds it from a
        // constructible class that the table calls abstract.
        if constexpr (!std::is_abstract_v<T>)
        {
            if (!desc.init.isAbstract)
                desc.init.factory = &ProduceObjectInstance<T>;
        }
        // Each hook is optional and detected by whether the call compiles. Name lookup also
        // reaches base classes, so a class that declares no hook of its own picks up an accessible
        // inherited one.
        if constexpr (requires { T::InitializeClass(); })
            desc.initCallback = &T::InitializeClass;
        if constexpr (requires { T::PostInitializeClass(); })
            desc.postInitCallback = &T::PostInitializeClass;
        if constexpr (requires { T::CleanupClass(); })
            desc.cleanupCallback = &T::CleanupClass;
    }
    manager.RegisterType(desc);
}
} // namespace

// The table names `None` as the base of roots.
namespace ZeltaTypes
{
constexpr std::nullptr_t None = nullptr;
}
namespace
{
constexpr int32_t kClassNone = -1;

// The two overloads let one macro text handle every row: a record yields its address, while None
// is a nullptr_t and yields a null base.
RTTI* RecordPointer(RTTI& record)
{
    return &record;
}
RTTI* RecordPointer(std::nullptr_t)
{
    return nullptr;
}

// This expansion generates only compile-time checks, so a C++ base that disagrees with the table
// stops the build.
#define ZELTA_CLASS(identifier, name, base, flags)                                                           \
    static_assert(BaseMatchesTable<identifier, kClass##base>(), #name " must derive from " #base);
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
} // namespace

void RegisterBuiltinTypes(TypeManager& manager)
{
#define ZELTA_NON_CLASS_TYPE(identifier, symbol, name)                                                       \
    manager.RegisterNonClassType(identifier, &ZeltaTypes::NonClass##symbol, name, "");
#include "Runtime/BaseClasses/NonClassTypeTable.h"
#undef ZELTA_NON_CLASS_TYPE
}

void RegisterAllClasses()
{
    TypeManager& manager = TypeManager::Get();
    // Object may already have registered itself; the lookup avoids doing it a second time.
    if (manager.ClassIDToTypeInfo(kClassObject) == nullptr)
        Object::StaticInitialize();
    RegisterBuiltinTypes(manager);
// The identifier test is an ordinary `if`, so RegisterTableClass is still instantiated for Object
// and must compile for it, although the call is skipped at run time.
#define ZELTA_CLASS(identifier, name, base, flags)                                                           \
    if (identifier != kClassObject)                                                                          \
        RegisterTableClass<identifier>(manager, &ZeltaTypes::name, RecordPointer(ZeltaTypes::base), #name,   \
                                       flags);
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
    // Placed after the loop, when the row for this identifier has been registered.
    manager.MarkDeprecated(kClassNetworkView);
}
