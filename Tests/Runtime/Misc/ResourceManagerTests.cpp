/*
 * Checks lookup of resources by path and by built-in name, the walk over resource dependencies,
 * and the table of built-in resources. The first test builds a manager in memory and queries it
 * directly. The others use the persistent manager fixture: one redirects the built-in file to a
 * small file on disk and loads through it, one compares the table with a written-out list, and one
 * checks where the built-in file names lead. Loading depends on order, because the redirect must
 * be in place before the first request and most names resolve only after the table is initialised.
 */
#include "Runtime/Misc/ResourceManager.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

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
    // The first two entries differ only in case and count as the same path, so the range holds
    // both, and the one added first comes first.
    ResourceManager::Range range = manager.GetPathRange("TEXTURES/STONE");
    ASSERT_EQ(range.second - range.first, 2);
    EXPECT_EQ(range.first->second.GetInstanceID(), 2);
    // A path that was never added gives an empty range, whose two ends are equal.
    EXPECT_EQ(manager.GetPathRange("missing").first, manager.GetPathRange("missing").second);

    // 2 -> 4 -> 6 -> 2: each once, in walk order, and the walk ends.
    manager.AddDependency(PPtr<Object>(2), {PPtr<Object>(4)});
    // 4 points back to 2, and so does 6 below. The start object is itself part of the result, so
    // both back references find 2 already listed and add nothing, leaving 2, 4, 6, 8.
    manager.AddDependency(PPtr<Object>(4), {PPtr<Object>(6), PPtr<Object>(2)});
    manager.AddDependency(PPtr<Object>(6), {PPtr<Object>(2), PPtr<Object>(8)});
    ResourceManager::InstanceIDList found;
    manager.FindDependencies(2, found);
    EXPECT_EQ(found, (ResourceManager::InstanceIDList{2, 4, 6, 8}));
}

using BuiltinResources = PersistentManagerTest;

// The fixture file holds objects for 10001 and 10100 alone. Other rows of the table therefore have
// nothing behind them, which the failure checks at the end rely on.
TEST_F(BuiltinResources, TableResolvesThroughTheRemappedResourceFile)
{
    // The built-in file stands in as a small fixture with two of the table's identifiers.
    ASSERT_EQ(mkdir(Path("Resources").c_str(), 0700), 0);
    WriteFixture("Resources/zelta default resources",
                 {{10001, &ZeltaTypes::Texture2D, 1, "", 0}, {10100, &ZeltaTypes::Material, 2, "", 0}});
    // Requests for the built-in path now open the fixture file. This has to come before the first
    // GetResource call.
    GetPersistentManager().SetPathRemap(BuiltinResourceManager::kResourcePath,
                                        Path("Resources/zelta default resources").c_str());

    BuiltinResourceManager resources;
    // Before the table exists only the splash texture may be asked for.
    Object* early = resources.GetResource(&ZeltaTypes::Texture2D, "Soft.psd");
    ASSERT_NE(early, nullptr);
    // This material does have a row, 10100, but the table has not been built yet, so the answer is
    // the null instance ID 0.
    EXPECT_EQ(resources.GetResourceInstanceID(&ZeltaTypes::Material, "Arial.ttf"), 0);

    resources.InitializeResources();
    ASSERT_TRUE(resources.AreResourcesInitialized());
    // Getting the same pointer back shows that building the table does not load a second copy of
    // the texture fetched early.
    EXPECT_EQ(resources.GetResource(&ZeltaTypes::Texture2D, "Soft.psd"), early);
    // Material, Font and Texture2D rows all share the name Arial.ttf, so the type decides which
    // one is returned: here the material with identifier 10100.
    Object* material = resources.GetResource(&ZeltaTypes::Material, "Arial.ttf");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetHideFlags(), BuiltinResourceManager::kResourceHideFlags);
    EXPECT_EQ(GetPersistentManager().GetLocalFileID(material->GetInstanceID()), 10100);

    const BuiltinResourceManager::ResourceList& all = resources.GetAllResources();
    // Rows are ordered by name and then by type ID. The second key gives rows that share a name,
    // such as the three called Arial.ttf, a fixed order.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) {
                                   return a.name < b.name ||
                                          (a.name == b.name &&
                                           a.type->persistentTypeID < b.type->persistentTypeID);
                               }));

    LogCapture log;
    // Two ways to fail give the same result. Arial.ttf has a Font row, 10102, but no object in the
    // fixture file, while Nothing.fbx is not among the rows listed in the next test. Both return
    // null and log the name.
    EXPECT_EQ(resources.GetResource(&ZeltaTypes::Font, "Arial.ttf"), nullptr);
    EXPECT_EQ(resources.GetResource(&ZeltaTypes::Mesh, "Nothing.fbx"), nullptr);
    EXPECT_TRUE(log.Contains("The resource Arial.ttf could not be loaded from the resource file!"));
    EXPECT_TRUE(log.Contains("The resource Nothing.fbx could not be loaded from the resource file!"));
    resources.DestroyAllResources();
}

