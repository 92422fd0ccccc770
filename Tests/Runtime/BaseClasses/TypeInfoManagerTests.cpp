/*
 * Exercises the type registry: registering records, building the run-time indices, looking types
 * up by identifier or name, making stubs for unknown identifiers and running class callbacks.
 * Records are registered first; InitializeAllTypes then turns their base links into indices and
 * descendant counts, on which the derivation checks depend. Refused registrations are checked from
 * both sides, through the result or log and through lookups that must still show the earlier
 * state.
 */
#include "Runtime/BaseClasses/TypeInfoManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
// A private registry over its own records and run-time type array, so that these tests never touch
// the global one.
class PrivateRegistry : public testing::Test
{
protected:
    // Gives back the record even if the registry refuses it, so a test of refusals calls
    // RegisterType itself to see the result. A null base makes the type a root.
    RTTI* Add(int32_t id, const char* name, RTTI* base = nullptr, bool isAbstract = false)
    {
        RTTI* record = &m_Records.emplace_back();
        TypeRegistrationDesc desc;
        desc.type = record;
        desc.init.base = base;
        desc.init.className = name;
        desc.init.persistentTypeID = id;
        desc.init.size = 8;
        desc.init.isAbstract = isAbstract;
        m_Manager.RegisterType(desc);
        return record;
    }

    // The registry and the tests hold pointers to these records. Appending to a deque leaves
    // existing elements where they are, whereas a growing vector would move them.
    std::deque<RTTI> m_Records;
    RTTI::RuntimeTypeArray m_Runtime;
    // Declared after the array it is built on, so it is constructed later and destroyed earlier.
    TypeManager m_Manager{m_Runtime};
};

TEST_F(PrivateRegistry, IndicesArePreOrderWithChildrenSortedByName)
{
    RTTI* object = Add(0, "Object", nullptr, true);
    // C is registered before B: the order of the children comes from the names only.
    RTTI* a = Add(10, "A", object);
    RTTI* c = Add(12, "C", a);
    RTTI* b = Add(11, "B", a);
    RTTI* root = Add(50, "SeparateRoot");
    ASSERT_TRUE(m_Manager.InitializeAllTypes());

    struct Expected
    {
        RTTI* type;
        uint32_t index;
        uint32_t count;
    };
    // The count includes the type itself, and a subtree fills one unbroken range: A has index 1
    // and count 3, so it covers 1 to 3 with B at 2 and C at 3. SeparateRoot comes after the whole
    // Object tree, at 4.
    for (const Expected& e : {Expected{object, 0, 4}, {a, 1, 3}, {b, 2, 1}, {c, 3, 1}, {root, 4, 1}})
    {
        EXPECT_EQ(e.type->GetRuntimeTypeIndex(), e.index) << e.type->GetName();
        EXPECT_EQ(e.type->GetDescendantCount(), e.count) << e.type->GetName();
        EXPECT_EQ(m_Runtime.types[e.index], e.type);
    }
    EXPECT_EQ(m_Runtime.count, 5u);
    // The lookup goes by the registered identifier 11 and returns the run-time index 2; the two
    // numberings are unrelated.
    EXPECT_EQ(m_Manager.GetDerivedFromInfo(11).typeIndex, 2u);

    struct Derivation
    {
        RTTI* type;
        RTTI* base;
        bool derived;
    };
    // Covers a type against itself, its parent and its grandparent, then the cases that must fail:
    // a base against its child, siblings, and two separate trees in both directions.
    for (const Derivation& d : {Derivation{b, b, true},
                                {b, a, true},
                                {b, object, true},
                                {a, b, false},
                                {b, c, false},
                                {root, object, false},
                                {object, root, false}})
        EXPECT_EQ(d.type->IsDerivedFrom(d.base), d.derived)
            << d.type->GetName() << " / " << d.base->GetName();

    std::vector<RTTI*> concrete;
    m_Manager.FindAllDerivedClasses(a, concrete, false);
    // The starting class is part of its own result, and the order follows the run-time indices.
    EXPECT_EQ(concrete, (std::vector<RTTI*>{a, b, c}));
}

