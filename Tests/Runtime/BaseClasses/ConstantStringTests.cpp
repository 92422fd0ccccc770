/*
 * Checks that equal texts share one interned copy which lives as long as some string holds it. The
 * tests watch two things: the addresses returned by c_str(), which are equal when the copy is
 * shared, and the process-wide count of interned texts. That count is read relative to its value
 * at the start, because other live objects may hold names too. The last test follows the same
 * sharing through object names.
 */
#include "Runtime/BaseClasses/ConstantString.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectDestruction.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
TEST(ConstantString, EqualTextsShareOneCopyUntilTheLastGoes)
{
    const size_t before = ConstantString::GetInternedCount();
    {
        ConstantString a("Cube", kMemBaseObject);
        ConstantString b("Cube", kMemBaseObject);
        ConstantString c("Sphere", kMemBaseObject);
        EXPECT_EQ(a.c_str(), b.c_str());
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a != c);
        EXPECT_EQ(ConstantString::GetInternedCount(), before + 2);

        ConstantString copy(a);
        ConstantString assigned;
        assigned = c;
        EXPECT_EQ(copy.c_str(), a.c_str());
        EXPECT_STREQ(assigned.c_str(), "Sphere");
        a.Assign("Sphere", kMemBaseObject);
        // Assigning the empty text releases "Cube" without interning anything new. Now a, c and
        // assigned hold "Sphere", and copy is the last holder of "Cube", so two texts remain.
        b.Assign("", kMemBaseObject);
        EXPECT_EQ(a.c_str(), c.c_str());
        // "Cube" is still held by the copy.
        EXPECT_EQ(ConstantString::GetInternedCount(), before + 2);
        // This drops the last hold on "Cube", leaving "Sphere" as the one text above the starting
        // count.
        copy = assigned;
        EXPECT_EQ(ConstantString::GetInternedCount(), before + 1);
    }
    EXPECT_EQ(ConstantString::GetInternedCount(), before);
}

TEST(ConstantString, EmptyNullAndOwnText)
{
    const size_t before = ConstantString::GetInternedCount();
    ConstantString empty;
    ConstantString fromNull(nullptr, kMemBaseObject);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(fromNull.empty());
    EXPECT_EQ(fromNull.size(), 0u);
    EXPECT_TRUE(empty == fromNull);
    EXPECT_EQ(ConstantString::GetInternedCount(), before);

    // Fault guarded: assigning a piece of the string's own text must copy it before releasing it.
    ConstantString name("HelloWorld", kMemBaseObject);
    // The argument points into the buffer that name itself holds, at the "World" half of the text.
    name.Assign(name.c_str() + 5, kMemBaseObject);
    EXPECT_STREQ(name.c_str(), "World");
    EXPECT_EQ(name.size(), 5u);
    name.Assign(name.c_str(), kMemBaseObject);
    EXPECT_STREQ(name.c_str(), "World");
    name = name;
    EXPECT_STREQ(name.c_str(), "World");
}

// Objects keep their names interned, and give them back when destroyed.
TEST(ConstantString, ObjectNamesAreInterned)
{
    EnsureObjectModelForTests();
    const size_t before = ConstantString::GetInternedCount();
    GameObject* first = CreateGameObject("Interned Name");
    GameObject* second = CreateGameObject("Interned Name");
    TestObject* asset = CreateObjectFromCode<TestObject>();
    asset->SetName("Interned Name");
    // GetName returns a character pointer, so this compares addresses and proves sharing, not just
    // equal text.
    EXPECT_EQ(first->GetName(), second->GetName());
    EXPECT_EQ(first->GetName(), asset->GetName());
    EXPECT_EQ(ConstantString::GetInternedCount(), before + 1);
    DestroyObjectHighLevel(first);
    DestroyObjectHighLevel(second);
    // Both game objects are gone, so the asset alone now keeps the text alive.
    EXPECT_STREQ(asset->GetName(), "Interned Name");
    DestroySingleObject(asset);
    EXPECT_EQ(ConstantString::GetInternedCount(), before);
}
} // namespace