TEST_F(BuiltinResources, TableHoldsEveryBuiltinRow)
{
    BuiltinResourceManager resources;
    // No resource file is written for this test: filling the table does not depend on the objects
    // being loadable.
    resources.InitializeResources();
    const BuiltinResourceManager::ResourceList& all = resources.GetAllResources();
    // The table is sorted by name, not by identifier, so this looks at the rows one after another
    // and returns null when none matches.
    auto find = [&](int64_t id) -> const BuiltinResourceManager::Resource*
    {
        for (const BuiltinResourceManager::Resource& resource : all)
        {
            if (resource.localIdentifier == id)
                return &resource;
        }
        return nullptr;
    };
    // The expected rows, written out by hand. A built-in resource that is added, renamed or given
    // another type has to be changed here as well, or the checks below fail.
    const struct
    {
        int64_t id;
        const char* name;
        const RTTI* type;
        bool userVisible;
        const char* shaderName;
    } kRows[] = {
        {17, "Internal-ErrorShader.shader", &ZeltaTypes::Shader, false, "Hidden/InternalErrorShader"},
        {68, "Internal-Clear.shader", &ZeltaTypes::Shader, false, "Hidden/InternalClear"},
        {69, "Internal-Colored.shader", &ZeltaTypes::Shader, false, "Hidden/Internal-Colored"},
        {10001, "Soft.psd", &ZeltaTypes::Texture2D, false, ""},
        {10100, "Arial.ttf", &ZeltaTypes::Material, false, ""},
        {10101, "Font.shader", &ZeltaTypes::Shader, true, "GUI/Text Shader"},
        {10102, "Arial.ttf", &ZeltaTypes::Font, true, ""},
        {10103, "Arial.ttf", &ZeltaTypes::Texture2D, false, ""},
        {10202, "Cube.fbx", &ZeltaTypes::Mesh, true, ""},
        {10206, "New-Cylinder.fbx", &ZeltaTypes::Mesh, true, ""},
        {10207, "New-Sphere.fbx", &ZeltaTypes::Mesh, true, ""},
        {10208, "New-Capsule.fbx", &ZeltaTypes::Mesh, true, ""},
        {10209, "New-Plane.fbx", &ZeltaTypes::Mesh, true, ""},
        {10210, "Quad.fbx", &ZeltaTypes::Mesh, true, ""},
        {10211, "icosphere.fbx", &ZeltaTypes::Mesh, false, ""},
        {10212, "icosahedron.fbx", &ZeltaTypes::Mesh, false, ""},
        {10213, "pyramid.fbx", &ZeltaTypes::Mesh, false, ""},
        {10200, "Sphere.fbx", &ZeltaTypes::Mesh, false, ""},
        {10203, "Cylinder.fbx", &ZeltaTypes::Mesh, false, ""},
        {10204, "Plane.fbx", &ZeltaTypes::Mesh, false, ""},
        {10205, "Capsule.fbx", &ZeltaTypes::Mesh, false, ""},
        {10401, "EscToExit_back.png", &ZeltaTypes::Texture2D, false, ""},
        {10402, "EscToExit_text.png", &ZeltaTypes::Texture2D, false, ""},
        {10411, "WarningSign.psd", &ZeltaTypes::Texture2D, false, ""},
        {10403, "ZeltaSplash-cube.png", &ZeltaTypes::Texture2D, false, ""},
        {10404, "ZeltaSplash-cube.png", &ZeltaTypes::Sprite, false, ""},
        {10755, "PerformanceTools/FrameDebuggerRenderTargetDisplay.shader", &ZeltaTypes::Shader, true,
         "Hidden/FrameDebuggerRenderTargetDisplay"},
        {10756, "PerformanceTools/FrameDebuggerRenderTargetDisplay.mat", &ZeltaTypes::Material, true, ""},
        {11000, "GameSkin/GameSkin.guiskin", &ZeltaTypes::VudoRuvoviroz, false, ""},
        {11001, "GameSkin/box.png", &ZeltaTypes::Texture2D, false, ""},
        {11026, "GameSkin/textfield hover.png", &ZeltaTypes::Texture2D, false, ""},
        {11998, "DeveloperConsole", &ZeltaTypes::MonoScript, false, ""},
        {11999, "UserAuthorizationDialog", &ZeltaTypes::MonoScript, false, ""},
        {12001, "GUISkin", &ZeltaTypes::MonoScript, false, ""},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.id);
        const BuiltinResourceManager::Resource* resource = find(row.id);
        // Stops the test before a missing row is dereferenced. The trace above puts the identifier
        // in the message.
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->name, row.name);
        EXPECT_EQ(resource->type, row.type);
        EXPECT_EQ(resource->userVisible, row.userVisible);
        EXPECT_EQ(resource->shaderName, row.shaderName);
    }
    // Every default skin image between the first and the last, each once and under its own name.
    std::set<std::string> skinNames;
    // Both ends are included, so this covers 26 images, among them the two already listed in the
    // rows above.
    for (int64_t id = 11001; id <= 11026; ++id)
    {
        SCOPED_TRACE(id);
        const BuiltinResourceManager::Resource* resource = find(id);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->type, &ZeltaTypes::Texture2D);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check.
        EXPECT_EQ(resource->name.rfind("GameSkin/", 0), 0u) << resource->name;
        // Inserting into the set reports false for a name already present, which is how two
        // identifiers with the same name are caught.
        EXPECT_TRUE(skinNames.insert(resource->name.c_str()).second) << resource->name;
    }
    // The extra file's rows.
    size_t extras = 0;
    // Summing the flag counts the rows that carry it.
    for (const BuiltinResourceManager::Resource& resource : all)
        extras += resource.extra;
    EXPECT_EQ(extras, 8u);
    // The rows listed above with the 24 images between the first and last skin image, and the extras.
    EXPECT_EQ(all.size(), std::size(kRows) + 24 + extras);
}

TEST_F(BuiltinResources, PathRemapsOfTheBuiltinFiles)
{
    RegisterBuiltinResourcePathRemaps("/opt/app/");
    PersistentManager& manager = GetPersistentManager();
    // The default resources resolve below the folder passed to the registration call.
    EXPECT_EQ(manager.RemapToAbsolutePath("Library/Zelta Default Resources"),
              "/opt/app/resources/Data/Resources/zelta default resources");
    // The extra file does not follow that folder: it resolves inside the fixture's own data
    // folder.
    EXPECT_EQ(manager.RemapToAbsolutePath("resources/zelta_builtin_extra"),
              Path("Resources/zelta_builtin_extra").c_str());
}
} // namespace