TEST_F(PrivateRegistry, StrippedTypeIsFoundByIdentifierOnlyAndDerivesFromNothing)
{
    RTTI* object = Add(0, "Object", nullptr, true);
    RTTI stripped;
    // Registered before the index build, to show that the build succeeds with a stripped type
    // present and leaves it out of the hierarchy.
    ASSERT_TRUE(m_Manager.RegisterStrippedTypeInfo(77, &stripped, "Gone", ""));
    ASSERT_TRUE(m_Manager.InitializeAllTypes());

    EXPECT_EQ(stripped.base, nullptr);
    EXPECT_EQ(stripped.factory, nullptr);
    EXPECT_EQ(stripped.size, -1);
    EXPECT_TRUE(stripped.isStripped);
    EXPECT_FALSE(stripped.isAbstract || stripped.isSealed || stripped.isEditorOnly);
    EXPECT_EQ(m_Manager.ClassIDToTypeInfo(77), &stripped);
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo("Gone"), nullptr);
    // The scan that ignores case must skip stripped types just as the exact lookup does.
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo("gone", true), nullptr);
    // An ordinary type derives from itself, as B does in the index test; a stripped one does not
    // even do that.
    EXPECT_FALSE(stripped.IsDerivedFrom(&stripped));
    EXPECT_FALSE(stripped.IsDerivedFrom(object));
    EXPECT_FALSE(object->IsDerivedFrom(&stripped));
}

TEST_F(PrivateRegistry, NameLookupsAreExactOrCaseInsensitiveScan)
{
    RTTI* object = Add(0, "Object", nullptr, true);
    RTTI* mesh = Add(43, "Mesh", object);
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo("Mesh"), mesh);
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo("mesh"), nullptr);
    // Ignoring case has to be asked for; the same kind of mismatch without the flag found nothing
    // one check earlier.
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo("mESH", true), mesh);
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo(nullptr), nullptr);
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo(""), nullptr);
}

TEST_F(PrivateRegistry, IsValidClassIDNeedsARegisteredIdentifier)
{
    Add(1, "One");
    EXPECT_TRUE(m_Manager.IsValidClassID(1));
    // Takes in both neighbours of the one registered identifier and both ends of the integer
    // range, where a missing bounds check would read far outside a table.
    for (int32_t id : {-1, 0, 2, INT_MAX, INT_MIN})
        EXPECT_FALSE(m_Manager.IsValidClassID(id)) << id;
    Add(21, "TwentyOne");
    EXPECT_TRUE(m_Manager.IsValidClassID(21));
    // Between registered identifiers nothing is valid: the identifier indexes tables.
    EXPECT_FALSE(m_Manager.IsValidClassID(2));
    RTTI nonClass;
    m_Manager.RegisterNonClassType(100011, &nonClass, "void", "");
    EXPECT_FALSE(m_Manager.IsValidClassID(100000));
    // Identifiers below the registered 100011 but not registered themselves must report the
    // default index, not whatever a neighbouring entry holds.
    EXPECT_EQ(m_Manager.GetDerivedFromInfo(100000).typeIndex, RTTI::DefaultTypeIndex);
    EXPECT_EQ(m_Manager.GetDerivedFromInfo(99999).typeIndex, RTTI::DefaultTypeIndex);
}

// Fault: a conflicting registration used to overwrite the first one after reporting it.
TEST_F(PrivateRegistry, ConflictingIdentifierIsReportedAndTheFirstRegistrationKept)
{
    RTTI* transform = Add(4, "Transform");
    RTTI other;
    TypeRegistrationDesc desc;
    desc.type = &other;
    desc.init.className = "Impostor";
    desc.init.persistentTypeID = 4;
    LogCapture log;
    EXPECT_FALSE(m_Manager.RegisterType(desc));
    // The message names the newcomer first and the holder of the identifier second.
    EXPECT_TRUE(log.Contains("ClassID 4 (Impostor) conflicts with that of another class (Transform). Please "
                             "resolve the conflict."));
    EXPECT_TRUE(log.Contains("Runtime/BaseClasses/TypeInfoManager"));
    EXPECT_EQ(m_Manager.ClassIDToTypeInfo(4), transform);
    EXPECT_EQ(m_Manager.ClassNameToTypeInfo("Impostor"), nullptr);
    // The refusal comes before the record is filled in, so it still has its initial identifier of
    // -1.
    EXPECT_EQ(other.persistentTypeID, -1);
}

TEST_F(PrivateRegistry, ReservedIdentifiersAndDuplicateNamesAreRefused)
{
    // Reserving ties up an identifier and a name without a record. That is why 30 clashes with
    // OldManager and yet looks up as null.
    ASSERT_TRUE(m_Manager.RegisterReservedPersistentTypeID(30, "OldManager"));
    RTTI record;
    LogCapture log;
    EXPECT_FALSE(m_Manager.RegisterNonClassType(30, &record, "NewManager", ""));
    Add(31, "Twin");
    RTTI twin;
    // Identifier 32 is free, so the name alone causes the refusal. The later lookup of 32 shows
    // that nothing was registered halfway.
    EXPECT_FALSE(m_Manager.RegisterNonClassType(32, &twin, "Twin", ""));
    EXPECT_TRUE(log.Contains("ClassID 30 (NewManager) conflicts with that of another class (OldManager)."));
    EXPECT_EQ(m_Manager.ClassIDToTypeInfo(30), nullptr);
    EXPECT_EQ(m_Manager.ClassIDToTypeInfo(32), nullptr);
}

