#include "Runtime/Misc/ResourceManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Serialize/PersistentManagerTestSupport.h"

namespace
{
TEST(ResourceManager, PathRangesIgnoreAsciiCaseAndDependencyCyclesEnd)
{
    EnsureObjectModelForTests();
    ResourceManager manager(kMemBaseObject, kObjectCreateDefault);
    manager.AddResource("Textures/Stone", PPtr<Object>(2));
    manager.AddResource("textures/stone", PPtr<Object>(4));
    manager.AddResource("Sounds/Hit", PPtr<Object>(6));
    ResourceManager::Range range = manager.GetPathRange("TEXTURES/STONE");
    ASSERT_EQ(range.second - range.first, 2);
    EXPECT_EQ(range.first->second.GetInstanceID(), 2);
    EXPECT_EQ(manager.GetPathRange("missing").first, manager.GetPathRange("missing").second);

    // 2 -> 4 -> 6 -> 2: each once, in walk order, and the walk ends.
    manager.AddDependency(PPtr<Object>(2), {PPtr<Object>(4)});
    manager.AddDependency(PPtr<Object>(4), {PPtr<Object>(6), PPtr<Object>(2)});
    manager.AddDependency(PPtr<Object>(6), {PPtr<Object>(2), PPtr<Object>(8)});
    ResourceManager::InstanceIDList found;
    manager.FindDependencies(2, found);
    EXPECT_EQ(found, (ResourceManager::InstanceIDList{2, 4, 6, 8}));
}

using BuiltinResources = PersistentManagerTest;

TEST_F(BuiltinResources, TableResolvesThroughTheRemappedResourceFile)
{
    // The built-in file stands in as a small fixture with two of the table's identifiers.
    ASSERT_EQ(mkdir(Path("Resources").c_str(), 0700), 0);
    WriteFixture("Resources/zelta default resources",
                 {{10001, &ZeltaTypes::Texture2D, 1, "", 0}, {10100, &ZeltaTypes::Material, 2, "", 0}});
    GetPersistentManager().SetPathRemap(BuiltinResourceManager::kResourcePath,
                                        Path("Resources/zelta default resources").c_str());

    BuiltinResourceManager resources;
    // Before the table exists only the splash texture may be asked for.
    Object* early = resources.GetResource(&ZeltaTypes::Texture2D, "Soft.psd");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(resources.GetResourceInstanceID(&ZeltaTypes::Material, "Arial.ttf"), 0);

    resources.InitializeResources();
    ASSERT_TRUE(resources.AreResourcesInitialized());
    EXPECT_EQ(resources.GetResource(&ZeltaTypes::Texture2D, "Soft.psd"), early);
    Object* material = resources.GetResource(&ZeltaTypes::Material, "Arial.ttf");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetHideFlags(), BuiltinResourceManager::kResourceHideFlags);
    EXPECT_EQ(GetPersistentManager().GetLocalFileID(material->GetInstanceID()), 10100);

    const BuiltinResourceManager::ResourceList& all = resources.GetAllResources();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) {
                                   return a.name < b.name ||
                                          (a.name == b.name &&
                                           a.type->persistentTypeID < b.type->persistentTypeID);
                               }));

    LogCapture log;
    EXPECT_EQ(resources.GetResource(&ZeltaTypes::Font, "Arial.ttf"), nullptr);
    EXPECT_EQ(resources.GetResource(&ZeltaTypes::Mesh, "Nothing.fbx"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Arial.ttf could not be loaded from the resource file!"));
    EXPECT_TRUE(log.Contains("The resource Nothing.fbx could not be loaded from the resource file!"));
    resources.DestroyAllResources();
}

TEST_F(BuiltinResources, PathRemapsOfTheBuiltinFiles)
{
    RegisterBuiltinResourcePathRemaps("/opt/app/");
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.RemapToAbsolutePath("Library/Zelta Default Resources"),
              "/opt/app/resources/Data/Resources/zelta default resources");
    EXPECT_EQ(manager.RemapToAbsolutePath("resources/zelta_builtin_extra"),
              Path("Resources/zelta_builtin_extra").c_str());
}
} // namespace
