/*
 * Compares the type registry with expectations written out by hand, so that a wrong row, base or
 * flag shows up as a named mismatch. The tests look records up by identifier and by name, then
 * check the hierarchy in two ways: through stored base pointers, and through the faster queries
 * for derivation and for derived classes. Further tests cover non-class types, object production
 * for classes that have no code, and the lookups on the type facade. The tests share the
 * process-wide TypeManager and only query it, so they depend on the fixture having set up the
 * object model first.
 */
#include "Runtime/BaseClasses/ClassIDs.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// The number of rows of the class identifier table, counted in the table of the type registry's
// documentation.
constexpr uint32_t kClassRowCount = 181;

class ClassTable : public testing::Test
{
protected:
    // Runs before each test of the fixture, so the setup call has to tolerate being repeated in
    // one process.
    void SetUp() override { EnsureObjectModelForTests(); }
};

// Rows copied by hand from the class identifier table: roots, abstract, sealed, deep chains, the
// deprecated one, names whose C++ class lives in a namespace, and the highest identifier.
TEST_F(ClassTable, RowsAreRegisteredAsWritten)
{
    struct Row
    {
        int32_t id;
        const char* name;
        const char* base; // null for a root
        bool isAbstract;
        bool isSealed;
        // Address of the statically named record. Comparing it with the lookup result proves that
        // both routes reach the same object, not just two records with equal contents.
        const RTTI* record;
    };
    const Row rows[] = {
        {0, "Object", nullptr, true, false, &ZeltaTypes::Object},
        {1, "GameObject", "EditorExtension", false, false, &ZeltaTypes::GameObject},
        {2, "Component", "EditorExtension", false, false, &ZeltaTypes::Component},
        {4, "Transform", "Component", false, false, &ZeltaTypes::Transform},
        {6, "GlobalGameManager", "GameManager", true, false, &ZeltaTypes::GlobalGameManager},
        {8, "Behaviour", "Component", true, false, &ZeltaTypes::Behaviour},
        {9, "GameManager", "Object", true, false, &ZeltaTypes::GameManager},
        {18, "EditorExtension", "Object", true, false, &ZeltaTypes::EditorExtension},
        {20, "Camera", "Behaviour", false, true, &ZeltaTypes::Camera},
        {78, "TagManager", "GlobalGameManager", false, true, &ZeltaTypes::TagManager},
        {89, "Cubemap", "Texture2D", false, false, &ZeltaTypes::Cubemap},
        {95, "Animator", "DirectorPlayer", false, false, &ZeltaTypes::Animator},
        {130, "NamedObject", "EditorExtension", true, false, &ZeltaTypes::NamedObject},
        {138, "FixedJoint", "Joint", false, true, &ZeltaTypes::FixedJoint},
        {147, "ResourceManager", "GlobalGameManager", false, false, &ZeltaTypes::ResourceManager},
        {148, "NetworkView", "Behaviour", false, false, &ZeltaTypes::NetworkView},
        {224, "RectTransform", "Transform", false, true, &ZeltaTypes::RectTransform},
        {231, "SpringJoint2D", "AnchoredJoint2D", false, true, &ZeltaTypes::SpringJoint2D},
        {320, "DirectorPlayer", "Behaviour", true, false, &ZeltaTypes::DirectorPlayer},
        {363, "OcclusionCullingData", "NamedObject", false, false, &ZeltaTypes::OcclusionCullingData},
    };
    TypeManager& manager = TypeManager::Get();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const RTTI* type = manager.ClassIDToTypeInfo(row.id);
        // This has to be a fatal check: row.record is never null, so passing it also guarantees
        // that type can be dereferenced below.
        ASSERT_EQ(type, row.record);
        EXPECT_EQ(manager.ClassNameToTypeInfo(row.name), type);
        EXPECT_STREQ(type->GetName(), row.name);
        EXPECT_STREQ(type->GetNamespace(), "");
        EXPECT_EQ(type->GetPersistentTypeID(), row.id);
        EXPECT_EQ(type->IsAbstract(), row.isAbstract);
        EXPECT_EQ(type->IsSealed(), row.isSealed);
        // Identifier 148, NetworkView, is the one row here expected to be deprecated, so the flag
        // is derived from the identifier instead of taking a column of its own.
        EXPECT_EQ(type->IsDeprecated(), row.id == 148);
        EXPECT_FALSE(type->IsStripped());
        EXPECT_NE(type->GetRuntimeTypeIndex(), RTTI::DefaultTypeIndex);
        // A root has no base record to read a name from, so null is the expected answer. For the
        // other rows the fatal check on the base comes before its name is read.
        if (row.base == nullptr)
        {
            EXPECT_EQ(type->GetBaseClass(), nullptr);
        }
        else
        {
            ASSERT_NE(type->GetBaseClass(), nullptr) << row.base;
            EXPECT_STREQ(type->GetBaseClass()->GetName(), row.base);
        }
        EXPECT_TRUE(manager.IsValidClassID(row.id));
        // The derived-from information of a class must start at the class's own runtime index,
        // which ties the lookup by persistent identifier to the runtime numbering.
        EXPECT_EQ(manager.GetDerivedFromInfo(row.id).typeIndex, type->GetRuntimeTypeIndex());
    }
    // Being abstract does not mean having no size: Object is abstract in the rows above and still
    // reports sizeof(Object).
    EXPECT_EQ(TypeOf<Object>()->GetSize(), static_cast<int32_t>(sizeof(Object)));
    // Classes with code carry their size and, when concrete, a factory; the others have neither.
    EXPECT_EQ(ZeltaTypes::Transform.GetSize(), static_cast<int32_t>(sizeof(Transform)));
    EXPECT_NE(ZeltaTypes::Transform.GetFactory(), nullptr);
    EXPECT_EQ(ZeltaTypes::GameObject.GetSize(), static_cast<int32_t>(sizeof(GameObject)));
    EXPECT_NE(ZeltaTypes::GameObject.GetFactory(), nullptr);
    // Behaviour is abstract, so it has no factory. Camera is concrete but has no code, which shows
    // as a size of 0.
    EXPECT_EQ(ZeltaTypes::Behaviour.GetFactory(), nullptr);
    EXPECT_EQ(ZeltaTypes::Camera.GetSize(), 0);
}