// Fault: negative identifiers, among them the maps' empty and deleted keys, reached the hash maps.
TEST_F(PrivateRegistry, NegativeIdentifiersNeverReachTheMaps)
{
    Add(0, "Object");
    // One record serves all the attempts, since each of them must be refused.
    RTTI record;
    LogCapture log;
    for (int32_t id : {-1, -2, -7, INT_MIN})
    {
        EXPECT_EQ(m_Manager.ClassIDToTypeInfo(id), nullptr) << id;
        // An unknown identifier normally gets a stub made for it, but a negative one must give
        // null.
        EXPECT_EQ(m_Manager.GetDeserializationStubForPersistentTypeID(id), nullptr) << id;
        EXPECT_FALSE(m_Manager.RegisterNonClassType(id, &record, "Negative", "")) << id;
        EXPECT_FALSE(m_Manager.RegisterReservedPersistentTypeID(id, "Negative")) << id;
    }
}

TEST_F(PrivateRegistry, DeserializationStubIsCreatedOnceAndRegisteredTypesComeBackAsThemselves)
{
    RTTI* object = Add(0, "Object");
    RTTI* stub = m_Manager.GetDeserializationStubForPersistentTypeID(999);
    ASSERT_NE(stub, nullptr);
    EXPECT_STREQ(stub->GetName(), "[UNREGISTERED]");
    EXPECT_EQ(stub->GetPersistentTypeID(), 999);
    EXPECT_EQ(stub->GetSize(), -1);
    EXPECT_EQ(stub->GetRuntimeTypeIndex(), RTTI::DefaultTypeIndex);
    // A repeated request returns the same record, so pointers to a stub can be compared like those
    // to a registered type.
    EXPECT_EQ(m_Manager.GetDeserializationStubForPersistentTypeID(999), stub);
    // A registered identifier returns its own record and no stub is made.
    EXPECT_EQ(m_Manager.GetDeserializationStubForPersistentTypeID(0), object);
}

// Fault: more types than run-time slots would have written past the run-time type array.
TEST_F(PrivateRegistry, MoreTypesThanRuntimeSlotsAreRefused)
{
    // The registry is handed bare character pointers. A deque does not move its strings when it
    // grows, so those pointers stay valid, even for short names stored inside the string object.
    std::deque<std::string> names;
    RTTI* object = Add(0, "Object");
    // Object already takes one slot, so adding the full maximum on top makes exactly one type too
    // many.
    for (uint32_t i = 1; i <= RTTI::kMaxRuntimeTypeCount; ++i)
        Add(static_cast<int32_t>(1000 + i), names.emplace_back("T" + std::to_string(i)).c_str(), object);
    LogCapture log;
    EXPECT_FALSE(m_Manager.InitializeAllTypes());
    EXPECT_TRUE(log.Contains("run-time type slots"));
    // The refusal must come before any index is handed out: the first type still has the default
    // index and the run-time array is empty.
    EXPECT_EQ(object->GetRuntimeTypeIndex(), RTTI::DefaultTypeIndex);
    EXPECT_EQ(m_Runtime.count, 0u);
}

std::vector<int> gCallbackOrder;
// The callbacks take no arguments, so the number to record is built into each instance. Negative
// numbers stand for clean-up.
template <int N>
void RecordCallback()
{
    gCallbackOrder.push_back(N);
}

TEST_F(PrivateRegistry, ClassCallbacksRunInAscendingIdentifierOrder)
{
    // The list is global and would keep entries from an earlier run of this test in the same
    // process.
    gCallbackOrder.clear();
    // 20 is registered before 3, so running in registration order would give a different result
    // from running by identifier.
    for (auto [id, init, cleanup] : {std::tuple{20, &RecordCallback<20>, &RecordCallback<-20>},
                                     std::tuple{3, &RecordCallback<3>, &RecordCallback<-3>}})
    {
        TypeRegistrationDesc desc;
        desc.type = &m_Records.emplace_back();
        desc.init.className = id == 20 ? "Twenty" : "Three";
        desc.init.persistentTypeID = id;
        desc.initCallback = init;
        desc.cleanupCallback = cleanup;
        m_Manager.RegisterType(desc);
    }
    m_Manager.CallInitializeTypes();
    // No post-initialise callback was set, so this step must pass over both types and record
    // nothing.
    m_Manager.CallPostInitializeTypes();
    m_Manager.CleanupAllTypes();
    // Clean-up also runs in ascending order, -3 before -20, and not in reverse of initialisation.
    EXPECT_EQ(gCallbackOrder, (std::vector<int>{3, 20, -3, -20}));
}
} // namespace
