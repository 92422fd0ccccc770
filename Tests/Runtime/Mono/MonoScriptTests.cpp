/*
 * Tests the script asset that ties a class name, namespace and assembly name to a managed class.
 * The names are stored first, and waking the script resolves them to the class and its cache, so
 * the class-dependent getters are checked after AwakeFromLoad. Registration puts the script in the
 * shared manager's list, where it can be found by name or by class. The text ids of classes and
 * the serialized bytes are checked against exact forms, as both are read back by name.
 */
#include "Runtime/Mono/MonoScript.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST(MonoScript, ScriptClassIds)
{
    struct Case
    {
        const char* id;
        bool ok;
        const char* assembly;
        const char* nameSpace;
        const char* className;
    };
    // Two parts mean assembly and class with an empty namespace; three parts put the namespace in
    // the middle, where it may be empty. The first and last parts must not be empty, and a fourth
    // part is refused. ".dll" is added to the assembly name when it is lacking, and not doubled
    // when it is there.
    const Case cases[] = {
        {"Assembly-CSharp:Game.Logic:NamespacedScript", true, "Assembly-CSharp.dll", "Game.Logic",
         "NamespacedScript"},
        {"Assembly-CSharp:OwnUpdate", true, "Assembly-CSharp.dll", "", "OwnUpdate"},
        {"Assembly-CSharp.dll::Outer/Inner", true, "Assembly-CSharp.dll", "", "Outer/Inner"},
        {"NoSeparator", false, "", "", ""},
        {"a:b:c:d", false, "", "", ""},
        {":b:c", false, "", "", ""},
        {"a:b:", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ZeltaStr assembly, nameSpace, className;
        // On a refused id only the result is checked; the three output texts are not compared.
        ASSERT_EQ(SplitScriptClassId(c.id, assembly, nameSpace, className), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(assembly, c.assembly);
        EXPECT_EQ(nameSpace, c.nameSpace);
        EXPECT_EQ(className, c.className);
    }
    EXPECT_EQ(BuildScriptClassId("A.dll", "N", "C"), "A.dll:N:C");
}

TEST(MonoScript, ClassIdsResolveThroughTheLoadedAssemblies)
{
    EnsureMonoForTests();
    MonoClass* inner = FixtureClass("Outer/Inner");
    // Needed before the comparisons below: with a null class here, a failed lookup would also
    // return null and the two would compare equal.
    ASSERT_NE(inner, nullptr);
    // Ids are written in one full form, with ".dll" and both colons even for an empty namespace,
    // while the shorter spelling is accepted when read.
    EXPECT_EQ(GetScriptClassIdForClass(inner), "Assembly-CSharp.dll::Outer/Inner");
    EXPECT_EQ(GetClassFromScriptClassId("Assembly-CSharp::Outer/Inner"), inner);
    EXPECT_EQ(GetScriptClassIdForClass(FixtureClass("NamespacedScript", "Game.Logic")),
              "Assembly-CSharp.dll:Game.Logic:NamespacedScript");
    EXPECT_EQ(GetClassFromScriptClassId("Assembly-CSharp:Game.Logic:NamespacedScript"),
              FixtureClass("NamespacedScript", "Game.Logic"));
    // This placeholder has no colon, so it can't be split into a class id and mistaken for a real
    // class.
    EXPECT_EQ(GetScriptClassIdForClass(nullptr), "ClassNotFound");
    EXPECT_EQ(GetClassFromScriptClassId("Assembly-CSharp:Missing"), nullptr);
}

TEST(MonoScript, WakesWithTheCacheOfItsClassAndRegistersOnce)
{
    MonoManager& manager = EnsureMonoForTests();
    MonoScript* script = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    script->InitializeAndRegisterScript("NamespacedScript", "NamespacedScript", "Game.Logic",
                                        kFixtureAssembly, false);
    // The repeated call is deliberate: the list must still hold the script once, which the loop
    // below counts by instance ID.
    script->InitializeAndRegisterScript("NamespacedScript", "NamespacedScript", "Game.Logic",
                                        kFixtureAssembly, false);
    size_t entries = 0;
    for (const PPtr<MonoScript>& entry : manager.GetAllRuntimeScripts())
        entries += entry.GetInstanceID() == script->GetInstanceID() ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeScriptMissing) << "not woken yet";

    // Here the stored names are resolved. Before this call the kind was still "missing", although
    // the class exists in the loaded assembly.
    script->AwakeFromLoad(kAwakeDefault);
    EXPECT_EQ(script->GetClass(), FixtureClass("NamespacedScript", "Game.Logic"));
    EXPECT_EQ(script->GetScriptType(), kScriptTypeVudoRuvovirozDerived);
    EXPECT_EQ(script->GetScriptFullClassName(), "Game.Logic.NamespacedScript");
    EXPECT_FALSE(script->GetScriptCache()->GetMethod(kAwakeSlot).IsNull());
    // The search by text takes the class name without its namespace.
    EXPECT_EQ(manager.FindRuntimeScript("NamespacedScript"), script);
    EXPECT_EQ(manager.FindRuntimeScript(FixtureClass("NamespacedScript", "Game.Logic")), script);

    // The serialized files' size-mismatch message names the script by this hook.
    ZeltaStr name;
    EXPECT_TRUE(GetScriptClassNameForSerializedFile(*script, name));
    EXPECT_EQ(name, "Game.Logic.NamespacedScript");
    // The hook answers false for an object that is not a script, so callers have to check the
    // result before using the name.
    EXPECT_FALSE(GetScriptClassNameForSerializedFile(manager, name));

    // Taken before the object is destroyed, since the pointer may not be used afterwards. The list
    // entries are compared by this ID.
    const int32_t id = script->GetInstanceID();
    DestroySingleObject(script);
    manager.CollectGarbage();
    for (const PPtr<MonoScript>& entry : manager.GetAllRuntimeScripts())
        EXPECT_NE(entry.GetInstanceID(), id);
}

TEST(MonoScript, ScriptForAClassFoundAtRunTime)
{
    EnsureMonoForTests();
    // No separate wake is needed on this path: the script comes back with its class resolved and
    // its names filled in from the class, nested name included.
    MonoScript* script = MonoScript::CreateMonoScriptFromScriptingType(FixtureClass("Outer/Inner"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(script->GetAssemblyName(), kFixtureAssembly);
    EXPECT_EQ(script->GetClass(), FixtureClass("Outer/Inner"));
    // A null class gives no script at all rather than one marked as missing.
    EXPECT_EQ(MonoScript::CreateMonoScriptFromScriptingType(nullptr), nullptr);
    DestroySingleObject(script);
}

TEST(MonoScript, SerializedFormRoundTrips)
{
    EnsureMonoForTests();
    MonoScript* script = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    // One-letter names keep the bytes readable. The arguments are object name, class name,
    // namespace, assembly and editor flag. The script is not woken, so the assembly need not
    // exist.
    script->InitializeAndRegisterScript("S", "C", "N", "A.dll", true);
    // A negative order shows the signed little-endian form: -3 is 0xFFFFFFFD, stored as FD FF FF
    // FF.
    script->SetExecutionOrder(-3);
    const Bytes bytes = WriteValue<false>(*script);
    // m_Name "S", then the execution order, the 16-byte hash and the three names, then the flag.
    const Bytes expected = {
        1,    0,    0,    0,    'S', 0,   0,   0,                             // m_Name
        0xFD, 0xFF, 0xFF, 0xFF,                                               // m_ExecutionOrder
        0,    0,    0,    0,    0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, // m_PropertiesHash
        1,    0,    0,    0,    'C', 0,   0,   0,                             // m_ClassName
        1,    0,    0,    0,    'N', 0,   0,   0,                             // m_Namespace
        5,    0,    0,    0,    'A', '.', 'd', 'l', 'l', 0, 0, 0,             // m_AssemblyName
        1,    0,    0,    0,                                                  // m_IsEditorScript, aligned
    };
    // Each name is its length, its characters and zeros up to a multiple of four: "A.dll" takes 4
    // + 5 + 3 = 12 bytes. The whole is 8 + 4 + 16 + 8 + 8 + 12 + 4 = 60 bytes.
    EXPECT_EQ(bytes, expected);
    MonoScript* read = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    ReadValue<false>(bytes, *read);
    // The full name is joined from the two stored names, so it is available without a class behind
    // it.
    EXPECT_EQ(read->GetScriptFullClassName(), "N.C");
    EXPECT_EQ(read->GetAssemblyName(), "A.dll");
    EXPECT_EQ(read->GetExecutionOrder(), -3);
    EXPECT_TRUE(read->IsEditorScript());
    DestroySingleObject(script);
    DestroySingleObject(read);
}
} // namespace