// Every row registered, and nothing else below the class identifiers' limit but the test classes.
TEST_F(ClassTable, EveryRowIsRegistered)
{
    const RTTI::RuntimeTypeArray& all = TypeManager::Get().GetRuntimeTypes();
    uint32_t tableClasses = 0;
    for (uint32_t i = 0; i < all.count; ++i)
    {
        const RTTI* type = all.types[i];
        // Persistent identifiers at or above the table size belong to other types, such as the
        // 100000 range tested below, and are left out of the count.
        if (type->GetPersistentTypeID() < TypeManager::kClassTableSize)
        {
            ++tableClasses;
            // Looking the name up again also catches duplicates: if two rows shared a name, the
            // lookup could return just one of them and the other would fail here.
            EXPECT_EQ(TypeManager::Get().ClassNameToTypeInfo(type->GetName()), type) << type->GetName();
        }
    }
    // The comparison is exact, so a missing row and an extra type below the limit both fail. A
    // test class must therefore take an identifier at or above kClassTableSize.
    EXPECT_EQ(tableClasses, kClassRowCount);
}

TEST_F(ClassTable, NonClassTypesAreSeparateRoots)
{
    struct Row
    {
        int32_t id;
        const char* name;
    };
    const Row rows[] = {
        {100000, "int"},
        {100001, "bool"},
        {100002, "float"},
        {100003, "MonoObject"},
        {100004, "Collision"},
        {100005, "Vector3f"},
        {100006, "RootMotionData"},
        {100007, "Collision2D"},
        {100008, "AudioMixerLiveUpdateFloat"},
        {100009, "AudioMixerLiveUpdateBool"},
        {100010, "Polygon2D"},
        {100011, "void"},
    };
    for (const Row& row : rows)
    {
        const RTTI* type = RTTI::FindTypeByPersistentTypeID(row.id);
        ASSERT_NE(type, nullptr) << row.name;
        EXPECT_STREQ(type->GetName(), row.name);
        EXPECT_EQ(type->GetSize(), 0);
        EXPECT_EQ(type->GetBaseClass(), nullptr);
        // The count includes the type itself, so a root with nothing below it reports 1, not 0.
        EXPECT_EQ(type->GetDescendantCount(), 1u);
        EXPECT_FALSE(type->IsDerivedFrom(TypeOf<Object>()));
        EXPECT_EQ(TypeManager::Get().GetDerivedFromInfo(row.id).typeIndex, type->GetRuntimeTypeIndex());
    }
    // 100012 follows directly after the last row, so this pins the end of the block: adding
    // another non-class type there needs a new row above.
    EXPECT_EQ(RTTI::FindTypeByPersistentTypeID(100012), nullptr);
}

