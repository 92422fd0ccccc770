/*
 * Checks the two-way table between run-time instance identifiers and pairs of file index and local
 * identifier. Each test builds its own Remapper, so the counter starts fresh and exact values such
 * as 2 and 4 can be expected. An identity gets its identifier either from the maps and a growing
 * counter or, for a file with a preallocated range, by arithmetic on the local identifier with no
 * map entry. The tests follow both routes forwards and backwards, and also check where they meet:
 * identities mapped before the range, outside it, or after it was refused.
 */
#include "Runtime/Serialize/Remapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
SerializedObjectIdentifier Id(int32_t file, int64_t local)
{
    return SerializedObjectIdentifier(file, local);
}

TEST(Remapper, GeneratedIdentifiersArePositiveEvenStableAndMappedBothWays)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetMappingCount(), 0u);
    // File index -1 stands for no object and gives identifier 0. The request uses up nothing from
    // the counter: the next identity still gets 2.
    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(-1, 5)), 0);

    const int32_t a = remapper.GetOrGenerateInstanceID(Id(0, 1));
    const int32_t b = remapper.GetOrGenerateInstanceID(Id(0, 2));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(0, 1)), a);

    SerializedObjectIdentifier out;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(b, out));
    EXPECT_EQ(out, Id(0, 2));
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(1000, out));
    // A failed lookup overwrites the output. It held file 0, local 2 from the call before and must
    // now hold file -1, local 0.
    EXPECT_EQ(out, Id(-1, 0));
}

TEST(Remapper, SetupRemappingReplacesBothSidesAndRemoveLeavesNothingBehind)
{
    Remapper remapper;
    const int32_t a = remapper.GetOrGenerateInstanceID(Id(1, 10));
    const int32_t b = remapper.GetOrGenerateInstanceID(Id(1, 20));

    // a takes over b's identity: b and a's old identity are both gone.
    remapper.SetupRemapping(a, Id(1, 20));
    EXPECT_FALSE(remapper.IsInstanceIDMappedToAnything(b));
    EXPECT_FALSE(remapper.IsSerializedObjectIdentifierMappedToAnything(Id(1, 10)));
    // Getting a back proves that the forward entry was redirected: a stale one would return b, a
    // lost one a new identifier.
    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(1, 20)), a);
    EXPECT_EQ(remapper.GetMappingCount(), 1u);

    remapper.Remove(a);
    EXPECT_FALSE(remapper.IsSerializedObjectIdentifierMappedToAnything(Id(1, 20)));
    EXPECT_EQ(remapper.GetMappingCount(), 0u);
    // Removing an identifier that was never mapped has no effect.
    remapper.Remove(12345);
    EXPECT_EQ(remapper.GetMappingCount(), 0u);

    // A mapping made from outside moves the counter past it.
    remapper.SetupRemapping(100, Id(3, 1));
    // The counter goes on in steps of 2 from the outside identifier: 100 + 2 = 102.
    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(3, 2)), 102);
}

TEST(Remapper, PreallocatedRangeIsArithmeticAndMakesNoMapEntries)
{
    Remapper remapper;
    // Takes an identifier from the counter before the range exists. It is the one map entry that
    // the count of 1 below refers to.
    remapper.GetOrGenerateInstanceID(Id(0, 1));
    int32_t first = 0, last = 0;
    ASSERT_TRUE(remapper.PreallocateIDs(10, 1, first, last));
    EXPECT_TRUE(remapper.IsPreallocatedID(first));
    EXPECT_TRUE(remapper.IsPreallocatedID(last));
    EXPECT_FALSE(remapper.IsPreallocatedID(first - 1));
    EXPECT_FALSE(remapper.IsPreallocatedID(last + 1));
    // Ten is only a lower bound. Identifiers step by 2, so local 10 sits at first + 20, which is
    // last.
    EXPECT_GE(last - first, 10);

    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(1, 10)), last);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(1, 3)), first + 6);
    SerializedObjectIdentifier out;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(last, out));
    EXPECT_EQ(out, Id(1, 10));
    EXPECT_EQ(remapper.GetMappingCount(), 1u);

    // Another file cannot use the range, so it draws from the counter, which must already stand
    // beyond last.
    EXPECT_GT(remapper.GetOrGenerateInstanceID(Id(2, 1)), last);
    remapper.ClearPreallocateIDs();
    EXPECT_FALSE(remapper.IsPreallocatedID(first));
    // Inside the range local 4 would have been first + 8. Once the range is cleared it comes from
    // the counter, which does not go back to reuse those numbers.
    EXPECT_GT(remapper.GetOrGenerateInstanceID(Id(1, 4)), last);
}

// Local identifiers outside 0..highest used to land on first + 2n anyway, colliding with
// identifiers handed out after the range.
TEST(Remapper, LocalIdentifiersOutsideThePreallocatedRangeGoThroughTheMaps)
{
    Remapper remapper;
    int32_t first = 0, last = 0;
    ASSERT_TRUE(remapper.PreallocateIDs(4, 1, first, last));
    const int32_t other = remapper.GetOrGenerateInstanceID(Id(2, 1));
    EXPECT_EQ(other, last + 2);

    // Each value catches a different slip. Local 5 is one past the highest and would land on first
    // + 10, which is other; -1 would land below first; 1 << 32 cut to 32 bits would become 0 and
    // look as if it were in range.
    const int64_t outside[] = {5, -1, std::numeric_limits<int64_t>::max(), int64_t(1) << 32};
    for (int64_t local : outside)
    {
        const int32_t id = remapper.GetOrGenerateInstanceID(Id(1, local));
        EXPECT_GT(id, other) << local;
        SerializedObjectIdentifier out;
        ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(id, out));
        EXPECT_EQ(out, Id(1, local)) << "64-bit local identifiers are kept whole";
    }
    // None of the identities above may have taken over the identifier that file 2 already held.
    SerializedObjectIdentifier out;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(other, out));
    EXPECT_EQ(out, Id(2, 1));
}

