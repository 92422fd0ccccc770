/*
 * Checks which components a game object accepts, what an add brings along, and when a removal is
 * refused. A table feeds one parameterised test that puts the starting components in place, tries
 * a single add, and compares the result, the error text and the final class list. Separate tests
 * cover adding by class name, removing a component that another depends on, and the restriction
 * that forbids immediate destruction.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"

#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
// One row: the starting components, the class to add, and what must come of it.
struct AddCase
{
    const char* name;
    // Added in this order through AddComponent itself, so a row must list classes that can live
    // together. Most rows start with a transform, which keeps a requirement for one from adding it
    // later.
    std::vector<int32_t> existing;
    int32_t add;
    // Empty when the add succeeds.
    const char* error;
    // The classes on the game object afterwards, in list order.
    std::vector<int32_t> after;
};

class AddComponentRules : public GameObjectFixture, public testing::WithParamInterface<AddCase>
{
};

TEST_P(AddComponentRules, Table)
{
    const AddCase& c = GetParam();
    GameObject* gameObject = Make("G");
    for (int32_t id : c.existing)
        ASSERT_NE(AddComponent(*gameObject, id), nullptr) << id;
    ZeltaStr error;
    Zelta::Component* added = AddComponent(*gameObject, c.add, nullptr, &error);
    // A null result and an error text must go together: success leaves the text empty, and failure
    // has to give a reason.
    EXPECT_EQ(added == nullptr, c.error[0] != '\0');
    EXPECT_STREQ(error.c_str(), c.error);
    if (added != nullptr)
    {
        EXPECT_EQ(added->GetClassID(), c.add);
    }
    std::vector<int32_t> classes;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        classes.push_back(gameObject->GetComponentClassIDAtIndex(i));
    // Comparing the whole list also catches a half-finished add. A refused add must leave the
    // starting list as it was, without any requirement created on the way.
    EXPECT_EQ(classes, c.after);
}

// Requirements land in the list ahead of the class that asked for them: a TextMesh on a bare
// transform gives Transform, MeshRenderer, TextMesh. Conflicts count for requirements too:
// SpringJoint2D needs a Rigidbody2D, which cannot join a BoxCollider, and the error names the
// joint that was asked for. Where a requirement is abstract, as for AudioLowPassFilter, an
// existing AudioSource satisfies it; otherwise the add fails.
const AddCase kAddCases[] = {
    {"ConflictWith2DCollider",
     {kClassTransform, kClassBoxCollider2D},
     kClassRigidbody,
     "Can't add component 'Rigidbody' to G because it conflicts with the existing 'BoxCollider2D' derived "
     "component!",
     {kClassTransform, kClassBoxCollider2D}},
    {"TextMeshConflictsWithMeshFilter",
     {kClassTransform, kClassMeshFilter},
     kClassTextMesh,
     "Can't add component 'TextMesh' to G because it conflicts with the existing 'MeshFilter' derived "
     "component!",
     {kClassTransform, kClassMeshFilter}},
    {"TextMeshBringsItsRenderer",
     {kClassTransform},
     kClassTextMesh,
     "",
     {kClassTransform, kClassMeshRenderer, kClassTextMesh}},
    {"RequirementsOfRequirements",
     {},
     kClassTextMesh,
     "",
     {kClassMeshRenderer, kClassTransform, kClassTextMesh}},
    {"CanvasRequiresRectTransform",
     {kClassTransform},
     kClassCanvas,
     "",
     {kClassTransform, kClassRectTransform, kClassCanvas}},
    {"SecondCamera",
     {kClassTransform, kClassCamera},
     kClassCamera,
     "Can't add component 'Camera' to G because such a component is already added to the game object!",
     {kClassTransform, kClassCamera}},
    {"SecondBoxCollider",
     {kClassTransform, kClassBoxCollider},
     kClassBoxCollider,
     "",
     {kClassTransform, kClassBoxCollider, kClassBoxCollider}},
    {"SecondAudioSource",
     {kClassTransform, kClassAudioSource},
     kClassAudioSource,
     "",
     {kClassTransform, kClassAudioSource, kClassAudioSource}},
    {"AbstractClass",
     {kClassTransform},
     kClassCollider,
     "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived "
     "from "
     "'Collider' instead.",
     {kClassTransform}},
    {"AbstractRequirementCreatesNothing",
     {kClassTransform},
     kClassAudioLowPassFilter,
     "Cannot add component of type 'AudioBehaviour' because it is abstract. Add component of type that is "
     "derived "
     "from 'AudioBehaviour' instead.",
     {kClassTransform}},
    {"FilterWithItsSource",
     {kClassTransform, kClassAudioSource},
     kClassAudioLowPassFilter,
     "",
     {kClassTransform, kClassAudioSource, kClassAudioLowPassFilter}},
    {"NotAComponent",
     {},
     kClassMesh,
     "Can't add component because 'Mesh' is not derived from Component.",
     {}},
    {"JointBringsItsBody",
     {kClassTransform},
     kClassSpringJoint2D,
     "",
     {kClassTransform, kClassRigidbody2D, kClassSpringJoint2D}},
    {"RequiredBodyConflicts",
     {kClassTransform, kClassBoxCollider},
     kClassSpringJoint2D,
     "Can't add component 'SpringJoint2D' to G because it conflicts with the existing 'BoxCollider' derived "
     "component!",
     {kClassTransform, kClassBoxCollider}},
    {"EffectorsExcludeEachOther",
     {kClassTransform, kClassAreaEffector2D},
     kClassPointEffector2D,
     "Can't add component 'PointEffector2D' to G because it conflicts with the existing 'AreaEffector2D' "
     "derived "
     "component!",
     {kClassTransform, kClassAreaEffector2D}},
};
// Uses each row's name as the test name, so names must be unique and made of letters, digits or
// underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Cases, AddComponentRules, testing::ValuesIn(kAddCases),
                         [](const testing::TestParamInfo<AddCase>& info)
                         { return std::string(info.param.name); });

TEST_F(GameObjectFixture, AddComponentByNameAndRemovalRules)
{
    GameObject* gameObject = Make("N");
    ZeltaStr error;
    // An unknown name gets the same message as a class that is not a component.
    EXPECT_EQ(AddComponent(*gameObject, "NoSuchClass", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because 'NoSuchClass' is not derived from Component.");
    Zelta::Component* body = AddComponent(*gameObject, "Rigidbody");
    Zelta::Component* joint = AddComponent(*gameObject, "HingeJoint");
    ASSERT_NE(joint, nullptr);
    // The joint needs the body, so the body cannot go first. The joint has nothing depending on it
    // and may be removed.
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Rigidbody because HingeJoint depends on it");
    // The error argument may be null when only the answer matters.
    EXPECT_TRUE(CanRemoveComponent(*joint, nullptr));
    LogCapture log;
    EXPECT_FALSE(DestroyObjectHighLevel(body));
    EXPECT_TRUE(log.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
    // Passing true overrides the dependency that refused the call above.
    EXPECT_TRUE(DestroyObjectHighLevel(body, true));
    EXPECT_EQ(gameObject->QueryComponentByType(&ZeltaTypes::Rigidbody), nullptr);
}

TEST_F(GameObjectFixture, ImmediateDestructionRestriction)
{
    GameObject* gameObject = Make("R");
    RecordingComponent* component = Record(*gameObject);
    // The earlier setting is kept and put back before the checks, so the restriction does not
    // reach the fixture's teardown or later tests.
    const int previous = SetExecutionRestrictions(kImmediateDestructionForbidden);
    LogCapture log;
    EXPECT_FALSE(DestroyObjectHighLevel(component));
    EXPECT_FALSE(DestroyObjectHighLevel(gameObject));
    SetExecutionRestrictions(previous);
    EXPECT_TRUE(
        log.Contains("Destroying components immediately is not permitted during physics trigger/contact"));
    EXPECT_TRUE(
        log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact"));
    // The refused calls left both the game object and its component in place.
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
}
} // namespace
