/*
 * Exercises the manager of script assemblies: its slots, class lookups, masks, loading, serialized
 * form and the mapping between native types and managed classes. Slot 0 holds the core assembly,
 * slot 1 is kept for the editor and stays empty, and game assemblies start at slot 2. Read-only
 * checks use the shared manager that EnsureMonoForTests returns with its assemblies loaded. Tests
 * that change the name list or load something produce a manager of their own and destroy it, so
 * the shared one keeps its state.
 */
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>

#include "Tests/Runtime/Mono/MonoTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST(MonoManager, AssemblySlotsAndPaths)
{
    MonoManager& manager = EnsureMonoForTests();
    ASSERT_NE(manager.GetAssembly(0), nullptr);
    EXPECT_EQ(manager.GetAssembly(1), nullptr) << "the editor slot is never loaded";
    ASSERT_NE(manager.GetAssembly(2), nullptr);
    EXPECT_EQ(manager.GetAssemblyPath(0), ZeltaStr(kTestManagedDir) + "/ZeltaEngine.dll");
    // Game assemblies are looked for in the User subfolder, while the core assembly lies directly
    // in the managed folder.
    EXPECT_EQ(manager.GetAssemblyPath(2), ZeltaStr(kTestManagedDir) + "/User/Assembly-CSharp.dll");
    EXPECT_EQ(manager.GetAssemblyPath(3), "");
    EXPECT_EQ(manager.GetAssemblyName(1), "") << "empty unless loaded";
    EXPECT_EQ(manager.GetAssemblyName(2), kFixtureAssembly);
    EXPECT_EQ(manager.GetAssemblyIndexFromAssemblyName(kFixtureAssembly), 2);
    EXPECT_EQ(manager.GetAssemblyIndexFromAssemblyName("assembly-csharp.dll"), -1) << "exact compare";
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(manager.GetAssembly(2)), 2);
    // Slot 1 holds a null image, so a bare pointer compare would answer 1 here. Null has to be
    // turned away before the slots are searched.
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(nullptr), -1);
}

TEST(MonoManager, ClassLookups)
{
    MonoManager& manager = EnsureMonoForTests();
    EXPECT_NE(manager.GetMonoClass("String", "System"), nullptr) << "corlib first";
    EXPECT_NE(manager.GetMonoClass("OwnUpdate", ""), nullptr);
    EXPECT_NE(manager.GetMonoClassWithAssemblyName("Object", "System", "mscorlib.dll"), nullptr);
    EXPECT_NE(manager.GetMonoClassWithAssemblyName("Object", "ZeltaEngine", "ZeltaEngine.dll"), nullptr);
    EXPECT_NE(manager.GetMonoClassWithAssemblyName("NamespacedScript", "Game.Logic", kFixtureAssembly),
              nullptr);
    // A nested class is named by its outer class, a slash and its own name.
    EXPECT_NE(manager.GetMonoClassWithAssemblyName("Outer/Inner", "", kFixtureAssembly), nullptr);
    // Not in the list: found among the assemblies the runtime has loaded.
    EXPECT_EQ(manager.GetMonoClassWithAssemblyName("Object", "ZeltaEngine", "ZeltaEngine"),
              GetCoreScriptingClasses().object);
    // An unknown class and an unknown assembly both give null, so a caller can't tell the two
    // apart from the result.
    EXPECT_EQ(manager.GetMonoClassWithAssemblyName("Nope", "", kFixtureAssembly), nullptr);
    EXPECT_EQ(manager.GetMonoClassWithAssemblyName("OwnUpdate", "", "Missing.dll"), nullptr);
    EXPECT_EQ(manager.GetMonoClassesCaseInsensitive("ownupdate").size(), 1u);

    LogCapture log;
    // The last argument says whether the class is optional: true keeps a failed lookup silent,
    // false logs it. OwnUpdate lives in slot 2, so this lookup misses it although GetMonoClass
    // finds it.
    EXPECT_EQ(manager.GetBuiltinMonoClass("OwnUpdate", "", true), nullptr) << "slot 0 only";
    EXPECT_TRUE(log.Text().empty());
    LogCapture required;
    EXPECT_EQ(manager.GetBuiltinMonoClass("Missing", "ZeltaEngine", false), nullptr);
    EXPECT_TRUE(required.Contains(
        "Mono Class Missing couldn't be found! This might lead to random crashes later on!"));
}

TEST(MonoManager, MasksFollowTheListedFiles)
{
    MonoManager& manager = EnsureMonoForTests();
    // The argument decides whether the core assembly's bit is set. The editor's bit stays clear
    // either way.
    EXPECT_EQ(manager.GetSystemAssemblyMask(true), (MonoManager::AssemblyMask{true, false}));
    EXPECT_EQ(manager.GetSystemAssemblyMask(false), (MonoManager::AssemblyMask{false, false}));

    MonoManager* other = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
    other->SetAssemblyNames(
        {"ZeltaEngine.dll", "ZeltaEngine-Editor.dll", kFixtureAssembly, "NotThere.dll", "Garbage.dll"});
    // Bit 0 always, bit 1 never, the others when the file exists; a missing file is no error.
    LogCapture log;
    // Only the presence of the file counts, not its content: Garbage.dll gets its bit here,
    // although loading it fails in LoadingRefusesBadAssemblies.
    EXPECT_EQ(other->GetAvailableDllAssemblyMask(),
              (MonoManager::AssemblyMask{true, false, true, false, true}));
    EXPECT_TRUE(log.Text().empty());
    DestroySingleObject(other);
}