// The constant-time test against the definition: a walk up the base chain, for every ordered pair.
TEST_F(ClassTable, IsDerivedFromMatchesTheBaseChainForEveryPair)
{
    const RTTI::RuntimeTypeArray& all = TypeManager::Get().GetRuntimeTypes();
    // At least 181 + 12 = 193 types must be present. Without this check the loops would pass on an
    // empty registry without comparing anything.
    ASSERT_GE(all.count, kClassRowCount + 12);
    for (uint32_t i = 0; i < all.count; ++i)
    {
        for (uint32_t j = 0; j < all.count; ++j)
        {
            const RTTI* type = all.types[i];
            const RTTI* base = all.types[j];
            bool walked = false;
            // The walk starts at the type itself, so a type counts as derived from itself.
            // RectTransform, for example, reaches Component in two steps through Transform.
            // Stopping once walked is true matters, because the next step up would overwrite the
            // match with false.
            for (const RTTI* at = type; at != nullptr && !walked; at = at->GetBaseClass())
                walked = at == base;
            // A fatal check ends the test at the first mismatch. With 193 types there are already
            // 37249 pairs, and one broken range could otherwise flood the log.
            ASSERT_EQ(type->IsDerivedFrom(base), walked) << type->GetName() << " / " << base->GetName();
        }
    }
}

TEST_F(ClassTable, FindAllDerivedClassesOfCollider2D)
{
    std::vector<const RTTI*> concrete;
    ZeltaTypes::Collider2D.FindAllDerivedClasses(concrete, kOnlyNonAbstract);
    // Vector comparison depends on order, so the query must return the classes in exactly this
    // sequence. Collider2D itself is absent because the abstract types are filtered out.
    const std::vector<const RTTI*> expected = {&ZeltaTypes::BoxCollider2D, &ZeltaTypes::CapsuleCollider2D,
                                               &ZeltaTypes::CircleCollider2D, &ZeltaTypes::EdgeCollider2D,
                                               &ZeltaTypes::PolygonCollider2D};
    EXPECT_EQ(concrete, expected);
    std::vector<const RTTI*> all;
    ZeltaTypes::Collider2D.FindAllDerivedClasses(all, kAllTypes);
    // The five concrete colliders plus Collider2D itself make 6, and the queried class comes
    // first.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front(), &ZeltaTypes::Collider2D);

    // The overload that takes an identifier must agree with the one above: passing true gives the
    // same five concrete classes.
    InstanceIDList ids;
    TypeManager::Get().FindAllDerivedClasses(kClassCollider2D, ids, true);
    EXPECT_EQ(ids.size(), 5u);
    InstanceIDList none;
    // An identifier that yields no classes leaves the list empty instead of failing.
    TypeManager::Get().FindAllDerivedClasses(12345, none, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(ClassTable, ClassesWithoutCodeProduceNullWithOneMessagePerClass)
{
    LogCapture log;
    EXPECT_EQ(Object::Produce(kClassTerrainData, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    // The repeated request still returns null but must not log again, which is why the count for
    // TerrainData below is 1 after two calls. Flare then gets its own message, so the suppression
    // works per class. NamedObject is refused with a different text because it is abstract.
    EXPECT_EQ(Object::Produce(kClassTerrainData, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(kClassFlare, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(kClassNamedObject, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(log.Count("class 'TerrainData' (156)"), 1u);
    EXPECT_EQ(log.Count("class 'Flare' (121)"), 1u);
    EXPECT_EQ(log.Count("abstract class 'NamedObject'"), 1u);
}

TEST_F(ClassTable, TypeLookupsThroughTheTypeFacade)
{
    EXPECT_EQ(Zelta::Type::FindTypeByName("gameobject", kCaseInsensitive), &ZeltaTypes::GameObject);
    // Without the flag the search respects case, so the lower-case spelling finds nothing.
    EXPECT_EQ(Zelta::Type::FindTypeByName("gameobject"), nullptr);
    EXPECT_EQ(Zelta::Type::FindTypeByPersistentTypeID(224), &ZeltaTypes::RectTransform);
    EXPECT_TRUE(ZeltaTypes::RectTransform.IsDerivedFrom(&ZeltaTypes::Component));
    // Two requests for the same identifier must return the same record, so stubs can be compared
    // by address.
    EXPECT_EQ(Zelta::Type::GetDeserializationStubForPersistentTypeID(5000),
              Zelta::Type::GetDeserializationStubForPersistentTypeID(5000));
}
} // namespace