// An identity mapped before its file got a range keeps its identifier: two instance identifiers for
// one object would load it twice.
TEST(Remapper, IdentityMappedBeforePreallocationKeepsItsIdentifier)
{
    Remapper remapper;
    const int32_t early = remapper.GetOrGenerateInstanceID(Id(1, 3));
    int32_t first = 0, last = 0;
    ASSERT_TRUE(remapper.PreallocateIDs(5, 1, first, last));
    EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(1, 3)), early);
    SerializedObjectIdentifier out;
    // first + 6 is where local 3 would sit by arithmetic. The identity belongs to early, so the
    // reverse lookup must refuse this slot, or two identifiers would name one object.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(first + 6, out));
}

TEST(Remapper, PreallocationThatWouldOverflowTheIdentifierSpaceIsRefused)
{
    struct Case
    {
        int64_t highestLocal;
        bool accepted;
    };
    // Held in 64 bits so that the sums below cannot overflow. With a range that starts at 2, local
    // 1073741822 ends at 2 + 2 * 1073741822 = 2147483646, which still fits; one more gives
    // 2147483648, which does not.
    const int64_t kMax = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {-1, false},
        {0, true},
        {(kMax - 2) / 2, true},
        {(kMax - 2) / 2 + 1, false},
        {int64_t(1) << 40, false},
    };
    for (const Case& c : cases)
    {
        Remapper remapper;
        int32_t first = 0, last = 0;
        EXPECT_EQ(remapper.PreallocateIDs(c.highestLocal, 1, first, last), c.accepted) << c.highestLocal;
        if (c.accepted)
        {
            EXPECT_GT(first, 0);
            EXPECT_GE(last, first);
        }
        else
        {
            // A refusal leaves neither a range nor a moved counter, which is why the next
            // identifier is still 2.
            EXPECT_FALSE(remapper.HasPreallocatedRange());
            // The file still gets identifiers, from the maps.
            EXPECT_EQ(remapper.GetOrGenerateInstanceID(Id(1, c.highestLocal)), 2);
        }
    }
}

TEST(Remapper, FileWideQueriesTouchOnlyThatFile)
{
    EnsureObjectModelForTests();
    Remapper remapper;
    const int32_t loaded = remapper.GetOrGenerateInstanceID(Id(1, 1));
    // Mapped but without a live object: the query for loaded objects must leave it out, while
    // removing the whole file must report it.
    const int32_t notLoaded = remapper.GetOrGenerateInstanceID(Id(1, 2));
    const int32_t otherFile = remapper.GetOrGenerateInstanceID(Id(2, 1));
    remapper.GetOrGenerateInstanceID(Id(0, 7));

    // Objects of the remapper's identifiers would come from the persistent manager; a test object
    // registered under those identifiers stands in for them.
    Object* objects[2];
    const int32_t liveIDs[2] = {loaded, otherFile};
    for (int i = 0; i < 2; ++i)
    {
        objects[i] = Object::Produce(TypeOf<TestObject>(), liveIDs[i], kMemBaseObject, kObjectCreateDefault);
        ASSERT_NE(objects[i], nullptr);
    }

    Remapper::InstanceIDList live;
    remapper.GetAllLoadedObjectsForSerializedFileIndex(1, live);
    EXPECT_EQ(live, Remapper::InstanceIDList({loaded}));

    Remapper::InstanceIDList removed;
    remapper.RemoveCompleteSerializedFileIndex(1, removed);
    // The list is sorted so that the test does not depend on the order of removal. The counter
    // only grew, so loaded comes before notLoaded.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, Remapper::InstanceIDList({loaded, notLoaded}));
    EXPECT_EQ(remapper.GetMappingCount(), 2u);
    EXPECT_TRUE(remapper.IsInstanceIDMappedToAnything(otherFile));
    EXPECT_FALSE(remapper.IsInstanceIDMappedToAnything(loaded));

    // Removing the mappings does not destroy the objects, so the test does it here.
    for (Object* object : objects)
        DestroySingleObject(object);
}

TEST(Remapper, MapNodesComeFromThePool)
{
    Remapper remapper;
    EXPECT_STREQ(remapper.GetPool().GetName(), "Remapper pool");
    for (int i = 0; i < 1000; ++i)
        remapper.GetOrGenerateInstanceID(Id(1, i));
    // Each mapping takes two nodes, one for each direction: 1000 mappings make 2000.
    EXPECT_EQ(remapper.GetPool().GetAllocatedCount(), 2000u);
    EXPECT_GE(remapper.GetPool().GetBlockCount(),
              2000u * RemapperPool::kElementSize / RemapperPool::kBlockSize);
    // The inner call only looks up the existing identifier, so it adds no nodes. The 500 removals
    // free two nodes each, which leaves 1000.
    for (int i = 0; i < 1000; i += 2)
        remapper.Remove(remapper.GetOrGenerateInstanceID(Id(1, i)));
    EXPECT_EQ(remapper.GetPool().GetAllocatedCount(), 1000u);
}
} // namespace