// Each case loads one listed game assembly into a manager of its own.
TEST(MonoManager, LoadingRefusesBadAssemblies)
{
    EnsureMonoForTests();
    struct Case
    {
        const char* name;
        bool failed;
        const char* expected;
    };
    // The refused names must fail because of their form, not because a file is absent: from the
    // User folder, "../ZeltaEngine.dll" would lead to the core assembly that the other tests load.
    // The backslash is refused too, though it is an ordinary file name character on some
    // platforms.
    const Case cases[] = {
        {kFixtureAssembly, false, "Loading "},
        {"Garbage.dll", true, "Loading script assembly \""},
        {"../ZeltaEngine.dll", true, "is not a plain file name"},
        {"/etc/passwd", true, "is not a plain file name"},
        {"sub\\Evil.dll", true, "is not a plain file name"},
        {"Missing.dll", true, "Failed loading assembly"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoManager* other = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
        // The name under test sits at index 2 because the first two slots are reserved. The mask
        // below sets just that bit.
        other->SetAssemblyNames({"ZeltaEngine.dll", "ZeltaEngine-Editor.dll", c.name});
        LogCapture log;
        // The result is true when loading failed, the reverse of the usual sense.
        EXPECT_EQ(other->LoadAssemblies({false, false, true}), c.failed);
        EXPECT_TRUE(log.Contains(c.expected)) << log.Text();
        EXPECT_EQ(other->GetAssembly(2) == nullptr, c.failed);
        EXPECT_EQ(other->GetAssembly(0), nullptr) << "a clear bit leaves the slot empty";
        DestroySingleObject(other);
    }
}

TEST(MonoManager, SafeAssemblyNames)
{
    EXPECT_TRUE(IsSafeAssemblyName("Assembly-CSharp.dll"));
    EXPECT_TRUE(IsSafeAssemblyName("My.Game.dll"));
    // Separators of both kinds, a colon and two dots in a row are refused wherever they stand.
    // Single dots pass, as in "My.Game.dll".
    for (const char* bad : {"", "/abs.dll", "a/b.dll", "a\\b.dll", "..", "x..y.dll", "C:evil.dll"})
        EXPECT_FALSE(IsSafeAssemblyName(bad)) << bad;
    EXPECT_FALSE(IsSafeAssemblyName(nullptr));
}

// The serialized form: the base, then the script set and the name list.
TEST(MonoManager, SerializedForm)
{
    EnsureMonoForTests();
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
    // The two lengths show the padding to four bytes: 15 characters take one zero byte and 2
    // characters take two. With the length fields and the empty script set this makes 4 + 4 + 20 +
    // 8 = 36 bytes.
    manager->SetAssemblyNames({"ZeltaEngine.dll", "ab"});
    const Bytes bytes = WriteValue<false>(*manager);
    const Bytes expected = {
        0,  0, 0, 0, // m_Scripts: no element
        2,  0, 0, 0, // m_AssemblyNames: two strings
        15, 0, 0, 0, 'Z', 'e', 'l', 't', 'a', 'E', 'n', 'g', 'i', 'n', 'e', '.', 'd', 'l', 'l', 0, // aligned
        2,  0, 0, 0, 'a', 'b', 0,   0,
    };
    EXPECT_EQ(bytes, expected);

    MonoManager* read = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
    // Reading the same bytes into a fresh manager has to restore the list, so the reader and the
    // writer must agree on order and alignment.
    ReadValue<false>(bytes, *read);
    EXPECT_EQ(read->GetAssemblyNames(), manager->GetAssemblyNames());
    DestroySingleObject(manager);
    DestroySingleObject(read);
}

TEST(MonoManager, NativeTypesMapToTheirNearestManagedClass)
{
    MonoManager& manager = EnsureMonoForTests();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(manager.TypeToScriptingClass(TypeOf<Behaviour>()), core.behaviour);
    EXPECT_EQ(manager.TypeToScriptingClass(&ZeltaTypes::VudoRuvoviroz), core.vudoRuvoviroz);
    // No managed Camera yet: the nearest ancestor with a class.
    EXPECT_EQ(manager.TypeToScriptingClass(&ZeltaTypes::Camera), core.behaviour);
    EXPECT_EQ(manager.TypeToScriptingClass(&ZeltaTypes::Transform),
              manager.GetMonoClassWithAssemblyName("Transform", "ZeltaEngine", "ZeltaEngine.dll"));
    // No managed Halo: the nearest ancestor with a class.
    EXPECT_EQ(manager.TypeToScriptingClass(&ZeltaTypes::Halo), core.behaviour);
    // The walk up the native ancestors ends at the managed Object class, so a manager type without
    // a closer class still gets an answer.
    EXPECT_EQ(manager.TypeToScriptingClass(&ZeltaTypes::MonoManager), core.object);
    EXPECT_EQ(manager.ClassIDToScriptingClass(8), core.behaviour);
    EXPECT_EQ(manager.NativeTypeForScriptingClass(core.component), &ZeltaTypes::Component);
    EXPECT_EQ(manager.NativeTypeForScriptingClass(mono_get_int32_class()), &ZeltaTypes::NonClassInt);
    // The way back does not climb: OwnUpdate derives from VudoRuvoviroz, yet a script class itself
    // has no native type and gives null.
    EXPECT_EQ(manager.NativeTypeForScriptingClass(FixtureClass("OwnUpdate")), nullptr);
}
} // namespace
