#include "Runtime/BaseClasses/ClassIDs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
struct ClassRow
{
    int32_t id;
    const char* name;
    const char* base;
    int flags;
    const RTTI* record;
};

const std::vector<ClassRow>& ClassRows()
{
    static const std::vector<ClassRow> rows = {
#define ZELTA_CLASS(identifier, name, base, flags) {identifier, #name, #base, flags, &ZeltaTypes::name},
#include "Runtime/BaseClasses/ClassTable.h"
#undef ZELTA_CLASS
    };
    return rows;
}

class ClassTable : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
};

TEST_F(ClassTable, EveryRowIsRegisteredAsWritten)
{
    TypeManager& manager = TypeManager::Get();
    for (const ClassRow& row : ClassRows())
    {
        SCOPED_TRACE(row.name);
        const RTTI* type = manager.ClassIDToTypeInfo(row.id);
        ASSERT_EQ(type, row.record);
        EXPECT_EQ(manager.ClassNameToTypeInfo(row.name), type);
        EXPECT_STREQ(type->GetName(), row.name);
        EXPECT_STREQ(type->GetNamespace(), "");
        EXPECT_EQ(type->GetPersistentTypeID(), row.id);
        EXPECT_EQ(type->IsAbstract(), (row.flags & kTypeIsAbstract) != 0);
        EXPECT_EQ(type->IsSealed(), (row.flags & kTypeIsSealed) != 0);
        EXPECT_EQ(type->IsDeprecated(), row.id == kClassNetworkView);
        EXPECT_FALSE(type->IsStripped());
        EXPECT_NE(type->GetRuntimeTypeIndex(), RTTI::DefaultTypeIndex);
        if (std::strcmp(row.base, "None") == 0)
        {
            EXPECT_EQ(type->GetBaseClass(), nullptr);
        }
        else
        {
            ASSERT_NE(type->GetBaseClass(), nullptr) << row.base;
        }
        if (type->GetBaseClass() != nullptr)
        {
            EXPECT_STREQ(type->GetBaseClass()->GetName(), row.base);
        }
        EXPECT_TRUE(manager.IsValidClassID(row.id));
        EXPECT_EQ(manager.GetDerivedFromInfo(row.id).typeIndex, type->GetRuntimeTypeIndex());
    }
    EXPECT_EQ(TypeOf<Object>()->GetSize(), static_cast<int32_t>(sizeof(Object)));
}

TEST_F(ClassTable, NonClassTypesAreSeparateRoots)
{
    struct Row
    {
        int32_t id;
        const char* name;
    };
    const Row rows[] = {
#define ZELTA_NON_CLASS_TYPE(identifier, symbol, name) {identifier, name},
#include "Runtime/BaseClasses/NonClassTypeTable.h"
#undef ZELTA_NON_CLASS_TYPE
    };
    ASSERT_EQ(std::size(rows), 12u);
    for (const Row& row : rows)
    {
        const RTTI* type = RTTI::FindTypeByPersistentTypeID(row.id);
        ASSERT_NE(type, nullptr) << row.name;
        EXPECT_STREQ(type->GetName(), row.name);
        EXPECT_EQ(type->GetSize(), 0);
        EXPECT_EQ(type->GetBaseClass(), nullptr);
        EXPECT_EQ(type->GetDescendantCount(), 1u);
        EXPECT_FALSE(type->IsDerivedFrom(TypeOf<Object>()));
        EXPECT_EQ(TypeManager::Get().GetDerivedFromInfo(row.id).typeIndex, type->GetRuntimeTypeIndex());
    }
}

// The constant-time test against the definition: a walk up the base chain, for every ordered pair.
TEST_F(ClassTable, IsDerivedFromMatchesTheBaseChainForEveryPair)
{
    const RTTI::RuntimeTypeArray& all = TypeManager::Get().GetRuntimeTypes();
    ASSERT_GE(all.count, ClassRows().size() + 12);
    for (uint32_t i = 0; i < all.count; ++i)
    {
        for (uint32_t j = 0; j < all.count; ++j)
        {
            const RTTI* type = all.types[i];
            const RTTI* base = all.types[j];
            bool walked = false;
            for (const RTTI* at = type; at != nullptr && !walked; at = at->GetBaseClass())
                walked = at == base;
            ASSERT_EQ(type->IsDerivedFrom(base), walked) << type->GetName() << " / " << base->GetName();
        }
    }
}

TEST_F(ClassTable, FindAllDerivedClassesOfCollider2D)
{
    std::vector<const RTTI*> concrete;
    ZeltaTypes::Collider2D.FindAllDerivedClasses(concrete, kOnlyNonAbstract);
    const std::vector<const RTTI*> expected = {&ZeltaTypes::BoxCollider2D, &ZeltaTypes::CapsuleCollider2D,
                                               &ZeltaTypes::CircleCollider2D, &ZeltaTypes::EdgeCollider2D,
                                               &ZeltaTypes::PolygonCollider2D};
    EXPECT_EQ(concrete, expected);
    std::vector<const RTTI*> all;
    ZeltaTypes::Collider2D.FindAllDerivedClasses(all, kAllTypes);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front(), &ZeltaTypes::Collider2D);

    InstanceIDList ids;
    TypeManager::Get().FindAllDerivedClasses(kClassCollider2D, ids, true);
    EXPECT_EQ(ids.size(), 5u);
    InstanceIDList none;
    TypeManager::Get().FindAllDerivedClasses(12345, none, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(ClassTable, ClassesWithoutCodeProduceNullWithOneMessagePerClass)
{
    LogCapture log;
    EXPECT_EQ(Object::Produce(kClassTimeManager, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(kClassTimeManager, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(kClassMaterial, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(kClassNamedObject, 0, kMemBaseObject, kObjectCreateDefault), nullptr);
    EXPECT_EQ(log.Count("class 'TimeManager' (5)"), 1u);
    EXPECT_EQ(log.Count("class 'Material' (21)"), 1u);
    EXPECT_EQ(log.Count("abstract class 'NamedObject'"), 1u);
}

TEST_F(ClassTable, TypeLookupsThroughTheTypeFacade)
{
    EXPECT_EQ(Zelta::Type::FindTypeByName("gameobject", kCaseInsensitive), &ZeltaTypes::GameObject);
    EXPECT_EQ(Zelta::Type::FindTypeByName("gameobject"), nullptr);
    EXPECT_EQ(Zelta::Type::FindTypeByPersistentTypeID(224), &ZeltaTypes::RectTransform);
    EXPECT_TRUE(ZeltaTypes::RectTransform.IsDerivedFrom(&ZeltaTypes::Component));
    EXPECT_EQ(Zelta::Type::GetDeserializationStubForPersistentTypeID(5000),
              Zelta::Type::GetDeserializationStubForPersistentTypeID(5000));
}
} // namespace
